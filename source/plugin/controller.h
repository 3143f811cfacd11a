// The edit controller: publishes the parameters, follows the processor's saved
// state, tells observers (the editor) of changes and maps host MIDI controllers.
#pragma once

#include "plugin/iparameterobserver.h"
#include "device/paramids.h"

#include "public.sdk/source/vst/vsteditcontroller.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <string>
#include <vector>

namespace Zorvani {

/** Version and size of the controller's own state: int32 version, double zoom,
    int32 page, little-endian. */
constexpr Steinberg::int32 kControllerStateVersion = 1;
constexpr Steinberg::int32 kControllerStateSize = 16;

class ZorvaniController;

/** Makes the controller's editor; the controller knows no window of its own. */
using EditorFactory = Steinberg::IPlugView* (*)(ZorvaniController& controller);

class ZorvaniController : public Steinberg::Vst::EditControllerEx1, public Steinberg::Vst::IMidiMapping
{
public:
	using ParamValue = Steinberg::Vst::ParamValue;
	using TChar = Steinberg::Vst::TChar;

	/** Without an editor factory, createView answers no view. */
	explicit ZorvaniController (EditorFactory editorFactory = nullptr) : editorFactory (editorFactory) {}

	//---IPluginBase---
	Steinberg::tresult PLUGIN_API initialize (Steinberg::FUnknown* context) SMTG_OVERRIDE;

	//---IEditController---
	Steinberg::tresult PLUGIN_API setComponentState (Steinberg::IBStream* state) SMTG_OVERRIDE;
	/** The controller's own state: the editor's zoom and page as the user left them. */
	Steinberg::tresult PLUGIN_API setState (Steinberg::IBStream* state) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API getState (Steinberg::IBStream* state) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API getParameterInfo (int32 paramIndex,
	                                                Steinberg::Vst::ParameterInfo& info) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API setParamNormalized (ParamID id, ParamValue value) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API getParamStringByValue (ParamID id, ParamValue valueNormalized,
	                                                     Steinberg::Vst::String128 string) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API getParamValueByString (ParamID id, TChar* string,
	                                                     ParamValue& valueNormalized) SMTG_OVERRIDE;
	ParamValue PLUGIN_API normalizedParamToPlain (ParamID id, ParamValue valueNormalized) SMTG_OVERRIDE;
	Steinberg::IPlugView* PLUGIN_API createView (Steinberg::FIDString name) SMTG_OVERRIDE;

	//---IMidiMapping---
	Steinberg::tresult PLUGIN_API getMidiControllerAssignment (int32 busIndex, int16 channel,
	                                                           Steinberg::Vst::CtrlNumber midiControllerNumber,
	                                                           ParamID& id) SMTG_OVERRIDE;

	/** Appends observer; one added twice is told twice. */
	void addParameterObserver (IParameterObserver* observer);
	/** Removes every occurrence of observer. */
	void removeParameterObserver (IParameterObserver* observer);

	// The editor's zoom factor and page; they outlive the editor so that a
	// reopened one starts where the last one left off, and the host saves them
	// with the project as the controller's own state.
	double editorZoom = 1.0;
	int32 editorPage = 0;
	/** The user chose another zoom or page: stored, and the host is told that the project
	    changed, as nothing else would tell it (no parameter changed). */
	void setEditorZoom (double zoom);
	void setEditorPage (int32 page);
	/** The file of the preset the editor's preset bar last applied or saved; empty for none. */
	std::string editorPresetPath;

	OBJ_METHODS (ZorvaniController, EditControllerEx1)
	DEFINE_INTERFACES
	DEF_INTERFACE (IMidiMapping)
	END_DEFINE_INTERFACES (EditControllerEx1)
	REFCOUNT_METHODS (EditControllerEx1)

private:
	void tellObserversOfRestore ();
	void tellHostOfOwnStateChange ();

	EditorFactory editorFactory;
	std::vector<IParameterObserver*> observers;
	bool notifyObservers = true;
};

} // namespace Zorvani
