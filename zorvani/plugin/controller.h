// The edit controller: publishes the parameters, follows the processor's saved
// state, tells observers (the editor) of changes and maps host MIDI controllers.
#pragma once

#include "plugin/currentpreset.h"
#include "plugin/edithistory.h"
#include "plugin/iparameterobserver.h"
#include "plugin/randomizer.h"
#include "device/paramids.h"

#include "public.sdk/source/vst/vsteditcontroller.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <chrono>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace Zorvani {

/** Version and size of the controller's own state: int32 version, double zoom,
    int32 page, uint32 cable pace (bytes a second, 0 off), little-endian. Version 1
    ended after the page and restores with the pace off. */
constexpr Steinberg::int32 kControllerStateVersion = 2;
constexpr Steinberg::int32 kControllerStateSize = 20;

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

	//---IConnectionPoint: the processor learns the cable's pace as soon as it is connected---
	Steinberg::tresult PLUGIN_API connect (Steinberg::Vst::IConnectionPoint* other) SMTG_OVERRIDE;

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

	//---EditController: the edits of the user's gestures, which the history records---
	Steinberg::tresult beginEdit (ParamID id) SMTG_OVERRIDE;
	Steinberg::tresult endEdit (ParamID id) SMTG_OVERRIDE;
	Steinberg::tresult startGroupEdit () SMTG_OVERRIDE;
	Steinberg::tresult finishGroupEdit () SMTG_OVERRIDE;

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
	/** The pace of the cable behind "MIDI Out", in bytes a second (0: as fast as the host takes
	    it), which the processor keeps when it sends; saved with the controller's own state. */
	Steinberg::uint32 cablePace () const { return cablePaceRate; }
	/** A processor is connected to take the pace (a host connects the two; the stand-alone
	    application paces its own output and does not). */
	bool isConnectedToProcessor () const { return getPeer () != nullptr; }
	/** Stores a pace (refused beyond kMaxBytesPerSecond), tells the host the project changed and
	    the processor the new pace. */
	bool setCablePace (Steinberg::uint32 bytesPerSecond);
	/** The preset the parameters came from: the one the editor's preset bar applied or saved, a
	    preset file the application opened, a preset a host named as it restored the state. It
	    outlives the editor; the bar changes it in place. */
	CurrentPreset currentPreset;
	/** Makes preset the current one and tells the observers. */
	void setCurrentPreset (CurrentPreset preset);
	/** Whether the parameters were edited since the current preset was applied or saved. */
	bool isCurrentPresetEdited () { return differsFromPreset (*this, currentPreset); }

	//---Undo and redo: each gesture (what lies between the first beginEdit or startGroupEdit and
	// the last endEdit or finishGroupEdit) is one step, taken back through the host's edit path---
	/** False while a gesture is open or nothing is left to undo. */
	bool undo ();
	bool redo ();
	/** Runs restore (a component state the user chose to load, a preset file) so that what it
	    changes is one step of the history, where a host's restore starts the history afresh; what
	    restore answers. */
	bool restoreAsOneStep (const std::function<bool ()>& restore);
	bool canUndo () const { return gestureDepth == 0 && history.canUndo (); }
	bool canRedo () const { return gestureDepth == 0 && history.canRedo (); }
	const EditHistory& editHistory () const { return history; }

	//---A/B compare: two whole configurations, the shown one being the parameters. The one not
	// shown lives as long as the plug-in and is not saved with the project: the project keeps
	// what the parameters hold, and the controller's own state stays the zoom and page---
	int32 shownComparison () const { return comparison.shown; }
	/** Shows the other configuration (taking the shown one if it holds none yet); one step. */
	void switchComparison ();
	/** Copies configuration from (0 A, 1 B) over to; the parameters change when to is shown. */
	void copyComparison (int32 from, int32 to);

	//---Randomize---
	/** Draws new values for what locks leave open; one step. */
	void randomize ();
	RandomizeLocks randomizeLocks;
	/** Makes the draws repeatable; the controller seeds from the time otherwise. */
	void seedRandomizer (Steinberg::uint32 seed) { randomGenerator.seed (seed); }

	OBJ_METHODS (ZorvaniController, EditControllerEx1)
	DEFINE_INTERFACES
	DEF_INTERFACE (IMidiMapping)
	END_DEFINE_INTERFACES (EditControllerEx1)
	REFCOUNT_METHODS (EditControllerEx1)

private:
	void tellObserversOfRestore ();
	void followRestoredPreset (Steinberg::IBStream* state, const DeviceState& restored);
	void tellHostOfOwnStateChange ();
	void tellProcessorOfCablePace ();
	void tellObserversOfHistory ();

	bool isUndoable (ParamID id) const;
	/** Keeps the value a parameter held when the open gesture began it. */
	void noteValueBeforeGesture (ParamID id);
	/** True when the open gesture began id: its changes are the user's. */
	bool isInGesture (ParamID id) const;
	void openGesture ();
	void closeGesture ();
	void takeBack (const EditStep& step, bool redoing);
	/** Sets values that differ from the parameters through the host's edit path, as one group. */
	void applyValues (const ParamValues& values);
	/** The configuration the parameters hold: every value of the device state. */
	ParamValues shownValues () const;
	void dropHistoryOnOutsideChange (ParamID id, ParamValue value);

	EditorFactory editorFactory;
	Steinberg::uint32 cablePaceRate = 0;
	std::vector<IParameterObserver*> observers;
	bool notifyObservers = true;

	EditHistory history;
	int32 gestureDepth = 0;
	/** While the history itself sets values: nothing is recorded. */
	bool replaying = false;
	/** While a restore is to become one step: the history stays. */
	bool restoringAsStep = false;
	/** The parameters the open gesture began, with their values before it. */
	ParamValues valuesBeforeGesture;
	std::optional<CompareState> comparisonBeforeGesture;
	CompareState comparison;
	std::mt19937 randomGenerator {
	    static_cast<Steinberg::uint32> (std::chrono::system_clock::now ().time_since_epoch ().count ())};
};

} // namespace Zorvani
