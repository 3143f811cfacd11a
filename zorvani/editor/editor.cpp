/*
 * Runs the editor window's lifecycle and routes values between views and controller. buildViews
 * creates the frame, both pages and the header, loads every control from the controller's
 * normalized values, and registers the editor as a parameter observer. open and openOffscreen call
 * buildViews, and close undoes it after first committing pending values. The effective zoom is the
 * user's choice times the host's content scale; applyZoomAndSize gives it to the frame and asks
 * the host for the matching window size. Key combinations become commands, and the observer
 * callbacks keep the views in step with the controller.
 */
#include "editor/editor.h"

#include "plugin/controller.h"
#include "editor/editorlook.h"
#include "editor/headerrows.h"
#include "device/cablepace.h"
#include "editor/synthpage.h"

#include "ui/frame.h"

#include <cstdlib>
#include <new>

namespace Zorvani {

using namespace Steinberg;
using namespace Steinberg::Vst;
using UI::CRect;
using namespace EditorLook;

namespace {

// Any value of the variable that begins with '1' turns the header's hit-test report on. Unset, or
// any other value, leaves it off.
bool hitTestSwitchedOn ()
{
	const char* value = std::getenv ("ZORVANI_HIT_TEST");
	return value && value[0] == '1';
}

} // namespace

//------------------------------------------------------------------------
IPlugView* createEditor (ZorvaniController& controller) { return new (std::nothrow) ZorvaniEditor (&controller); }

ZorvaniEditor::ZorvaniEditor (EditController* controller) : ToolkitEditorView (controller)
{
	// Zoom and page come back from the controller, so a reopened window keeps them. With another
	// controller type they stay at 1 and 0.
	if (ZorvaniController* owner = zorvaniController ())
	{
		zoom = owner->editorZoom;
		page = owner->editorPage;
	}
	// The first size is unzoomed; open asks for the zoomed size when zoom times content scale is
	// not 1.
	ViewRect initial (0, 0, kEditorWidth, page == 1 ? kGatesPageHeight : kSynthPageHeight);
	setRect (initial);
}

ZorvaniEditor::~ZorvaniEditor ()
{
	if (frame)
		close ();
}

ZorvaniController* ZorvaniEditor::zorvaniController () const
{
	return dynamic_cast<ZorvaniController*> (controller.get ());
}

UI::CControl* ZorvaniEditor::getControl (ParamID id) const
{
	auto found = views.controlsById.find (id);
	return found == views.controlsById.end () ? nullptr : found->second;
}

UI::CTextEdit* ZorvaniEditor::getValueEdit (ParamID id) const
{
	auto found = views.valueEditsById.find (id);
	return found == views.valueEditsById.end () ? nullptr : found->second;
}

//------------------------------------------------------------------------
bool ZorvaniEditor::buildViews ()
{
	// Building twice is refused: the method returns false while a frame exists.
	if (frame)
		return false;
	frame = new UI::CFrame (CRect (0, 0, kEditorWidth, kGatesPageHeight), this);
	frame->setBackgroundColor (kColorBackground);
	frame->enableTooltips (true, 1000);
	frame->setFocusRingColor (kColorAccent);
	frame->setKeyboardHook (this);

	// Both pages share one rect below the header; setPage makes only one of them visible.
	views.synthPage = new UI::CViewContainer (CRect (0, kHeaderHeight, kEditorWidth, kGatesPageHeight));
	views.synthPage->setBackgroundColor (kColorTransparent);
	frame->addView (views.synthPage);
	views.gatesPage = new UI::CViewContainer (CRect (0, kHeaderHeight, kEditorWidth, kGatesPageHeight));
	views.gatesPage->setBackgroundColor (kColorTransparent);
	frame->addView (views.gatesPage);

	buildHeader ();
	SynthPage (*this, views, *controller).build ();
	GatesPage (*this, views, *controller).build ();

	// Each control, its value field and its tooltip start from the controller's current normalized
	// value.
	for (auto& [id, control] : views.controlsById)
	{
		double value = controller->getParamNormalized (id);
		control->setValueNormalized (static_cast<float> (value));
		if (UI::CTextEdit* edit = getValueEdit (id))
		{
			edit->setValueNormalized (static_cast<float> (value));
			edit->invalid ();
		}
		refreshTooltip (id, value);
	}
	for (int32 c = 0; c < kNumChips; ++c)
		refreshChipPanel (views, c);
	for (uint32 g = 0; g < kNumGates; ++g)
		refreshGateStrip (views, *controller, g);
	refreshSlotButtons (views, *controller);
	// setPage also stores the page in the controller and applies zoom and size, so it runs only
	// after every view exists.
	setPage (page);

	if (hitTestSwitchedOn ())
		reportHeaderHitTest (views, *frame);
	// registeredAsObserver records the registration, so close removes only what was added.
	if (ZorvaniController* owner = zorvaniController ())
	{
		owner->addParameterObserver (this);
		registeredAsObserver = true;
	}
	return true;
}

bool ZorvaniEditor::open (void* parent, UI::PlatformType platformType)
{
	if (frame || !buildViews ())
		return false;
	// If the platform will not open the frame, close tears down the views that buildViews made.
	if (!frame->open (parent, platformType, getRunLoop ()))
	{
		close ();
		return false;
	}
	// Example: zoom 1.5 on content scale 2 sets the frame to 3 and, on the synth page, asks for
	// 2256 by 1848.
	double z = zoom * contentScale;
	if (z != 1.0)
	{
		frame->setZoom (z);
		requestZoomedSize (z);
	}
	refreshSendAllStatus (views.sendAllButton, *controller);
	return true;
}

bool ZorvaniEditor::openOffscreen ()
{
	if (!buildViews ())
		return false;
	// Off screen no window size is requested; only the frame is zoomed.
	double z = zoom * contentScale;
	if (z != 1.0)
		frame->setZoom (z);
	refreshSendAllStatus (views.sendAllButton, *controller);
	return true;
}

void ZorvaniEditor::close ()
{
	// A value being typed counts as on a click elsewhere, and its edit gesture ends while the
	// controls still exist.
	if (frame)
		frame->setFocusView (nullptr);
	// Likewise a configuration value that a drag or the wheel left pending.
	cancelWheelSettleTimer ();
	// The wheel timer is cancelled first. Every pending value then goes to the controller while
	// the observer link and the views still exist.
	commitAllPendingValues ();
	if (registeredAsObserver)
	{
		if (ZorvaniController* owner = zorvaniController ())
			owner->removeParameterObserver (this);
		registeredAsObserver = false;
	}
	// Views are cleared and the frame is released and nulled, so a second close finds no frame and
	// no registration.
	views = {};
	if (frame)
	{
		frame->close ();
		frame->forget ();
		frame = nullptr;
	}
	// The bars listen to their views: they go after them.
	presetBar.reset ();
	historyBar.reset ();
}

//------------------------------------------------------------------------
// The bars are the editor's: they act on the controller and tell the editor what they did.
void ZorvaniEditor::buildHeader ()
{
	// Without a ZorvaniController, the preset bar keeps its preset in presetWithoutController and
	// there is no history bar.
	ZorvaniController* owner = zorvaniController ();
	presetBar = std::make_unique<PresetBar> (*controller, owner ? owner->currentPreset : presetWithoutController,
	                                         presetFolders ());
	presetBar->onDone = [this] (const std::string& text) { showStatus (text); };
	if (owner)
	{
		historyBar = std::make_unique<HistoryBar> (*owner);
		historyBar->beforeAction = [this] { commitAllPendingValues (); };
		historyBar->onDone = [this] (const std::string& text) { showStatus (text); };
	}
	// The cable pace is passed only while a processor is connected; otherwise the optional stays
	// empty.
	std::optional<uint32> cablePace;
	if (ZorvaniController* owner = zorvaniController (); owner && owner->isConnectedToProcessor ())
		cablePace = owner->cablePace ();
	HeaderRows (*this, views, *controller).build (*frame, zoom, *presetBar, historyBar.get (), cablePace);
	// A limit that limitZoom set before the header existed is applied to the new menu.
	if (largestZoom > 0)
		offerZooms (views.zoomMenu, zoom, largestZoom);
}

void ZorvaniEditor::selectCablePaceFromMenu ()
{
	ZorvaniController* owner = zorvaniController ();
	if (!owner || !views.cablePaceMenu)
		return;
	// The DIN rate is what the custom entry sends when there is no rate field.
	uint32 typed = kDinBytesPerSecond;
	if (views.cablePaceRateField)
		parseCablePaceRate (views.cablePaceRateField->getText (), typed);
	// Entries are matched by index: off sends 0, the DIN entry sends the DIN rate, and any other
	// entry sends the typed rate.
	switch (views.cablePaceMenu->getCurrentIndex (false))
	{
		case kCablePaceOff: owner->setCablePace (0); break;
		case kCablePaceDin: owner->setCablePace (kDinBytesPerSecond); break;
		default: owner->setCablePace (typed); break;
	}
	showCablePace (views, owner->cablePace ());
	showStatus (describeCablePace (owner->cablePace ()));
}

void ZorvaniEditor::takeTypedCablePace ()
{
	ZorvaniController* owner = zorvaniController ();
	if (!owner || !views.cablePaceRateField)
		return;
	uint32 rate = 0;
	// A rate that fails to parse sets nothing and only shows the allowed range in the status.
	if (parseCablePaceRate (views.cablePaceRateField->getText (), rate))
	{
		owner->setCablePace (rate);
		showStatus (describeCablePace (rate));
	}
	else
		showStatus ("Cable pace: type 1 to 1000000 bytes a second");
	if (owner->cablePace () == 0) // the field shows what the typed entry would send
		views.cablePaceRateField->setText (std::to_string (rate ? rate : kDinBytesPerSecond));
	showCablePace (views, owner->cablePace ());
}

// Without a history bar, undo and redo report false.
bool ZorvaniEditor::undo () { return historyBar && historyBar->undo (); }

bool ZorvaniEditor::redo () { return historyBar && historyBar->redo (); }

void ZorvaniEditor::currentPresetChanged ()
{
	if (presetBar && frame)
		presetBar->currentPresetChanged ();
}

void ZorvaniEditor::editHistoryChanged ()
{
	if (historyBar)
		historyBar->refresh ();
}

//------------------------------------------------------------------------
void ZorvaniEditor::setPage (int32 requested)
{
	// Any request other than 1, such as 5 or -1, selects page 0.
	page = requested == 1 ? 1 : 0;
	if (ZorvaniController* owner = zorvaniController ())
		owner->setEditorPage (page);
	if (views.synthPage)
		views.synthPage->setVisible (page == 0);
	if (views.gatesPage)
		views.gatesPage->setVisible (page == 1);
	setTabSelected (views.synthTab, page == 0);
	setTabSelected (views.gatesTab, page == 1);
	// The window height depends on the page, so each page change asks the host for a new size.
	applyZoomAndSize ();
	if (frame)
		frame->invalid ();
}

void ZorvaniEditor::selectZoomFromMenu ()
{
	int32 index = views.zoomMenu ? views.zoomMenu->getCurrentIndex (false) : -1;
	// An index outside kZoomFactors, such as -1 when there is no menu, falls back to zoom 1.
	zoom = index >= 0 && index < kNumZoomFactors ? kZoomFactors[index] : 1.0;
	if (ZorvaniController* owner = zorvaniController ())
		owner->setEditorZoom (zoom);
	refreshZoomTooltip (views.zoomMenu);
	applyZoomAndSize ();
}

void ZorvaniEditor::limitZoom (double largest)
{
	// A zero or negative limit means no limit. With a limit of 1.5, a zoom of 2 becomes 1.5 here,
	// while the controller still holds 2.
	largestZoom = largest > 0 ? largest : 0;
	const double fitted = fittedZoom (zoom);
	offerZooms (views.zoomMenu, fitted, largestZoom);
	if (fitted != zoom)
	{
		zoom = fitted;
		applyZoomAndSize ();
	}
}

double ZorvaniEditor::fittedZoom (double wanted) const
{
	return largestZoom > 0 && wanted > largestZoom ? largestZoom : wanted;
}

bool ZorvaniEditor::chooseZoom (int32 index)
{
	if (!views.zoomMenu || index < 0 || index >= views.zoomMenu->getNbEntries ())
		return false;
	// Choosing the current zoom again reports false, so a reset key that changes nothing goes to
	// the host.
	if (kZoomFactors[index] == zoom)
		return false;
	// The menu moves first because selectZoomFromMenu reads the zoom from the menu's current
	// index.
	views.zoomMenu->setCurrent (index, true);
	views.zoomMenu->invalid ();
	selectZoomFromMenu ();
	return true;
}

// A zoom between two entries (restored from a project of another version) steps to the nearest
// entry in the direction asked.
bool ZorvaniEditor::stepZoom (int32 direction)
{
	if (direction > 0)
	{
		for (int32 i = 0; i < kNumZoomFactors; ++i)
		{
			if (kZoomFactors[i] <= zoom)
				continue;
			// The step goes to the first entry above the current zoom. If the limit would cut that
			// entry down, the step is refused with a status message but still reported as handled.
			if (fittedZoom (kZoomFactors[i]) < kZoomFactors[i])
			{
				// Held at the screen's size: the user learns why the key does nothing.
				showStatus (zoomText (kZoomFactors[i]) + " does not fit the screen");
				return true;
			}
			return chooseZoom (i);
		}
	}
	else
	{
		// Stepping down chooses the last entry below the current zoom. So a zoom between entries i
		// and i+1 goes down to i, and up to i+1.
		for (int32 i = kNumZoomFactors - 1; i >= 0; --i)
			if (kZoomFactors[i] < zoom)
				return chooseZoom (i);
	}
	return false;
}

//------------------------------------------------------------------------
KeyCommand keyCommandOf (const UI::VstKeyCode& key)
{
#if SMTG_OS_WINDOWS
	constexpr bool kRedoOnCtrlY = true;
#else
	constexpr bool kRedoOnCtrlY = false;
#endif
	// Only Control, without Alt and without a virtual key, forms a command; Shift is allowed.
	if ((key.modifier & UI::kModifierControl) == 0 || (key.modifier & UI::kModifierAlternate) != 0 ||
	    key.virt != UI::kVirtualKeyNone)
		return KeyCommand::kNone;
	const bool shift = (key.modifier & UI::kModifierShift) != 0;
	switch (key.character)
	{
		case U'z':
		case U'Z': return shift ? KeyCommand::kRedo : KeyCommand::kUndo;
		case U'y':
		// Ctrl+Y is redo only on Windows and only without Shift; otherwise it goes to the host.
		case U'Y': return kRedoOnCtrlY && !shift ? KeyCommand::kRedo : KeyCommand::kNone;
		// Plus is Shift with the '=' key on many layouts; the key alone means it too.
		case U'+':
		case U'=': return KeyCommand::kZoomIn;
		case U'-':
		case U'_': return KeyCommand::kZoomOut;
		case U'0': return KeyCommand::kZoomReset;
		default: return KeyCommand::kNone;
	}
}

bool ZorvaniEditor::runKeyCommand (KeyCommand command)
{
	constexpr int32 kHundredPercent = 2;
	switch (command)
	{
		case KeyCommand::kUndo: return undo ();
		case KeyCommand::kRedo: return redo ();
		case KeyCommand::kZoomIn: return stepZoom (1);
		case KeyCommand::kZoomOut: return stepZoom (-1);
		case KeyCommand::kZoomReset: return chooseZoom (kHundredPercent);
		case KeyCommand::kNone: break;
	}
	return false;
}

int32_t ZorvaniEditor::onKeyDown (const UI::VstKeyCode& key, UI::CFrame& keyFrame)
{
	// 1 tells the frame the key was used and -1 passes it on. A command that runs but does nothing
	// also returns -1.
	KeyCommand command = keyCommandOf (key);
	// One that does nothing here is left to the host (its own undo, its own zoom).
	if (command != KeyCommand::kNone)
		return runKeyCommand (command) ? 1 : -1;
	// Enter or a digit on a knob opens the value field beneath it.
	auto* control = dynamic_cast<UI::CControl*> (keyFrame.getFocusView ());
	if (!control || (key.modifier & (UI::kModifierControl | UI::kModifierAlternate)))
		return -1;
	const bool enter = key.virt == UI::kVirtualKeyReturn || key.virt == UI::kVirtualKeyEnter;
	// A minus also starts a number, so a negative value can be typed straight away.
	const bool startsNumber =
	    key.virt == UI::kVirtualKeyNone && ((key.character >= U'0' && key.character <= U'9') || key.character == U'-');
	if (!enter && !startsNumber)
		return -1;
	return openValueField (*control, startsNumber ? key.character : 0) ? 1 : -1;
}

bool ZorvaniEditor::openValueField (UI::CControl& control, char32_t firstCharacter)
{
	// A negative tag marks a control that is no parameter.
	if (control.getTag () < 0)
		return false;
	const auto id = static_cast<ParamID> (control.getTag ());
	UI::CTextEdit* field = getValueEdit (id);
	// The control must be the one registered for its id, so another view with the same tag opens
	// no field.
	if (!field || getControl (id) != &control || !frame)
		return false;
	// After selectAll, the first key is replayed into the field, so it replaces the shown value.
	frame->setFocusView (field, &control);
	field->selectAll ();
	if (firstCharacter != 0)
	{
		UI::VstKeyCode typed;
		typed.character = firstCharacter;
		field->onKeyDown (typed);
	}
	return true;
}

void ZorvaniEditor::requestZoomedSize (double z)
{
	int32 height = page == 1 ? kGatesPageHeight : kSynthPageHeight;
	// Example: at zoom 1.25 the gates page asks for 940 by 791, because 633 * 1.25 = 791.25 is
	// truncated.
	requestSize (ViewRect (0, 0, static_cast<int32> (kEditorWidth * z), static_cast<int32> (height * z)));
}

void ZorvaniEditor::applyZoomAndSize ()
{
	double z = zoom * contentScale;
	if (frame)
		frame->setZoom (z);
	// The host is asked for a size even when no frame is open.
	requestZoomedSize (z);
}

tresult PLUGIN_API ZorvaniEditor::setContentScaleFactor (ScaleFactor factor)
{
	// NaN fails both comparisons.
	if (!(factor >= kMinContentScale && factor <= kMaxContentScale))
		return kResultFalse;
	// A factor equal to the current one is accepted without resizing. A factor outside 0.25 to 8
	// is refused and the current scale is kept.
	if (factor != contentScale)
	{
		contentScale = factor;
		applyZoomAndSize ();
	}
	return kResultOk;
}

//------------------------------------------------------------------------
void ZorvaniEditor::parameterChanged (ParamID id, ParamValue value)
{
	// Notifications that arrive before open or after close change nothing.
	if (!frame)
		return;
	updateControlValue (id, value);
	if (isVoiceNoteChannelId (id))
		refreshSendAllStatus (views.sendAllButton, *controller);
	// Every chip panel is redrawn on any change, whatever the id.
	for (int32 c = 0; c < kNumChips; ++c)
		refreshChipPanel (views, c);
	int32 gate, field;
	// A gate strip is refreshed only for its mode field; other gate fields update just their own
	// control.
	if (decodeGateParamId (id, gate, field) && field == kGateMode)
		refreshGateStrip (views, *controller, static_cast<uint32> (gate));
	if (presetBar)
		presetBar->parameterChanged (id);
}

void ZorvaniEditor::componentStateRestored ()
{
	if (!frame)
		return;
	// After a state restore, every control reloads its value from the controller.
	for (auto& entry : views.controlsById)
		updateControlValue (entry.first, controller->getParamNormalized (entry.first));
	for (int32 c = 0; c < kNumChips; ++c)
		refreshChipPanel (views, c);
	for (uint32 g = 0; g < kNumGates; ++g)
		refreshGateStrip (views, *controller, g);
	refreshSendAllStatus (views.sendAllButton, *controller);
	if (presetBar)
		presetBar->componentStateRestored ();
	if (historyBar)
		historyBar->refresh ();
	if (ZorvaniController* owner = zorvaniController ())
	{
		if (owner->editorPage != page)
			setPage (owner->editorPage);
		showCablePace (views, owner->cablePace ());
		// The restored zoom takes over, still capped by the limit that limitZoom set.
		if (fittedZoom (owner->editorZoom) != zoom)
		{
			zoom = fittedZoom (owner->editorZoom);
			showZoomInMenu (views.zoomMenu, zoom);
			applyZoomAndSize ();
		}
	}
}

} // namespace Zorvani
