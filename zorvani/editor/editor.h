// The plug-in's window: a header of two rows (wordmark, page tabs, presets, SEND
// ALL, zoom; then undo, compare and randomize) over two pages, the synth page
// (chips, unison switches, voices) and the gates page (gate outputs, device
// slots). It holds no device data: it shows what the controller holds, sends
// every edit to the controller and follows the controller's notifications.
#pragma once

#include "editor/editorviews.h"
#include "editor/gatespage.h"
#include "editor/headerrows.h"
#include "editor/historybar.h"
#include "editor/pageparts.h"
#include "editor/presetbar.h"
#include "plugin/iparameterobserver.h"

#include "vst3/toolkiteditorview.h"
#include "ui/runloop.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <map>
#include <memory>
#include <set>
#include <string>

namespace Zorvani {

constexpr int32 kEditorWidth = 752;
constexpr int32 kSynthPageHeight = 616;
constexpr int32 kGatesPageHeight = 633;
constexpr int32 kHeaderHeight = 58;
// The content scales a host may set: below a quarter nothing is legible, and above eight times
// the window would outgrow any screen (and, far enough, the pixel sizes a window can have).
constexpr double kMinContentScale = 0.25;
constexpr double kMaxContentScale = 8.0;
// How long the wheel must rest on a knob of a configuration parameter before its value is sent.
constexpr Steinberg::uint32 kWheelSettleMs = 250;

/** What a key combination of the whole editor asks for. */
enum class KeyCommand
{
	kNone,
	kUndo,
	kRedo,
	kZoomIn,
	kZoomOut,
	kZoomReset
};

/** The editor's key combinations: Ctrl+Z, Ctrl+Shift+Z (and Ctrl+Y on Windows), Ctrl+plus,
    Ctrl+minus and Ctrl+0. */
KeyCommand keyCommandOf (const UI::VstKeyCode& key);

/** The editor's lifecycle and the routing of every edit; the pages are built by the builders of
    pageparts.h, headerrows.h, synthpage.h and gatespage.h. */
class ZorvaniEditor : public ToolkitEditorView,
                      public IPageHost,
                      public UI::IKeyboardHook,
                      public Steinberg::IPlugViewContentScaleSupport,
                      public IParameterObserver
{
public:
	explicit ZorvaniEditor (Steinberg::Vst::EditController* controller);
	~ZorvaniEditor () override;

	//---ToolkitEditorView---
	bool open (void* parent, UI::PlatformType platformType) override;
	void close () override;

	/** Builds every view without a window, for drawing off screen. Undone by close. */
	bool openOffscreen ();

	//---IControlListener---
	void valueChanged (UI::CControl* control) override;
	void controlEndEdit (UI::CControl* control) override;

	//---IEditorInterface: the gestures of configuration parameters are the editor's own---
	void beginEdit (int32_t tag) override;
	void endEdit (int32_t tag) override;

	//---IKeyboardHook: the keys no control used---
	int32_t onKeyDown (const UI::VstKeyCode& key, UI::CFrame& keyFrame) override;
	// The host's keys still arrive through the plug-in view's own onKeyDown.
	using ToolkitEditorView::onKeyDown;

	//---IPlugViewContentScaleSupport---
	Steinberg::tresult PLUGIN_API setContentScaleFactor (ScaleFactor factor) SMTG_OVERRIDE;

	//---IParameterObserver---
	void parameterChanged (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
	void componentStateRestored () override;
	void editHistoryChanged () override;
	void currentPresetChanged () override;

	void setPage (int32 requested) override;
	void selectZoomFromMenu () override;
	void selectCablePaceFromMenu () override;
	void takeTypedCablePace () override;
	UI::COptionMenu* getCablePaceMenu () const { return views.cablePaceMenu; }
	UI::CTextEdit* getCablePaceRateField () const { return views.cablePaceRateField; }
	void applyZoomAndSize ();
	/** Steps the zoom through kZoomFactors as choosing the neighbouring entry of the zoom menu
	    does; false when the zoom is at that end already. */
	bool stepZoom (int32 direction);
	bool chooseZoom (int32 index);
	/** The largest zoom the window's screen holds, where the editor's window is the host's own (the
	    stand-alone application): the menu and the keys offer no larger one, and a larger zoom the
	    user chose opens at this one without being forgotten. 0: no limit. */
	void limitZoom (double largest);
	/** Runs a key combination of the whole editor; false when it does nothing. */
	bool runKeyCommand (KeyCommand command);
	/** The tooltip text of a parameter's control: its full name and value as the host shows it. */
	std::string parameterTooltip (Steinberg::Vst::ParamID id, double value) const;

	int32 getPage () const { return page; }
	double getZoom () const { return zoom; }
	double getContentScale () const { return contentScale; }
	UI::CControl* getControl (Steinberg::Vst::ParamID id) const;
	UI::CTextEdit* getValueEdit (Steinberg::Vst::ParamID id) const;
	UI::CTextButton* getSendAllButton () const { return views.sendAllButton; }
	UI::COptionMenu* getZoomMenu () const { return views.zoomMenu; }
	/** The header's preset bar while the editor is open. */
	PresetBar* getPresetBar () const { return presetBar.get (); }
	/** The header's undo, compare and randomize row while the editor is open. */
	HistoryBar* getHistoryBar () const { return historyBar.get (); }
	/** Undo and redo of the user's gestures, as the header's buttons do them: a value a gesture
	    left pending is given first. False when there was nothing to take back or do again. */
	bool undo ();
	bool redo ();
	/** What the status line at the foot of both pages says: the time and what was just sent. */
	std::string getStatusText () const;
	/** The question SAVE asks before it overwrites a slot; empty while nothing is asked. */
	std::string getSaveQuestion () const;

	OBJ_METHODS (ZorvaniEditor, ToolkitEditorView)
	DEFINE_INTERFACES
	DEF_INTERFACE (Steinberg::IPlugViewContentScaleSupport)
	DEF_INTERFACE (Steinberg::IPlugView)
	END_DEFINE_INTERFACES (ToolkitEditorView)
	REFCOUNT_METHODS (ToolkitEditorView)

private:
	class ZorvaniController* zorvaniController () const;
	bool buildViews ();
	void buildHeader ();
	bool openValueField (UI::CControl& control, char32_t firstCharacter);
	void refreshTooltip (Steinberg::Vst::ParamID id, double value);
	void requestZoomedSize (double z);
	/** wanted, or the largest zoom offered when it is larger. */
	double fittedZoom (double wanted) const;
	void updateControlValue (Steinberg::Vst::ParamID id, double value);

	//---IPageHost: what the pages' controls do---
	void onParameterControl (UI::CControl& control) override;
	void onChipSwitch (UI::CControl& control, int32 chip) override;
	void onGateModeButton (int32 gate) override;
	void onSlotButton (int32 slot) override;
	void onTriggerButton (Steinberg::Vst::ParamID id) override;
	void answerSaveQuestion (bool overwrite) override;
	void showStatus (const std::string& text) override;

	// Edit routing
	void askBeforeSavingSlot ();
	bool isAskingBeforeSaving () const;
	void performEditSequence (Steinberg::Vst::ParamID id, double value);
	void sendTriggerPulse (Steinberg::Vst::ParamID id);
	bool isReleaseOfPushButton (UI::CControl& control) const;

	// Configuration values: each one starts a send of the whole configuration to the device, so
	// a knob shows every step and the controller gets the value once, when the gesture is over.
	bool commitsOncePerGesture (const UI::CControl& control) const;
	void showValue (Steinberg::Vst::ParamID id, double value);
	void commitPendingValue (Steinberg::Vst::ParamID id);
	void commitSettledValues ();
	void commitAllPendingValues ();
	void armWheelSettleTimer ();
	void cancelWheelSettleTimer ();

	double contentScale = 1.0;
	double zoom = 1.0;
	double largestZoom = 0;
	int32 page = 0;
	EditorViews views;
	std::unique_ptr<PresetBar> presetBar;
	std::unique_ptr<HistoryBar> historyBar;
	/** The current preset when the controller is not a ZorvaniController to keep it. */
	CurrentPreset presetWithoutController;
	bool registeredAsObserver = false;
	/** Configuration values shown by their knob and not yet given to the controller. */
	std::map<Steinberg::Vst::ParamID, double> pendingValues;
	/** Those of pendingValues that a wheel turned: sent once the wheel has rested. */
	std::set<Steinberg::Vst::ParamID> settlingValues;
	UI::IPlatformRunLoop* settleLoop = nullptr;
	UI::IPlatformRunLoop::Handle settleTimer = UI::IPlatformRunLoop::kInvalidHandle;
};

/** The controller's editor factory: a new editor with one reference, or null when out of memory. */
Steinberg::IPlugView* createEditor (class ZorvaniController& controller);

} // namespace Zorvani
