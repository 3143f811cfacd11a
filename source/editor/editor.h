// The plug-in's window: a header row (wordmark, page tabs, SEND ALL, zoom menu)
// over two pages, the synth page (chips, unison switches, voices) and the gates
// page (gate outputs, device slots). It holds no device data: it shows what the
// controller holds, sends every edit to the controller and follows the
// controller's notifications.
#pragma once

#include "plugin/iparameterobserver.h"
#include "device/paramids.h"
#include "device/steps.h"

#include "sdk/editorview.h"
#include "ui/control.h"
#include "ui/knob.h"
#include "ui/optionmenu.h"
#include "ui/textbutton.h"
#include "ui/textedit.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <array>
#include <map>
#include <string>

namespace Zorvani {

constexpr int32 kEditorWidth = 752;
constexpr int32 kSynthPageHeight = 592;
constexpr int32 kGatesPageHeight = 609;
constexpr int32 kHeaderHeight = 34;
constexpr int32 kNumZoomFactors = 7;
constexpr double kZoomFactors[kNumZoomFactors] = {0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0};

// Tags of the editor's own controls, which are no parameters.
constexpr int32 kZoomMenuTag = 90;
constexpr int32 kSynthTabTag = 91;
constexpr int32 kGatesTabTag = 92;
constexpr int32 kSlotButtonTagBase = 1031;

class ZorvaniEditor : public EditorView,
                      public UI::IControlListener,
                      public Steinberg::IPlugViewContentScaleSupport,
                      public IParameterObserver
{
public:
	explicit ZorvaniEditor (Steinberg::Vst::EditController* controller);
	~ZorvaniEditor () override;

	//---EditorView---
	bool open (void* parent, UI::PlatformType platformType) override;
	void close () override;

	/** Builds every view without a window, for drawing off screen. Undone by close. */
	bool openOffscreen ();

	//---IControlListener---
	void valueChanged (UI::CControl* control) override;

	//---IPlugViewContentScaleSupport---
	Steinberg::tresult PLUGIN_API setContentScaleFactor (ScaleFactor factor) SMTG_OVERRIDE;

	//---IParameterObserver---
	void parameterChanged (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
	void componentStateRestored () override;

	void setPage (int32 requested);
	void selectZoomFromMenu ();
	void applyZoomAndSize ();

	int32 getPage () const { return page; }
	double getZoom () const { return zoom; }
	double getContentScale () const { return contentScale; }
	UI::CControl* getControl (Steinberg::Vst::ParamID id) const;
	UI::CTextEdit* getValueEdit (Steinberg::Vst::ParamID id) const;
	UI::CTextButton* getSendAllButton () const { return sendAllButton; }
	UI::COptionMenu* getZoomMenu () const { return zoomMenu; }

	OBJ_METHODS (ZorvaniEditor, EditorView)
	DEFINE_INTERFACES
	DEF_INTERFACE (Steinberg::IPlugViewContentScaleSupport)
	DEF_INTERFACE (Steinberg::IPlugView)
	END_DEFINE_INTERFACES (EditorView)
	REFCOUNT_METHODS (EditorView)

private:
	class ZorvaniController* zorvaniController () const;
	bool buildViews ();
	void buildHeader ();
	void setTabSelected (UI::CTextButton* tab, bool selected);
	UI::CTextButton* makeTextButton (const UI::CRect& rect, int32 tag, const std::string& title,
	                                 UI::CTextButton::Style style);
	UI::CTextLabel* makeLabel (const UI::CRect& rect, const std::string& text, const UI::CColor& color, int32 alignment,
	                           double size);
	UI::CViewContainer* makePanel (UI::CViewContainer* page, const UI::CRect& rect, const UI::CColor& accent);
	void runHitTest () const;
	void requestZoomedSize (double z);

	// Knob cells and edit routing
	UI::CKnob* addKnobCell (UI::CViewContainer* container, Steinberg::Vst::ParamID id, const std::string& label, int x,
	                        int y, int w, const UI::CColor& accent);
	void updateControlValue (Steinberg::Vst::ParamID id, double value);
	void setControlEnabled (UI::CControl* control, bool enabled, float dimmedAlpha);
	void performEditSequence (Steinberg::Vst::ParamID id, double value);
	void sendTriggerPulse (Steinberg::Vst::ParamID id);
	bool isReleaseOfPushButton (UI::CControl* control) const;
	int32 gateIndexOfModeButton (UI::CControl* control) const;
	int32 chipIndexOfSwitch (UI::CControl* control) const;

	// Pages
	void buildSynthPage ();
	void buildChipPanel (int32 chip);
	void buildVoiceStrip (int32 voice);
	void buildGatesPage ();
	void buildGateStrip (int32 gate);
	void buildDeviceSlotRow ();
	void refreshChipPanel (int32 chip);
	void refreshGateStrip (Steinberg::uint32 gate);
	void refreshSlotButtons ();
	void refreshSendAllStatus ();

	double contentScale = 1.0;
	double zoom = 1.0;
	std::map<Steinberg::Vst::ParamID, UI::CControl*> controlsById;
	std::map<Steinberg::Vst::ParamID, UI::CTextEdit*> valueEditsById;
	UI::COptionMenu* zoomMenu = nullptr;
	std::array<std::array<UI::CTextButton*, kNumChipSwitches>, kNumChips> chipSwitches {};
	std::array<UI::CKnob*, kNumChips> envPeriodKnobs {};
	std::array<UI::CKnob*, kNumChips> noisePeriodKnobs {};
	UI::CViewContainer* synthPage = nullptr;
	UI::CViewContainer* gatesPage = nullptr;
	UI::CTextButton* synthTab = nullptr;
	UI::CTextButton* gatesTab = nullptr;
	UI::CTextButton* sendAllButton = nullptr;
	int32 page = 0;
	std::array<UI::CTextButton*, kNumSlots> slotButtons {};
	std::array<UI::CTextButton*, kNumGates> gateModeButtons {};
	std::array<std::array<UI::CKnob*, 6>, kNumGates> gateKnobs {};
	bool registeredAsObserver = false;
};

/** The controller's editor factory: a new editor with one reference, or null when out of memory. */
Steinberg::IPlugView* createEditor (class ZorvaniController& controller);

} // namespace Zorvani
