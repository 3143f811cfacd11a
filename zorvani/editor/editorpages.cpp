// The editor's pages and the routing of every edit: knob cells, chip panels,
// unison switches, voice and gate strips, the device slot row and the SEND ALL
// status.
#include "editor/editor.h"

#include "device/configvalidation.h"
#include "plugin/controller.h"
#include "device/devicestate.h"
#include "editor/editorlook.h"

#include "foundation/utf.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <utility>

namespace Zorvani {

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace EditorLook;
using UI::CRect;

namespace {

// Alpha of a chip's envelope-shape switches and period knobs while no voice takes the source they
// shape: 0.4 draws them at 40% opacity, and setControlEnabled also stops their clicks.
constexpr float kChipDimmedAlpha = 0.4f;
// Alpha of a gate knob that the strip's current mode does not use (see refreshGateStrip).
constexpr float kGateDimmedAlpha = 0.35f;
// Side of a knob's square. addKnobCell centres it in its cell: in a 58-wide strip the knob starts
// at x + (58 - 42) / 2 = x + 8, and the caption begins at y + 42, just below it.
constexpr int kKnobSize = 42;

// One-based slot number for the status and question texts; slotIndexOfNormalized gives the
// zero-based index that refreshSlotButtons compares with its loop counter, so index 0 reads as
// slot 1.
int32 selectedSlotNumber (EditController& controller)
{
	return slotIndexOfNormalized (controller.getParamNormalized (kSlotId)) + 1;
}

// Tooltips of the SEND ALL button. refreshSendAllStatus picks one: the blocked heading is followed
// by one indented line per problem.
const char* const kSendAllReadyTooltip = "Send the channel map and every control value to your Zorvani";
const char* const kSendAllBlockedHeading = "Nothing will be sent until this is fixed:";

/** The gate mode (0 Voice, 1 Clock, 2 Note) of a normalised value. */
int32 gateModeOf (double normalized) { return roundedSteps (limitNormalized (normalized), 2); }

// One on/off switch of a chip panel. field is one-based: buildChipPanel and refreshChipPanel index
// chipSwitches with field - 1.
struct SwitchPlace
{
	const char* title;
	int32 field;
};
// Routing switches first, then the envelope shape, each table in a grid of three columns.
constexpr SwitchPlace kRoutingSwitches[6] = {{"Env>A", kEnvToA},   {"Env>B", kEnvToB},   {"Env>C", kEnvToC},
                                             {"Nse>A", kNoiseToA}, {"Nse>B", kNoiseToB}, {"Nse>C", kNoiseToC}};
// Placed from top 77 under the two routing rows, so Hold, Alt and Attack fill one row and Cont
// starts the next at the first column.
constexpr SwitchPlace kShapeSwitches[4] = {
    {"Hold", kEnvHold}, {"Alt", kEnvAlternate}, {"Attack", kEnvAttack}, {"Cont", kEnvContinue}};

// One knob of a gate strip. The order of kGateKnobs matters: refreshGateStrip enables index 0 in
// Voice mode, index 1 in Clock mode and every later index in Note mode.
struct GateKnobPlace
{
	const char* caption;
	int32 field;
};
constexpr GateKnobPlace kGateKnobs[kNumGateKnobs] = {{"AY Vc", kGateAyVoice},       {"Clk Div", kGateClockDiv},
                                                     {"Note Ch", kGateNoteChannel}, {"Note", kGateNote},
                                                     {"Len ms", kGateLength},       {"Min Vel", kGateMinVelocity}};

/** A knob that knows whether the gesture under way is a step of the wheel or of a key, which
    come in bursts that end with no release to tell. */
class ParameterKnob : public UI::CKnob
{
public:
	using CKnob::CKnob;

	// The flag is set only while the base class handles the step, so the endEdit that the step
	// reports reaches controlEndEdit with the flag still set.
	bool onWheel (const UI::CPoint& where, const UI::CMouseWheelAxis& axis, const float& distance,
	              const UI::CButtonState& buttons) override
	{
		steppingInBurst = true;
		bool handled = CKnob::onWheel (where, axis, distance, buttons);
		steppingInBurst = false;
		return handled;
	}
	// Same as onWheel, for the arrow and page keys.
	int32_t onKeyDown (UI::VstKeyCode& keyCode) override
	{
		steppingInBurst = true;
		int32_t handled = CKnob::onKeyDown (keyCode);
		steppingInBurst = false;
		return handled;
	}
	bool isSteppingInBurst () const { return steppingInBurst; }

private:
	// Stays false outside onWheel and onKeyDown, so drags and clicks never read as a burst.
	bool steppingInBurst = false;
};

/** Key steps in whole steps of the parameter: an arrow moves about a hundredth of the range,
    with Shift a tenth of that, a page a tenth of the range; each at least one step. */
void setKeyStepsOf (UI::CKnob& knob, int32 stepCount)
{
	// A continuous parameter (step count 0) keeps the knob's own increments.
	if (stepCount <= 0)
		return;
	// Turns a share of the range into a whole number of steps, at least one, as a normalised
	// fraction. With 15 steps: 0.01 gives round(0.15) = 0, raised to 1, so 1/15; 0.1 gives
	// round(1.5) = 2, so 2/15.
	auto steps = [stepCount] (double share) {
		return static_cast<float> (std::max (1.0, std::round (stepCount * share)) / stepCount);
	};
	// The page increment is at least twice the arrow increment, so it moves further even on a
	// short range. The last argument is exactly one step.
	knob.setKeyIncrements (steps (0.01), steps (0.001), std::max (steps (0.1), 2.f * steps (0.01)),
	                       1.f / static_cast<float> (stepCount));
}

} // namespace

//------------------------------------------------------------------------
// Knob cells

UI::CKnob* ZorvaniEditor::addKnobCell (UI::CViewContainer* container, ParamID id, const std::string& label, int x,
                                       int y, int w, const CColor& accent)
{
	const int knobLeft = x + (w - kKnobSize) / 2;
	UI::CKnob* knob = makeKnob (CRect (knobLeft, y, knobLeft + kKnobSize, y + kKnobSize), id, accent);
	container->addView (knob);
	auto* caption = makeLabel (CRect (x, y + 42, x + w, y + 55), label, kColorDimText, 1, 10);
	container->addView (caption);
	auto* field = makeValueField (CRect (x, y + 55, x + w, y + 68), id);
	container->addView (field);
	// All three views of the cell share the parameter's tooltip, so refreshTooltip updates each of
	// them.
	for (UI::CView* view :
	     {static_cast<UI::CView*> (knob), static_cast<UI::CView*> (caption), static_cast<UI::CView*> (field)})
		addTooltipView (id, view);
	return knob;
}

UI::CKnob* ZorvaniEditor::makeKnob (const CRect& rect, ParamID id, const CColor& accent)
{
	// The tag is the parameter id, which onParameterControl and controlEndEdit read back.
	// ParameterKnob lets controlEndEdit tell wheel and key bursts from drags.
	auto* knob = new ParameterKnob (rect, this, static_cast<int32> (id),
	                                UI::CKnob::kHandleCircleDrawing | UI::CKnob::kCoronaDrawing |
	                                    UI::CKnob::kCoronaOutline | UI::CKnob::kCoronaLineCapButt);
	knob->setColorShadowHandle (kColorControl);
	knob->setColorHandle (accent);
	knob->setCoronaColor (accent);
	knob->setCoronaInset (3);
	knob->setCoronaOutlineWidthAdd (1);
	knob->setValue (0);
	// The reset gesture restores the parameter's registered default.
	if (auto* controllerEx = dynamic_cast<EditControllerEx1*> (controller.get ()))
		if (Parameter* parameter = controllerEx->getParameterObject (id))
		{
			// Only when the controller is an EditControllerEx1 and knows the id; otherwise the
			// knob keeps the toolkit's default value and key increments.
			knob->setDefaultValue (static_cast<float> (parameter->getInfo ().defaultNormalizedValue));
			setKeyStepsOf (*knob, parameter->getInfo ().stepCount);
		}
	// Makes this knob the control that updateControlValue and onParameterControl find for id.
	bindParameterControl (knob, id);
	return knob;
}

// The field shows and takes exactly the controller's text for the parameter; the editor formats
// nothing itself.
UI::CTextEdit* ZorvaniEditor::makeValueField (const CRect& rect, ParamID id)
{
	// The tag is the parameter id, so a typed value routes like a knob's.
	auto* field = new UI::CTextEdit (rect, this, static_cast<int32> (id));
	field->setTabStop (false); // Tab stops at the knob, whose Enter opens the field
	field->setFontColor (kColorText);
	field->setBackColor (kColorTransparent);
	field->setFrameColor (kColorTransparent);
	field->setHoriAlign (UI::kCenterText);
	field->setStyle (UI::kNoFrame);
	auto font = UI::makeOwned<UI::CFontDesc> (*UI::kNormalFontSmall);
	font->setSize (10);
	field->setFont (font);
	// The lambdas hold their own reference to the controller, so they can format text without
	// reaching back through the editor.
	IPtr<EditController> owner = controller;
	// Returns false when the controller cannot format the value, and leaves text untouched.
	field->setValueToStringFunction ([owner, id] (float value, char text[256], UI::CParamDisplay*) {
		String128 shown {};
		if (owner->getParamStringByValue (id, value, shown) != kResultOk)
			return false;
		// snprintf cuts the UTF-8 text to 255 bytes and always ends it with a terminator.
		std::snprintf (text, 256, "%s", utf16ToUtf8 (shown).c_str ());
		return true;
	});
	field->setStringToValueFunction ([owner, id] (const char* text, float& value, UI::CTextEdit*) {
		if (!text)
			return false;
		String128 typed {};
		utf8ToUtf16 (text, typed, 128);
		ParamValue normalized = 0;
		// Text the controller cannot parse is refused, and the field's value stays as it was.
		if (owner->getParamValueByString (id, typed, normalized) != kResultOk)
			return false;
		value = static_cast<float> (normalized);
		return true;
	});
	// The one field for id, which updateControlValue, showValue and onParameterControl look up.
	views.valueEditsById[id] = field;
	// A field is not a ParameterKnob, so a typed value is committed at once, even for a
	// configuration parameter.
	setAction (field, [this] (UI::CControl& control) { onParameterControl (control); });
	return field;
}

// Shows a value that arrives from the controller's side on the control and its field. No edit is
// performed here, so nothing is sent back to the host.
void ZorvaniEditor::updateControlValue (ParamID id, double value)
{
	if (UI::CControl* control = getControl (id))
	{
		control->setValueNormalized (static_cast<float> (value));
		control->invalid ();
	}
	if (UI::CTextEdit* field = getValueEdit (id))
	{
		field->setValueNormalized (static_cast<float> (value));
		field->invalid ();
	}
	refreshTooltip (id, value);
}

void ZorvaniEditor::addTooltipView (ParamID id, UI::CView* view) { views.tooltipViewsById[id].push_back (view); }

// A parameter with no registered views has no tooltip to refresh.
void ZorvaniEditor::refreshTooltip (ParamID id, double value)
{
	auto found = views.tooltipViewsById.find (id);
	if (found == views.tooltipViewsById.end ())
		return;
	const std::string text = parameterTooltip (id, value);
	for (UI::CView* view : found->second)
		view->setTooltipText (text);
}

// Joins the title, then ": " and the controller's text for value when it can format it, then the
// units. For example, title Detune, text 5 and units cents give "Detune: 5 cents". An unknown id
// gives an empty string.
std::string ZorvaniEditor::parameterTooltip (ParamID id, double value) const
{
	Parameter* parameter = controller->getParameterObject (id);
	if (!parameter)
		return {};
	const ParameterInfo& info = parameter->getInfo ();
	std::string text = utf16ToUtf8 (info.title);
	String128 shown {};
	if (controller->getParamStringByValue (id, value, shown) == kResultOk)
		text += ": " + utf16ToUtf8 (shown);
	const std::string units = utf16ToUtf8 (info.units);
	if (!units.empty ())
		text += " " + units;
	return text;
}

void ZorvaniEditor::setControlEnabled (UI::CControl* control, bool enabled, float dimmedAlpha)
{
	if (!control)
		return;
	const float alpha = enabled ? 1.0f : dimmedAlpha;
	// Returns early when nothing changes, so repeated refreshes cause no redraws.
	if (control->getMouseEnabled () == enabled && control->getAlphaValue () == alpha)
		return; // nothing to redraw
	control->setMouseEnabled (enabled);
	control->setAlphaValue (alpha);
	control->invalid ();
}

//------------------------------------------------------------------------
// Edit routing

void ZorvaniEditor::setAction (UI::CControl* control, std::function<void (UI::CControl&)> action)
{
	// Each control has one action, and a later call replaces the earlier one. Chip switches and
	// gate mode buttons rely on this to get their own handlers.
	views.actions[control] = std::move (action);
}

/** The control that shows parameter id, edited as a parameter. */
void ZorvaniEditor::bindParameterControl (UI::CControl* control, ParamID id)
{
	// The latest control bound to an id wins the lookup. The tooltip list keeps every view that
	// was added.
	views.controlsById[id] = control;
	addTooltipView (id, control);
	setAction (control, [this] (UI::CControl& sender) { onParameterControl (sender); });
}

// The toolkit's single callback for every control. Controls that were never given an action, such
// as those built without setAction, are ignored.
void ZorvaniEditor::valueChanged (UI::CControl* control)
{
	if (!control)
		return;
	auto action = views.actions.find (control);
	if (action == views.actions.end ())
		return;
	// Only the press of a kick-style button acts; its release is dropped here, before the SAVE
	// question is dismissed.
	if (isReleaseOfPushButton (*control))
	{
		// A push button that shows a parameter (a gate mode) shows it again once let go.
		if (control->getTag () >= 0 && getControl (static_cast<ParamID> (control->getTag ())) == control)
			control->setValueNormalized (
			    static_cast<float> (controller->getParamNormalized (static_cast<ParamID> (control->getTag ()))));
		return;
	}
	// Any other control puts the question SAVE asked aside: it would no longer be about what
	// the user sees.
	if (isAskingBeforeSaving () && control != views.overwriteSlotButton && control != views.keepSlotButton &&
	    control->getTag () != kSaveSlotId)
		answerSaveQuestion (false);
	auto handler = action->second; // a handler may rebuild nothing, but keep it whole while it runs
	handler (*control);
}

// A value below the maximum means the button was just set back, that is, released.
bool ZorvaniEditor::isReleaseOfPushButton (UI::CControl& control) const
{
	// A push button reports a click twice: pressed (at its maximum), then set back
	// to its minimum. Only the first report is acted on, so one click acts once.
	auto* button = dynamic_cast<UI::CTextButton*> (&control);
	return button && button->getStyle () == UI::CTextButton::kKickStyle && button->getValue () < button->getMax ();
}

// A knob, a value field or a switch: the value goes to the controller, and the knob of a cell
// follows a value typed into its field.
void ZorvaniEditor::onParameterControl (UI::CControl& control)
{
	// The tag is the parameter id, set when the control was made.
	const auto id = static_cast<ParamID> (control.getTag ());
	const double value = control.getValueNormalized ();
	// While a configuration knob is dragged, its value is only stored and shown in the field. The
	// controller and host get nothing until controlEndEdit commits it.
	if (commitsOncePerGesture (control) && control.isEditing ())
	{
		pendingValues[id] = value;
		showValue (id, value);
		return;
	}
	// When the sender is the value field, the cell's knob is moved to the typed value.
	UI::CControl* bound = getControl (id);
	if (bound && bound != &control)
	{
		bound->setValueNormalized (static_cast<float> (value));
		bound->invalid ();
	}
	// An immediate commit replaces any value still waiting from an earlier gesture, so the settle
	// timer cannot send an older value afterwards.
	pendingValues.erase (id);
	settlingValues.erase (id);
	performEditSequence (id, value);
	if (UI::CTextEdit* field = getValueEdit (id))
	{
		field->setValueNormalized (static_cast<float> (value));
		field->invalid ();
	}
	// The tooltip is built from the controller's value after the edit, not from the control's.
	refreshTooltip (id, controller->getParamNormalized (id));
}

// A typed value or a button is one decision of the user and goes out at once; a knob passes
// through many values on its way.
bool ZorvaniEditor::commitsOncePerGesture (const UI::CControl& control) const
{
	// Only configuration parameters turned on a ParameterKnob wait for the end of the gesture.
	// Every other control sends each value it passes through.
	return dynamic_cast<const ParameterKnob*> (&control) &&
	       classifyParamId (static_cast<ParamID> (control.getTag ())) == ParamClass::kConfig;
}

// The knob already shows the value, so only the field and the tooltips follow it.
void ZorvaniEditor::showValue (ParamID id, double value)
{
	if (UI::CTextEdit* field = getValueEdit (id))
	{
		field->setValueNormalized (static_cast<float> (value));
		field->invalid ();
	}
	refreshTooltip (id, value);
}

// Called at the end of a gesture. With no stored value, for example when the value never changed,
// nothing is sent.
void ZorvaniEditor::controlEndEdit (UI::CControl* control)
{
	if (!control || !commitsOncePerGesture (*control))
		return;
	const auto id = static_cast<ParamID> (control->getTag ());
	if (pendingValues.count (id) == 0)
		return;
	// The static_cast holds because commitsOncePerGesture has just checked for a ParameterKnob.
	auto* knob = static_cast<ParameterKnob*> (control);
	// A wheel or key step ends its own gesture at once, so committing here would send every step.
	// Instead the id waits for the settle timer. Without a run loop to time it, the value is
	// committed now.
	if (knob->isSteppingInBurst () && frame && frame->getRunLoop ())
	{
		settlingValues.insert (id);
		armWheelSettleTimer ();
		return;
	}
	commitPendingValue (id);
}

// The host hears of a configuration parameter's gesture only around the value it commits.
void ZorvaniEditor::beginEdit (int32_t tag)
{
	// For configuration parameters, performEditSequence already brackets the one committed value
	// with begin and end, so the toolkit's own gesture calls are not passed on. Other parameters
	// pass through unchanged.
	if (classifyParamId (static_cast<ParamID> (tag)) != ParamClass::kConfig)
		ToolkitEditorView::beginEdit (tag);
}

void ZorvaniEditor::endEdit (int32_t tag)
{
	if (classifyParamId (static_cast<ParamID> (tag)) != ParamClass::kConfig)
		ToolkitEditorView::endEdit (tag);
}

// The entry is removed before the edit is sent. An id with nothing stored is a no-op, so
// committing twice sends once.
void ZorvaniEditor::commitPendingValue (ParamID id)
{
	auto pending = pendingValues.find (id);
	if (pending == pendingValues.end ())
		return;
	const double value = pending->second;
	pendingValues.erase (pending);
	settlingValues.erase (id);
	performEditSequence (id, value);
}

void ZorvaniEditor::commitSettledValues ()
{
	cancelWheelSettleTimer ();
	// Taking the set out whole keeps commitPendingValue's erase from changing the set this loop
	// walks.
	const std::set<ParamID> settled = std::exchange (settlingValues, {});
	for (ParamID id : settled)
		commitPendingValue (id);
}

// Commits every stored value at once. Each pass erases the first entry, so the loop ends after one
// pass per id.
void ZorvaniEditor::commitAllPendingValues ()
{
	settlingValues.clear ();
	while (!pendingValues.empty ())
		commitPendingValue (pendingValues.begin ()->first);
}

// Every further step of the wheel starts the wait anew.
void ZorvaniEditor::armWheelSettleTimer ()
{
	// Cancelling first leaves at most one timer, so every new step pushes the commit back by
	// kWheelSettleMs.
	cancelWheelSettleTimer ();
	// The loop is remembered so that cancelWheelSettleTimer unregisters from the same loop it
	// registered on.
	settleLoop = frame ? frame->getRunLoop () : nullptr;
	if (settleLoop)
		settleTimer = settleLoop->registerTimer (kWheelSettleMs, [this] { commitSettledValues (); });
}

void ZorvaniEditor::cancelWheelSettleTimer ()
{
	// With no handle there is nothing to unregister; the handle and loop are cleared either way.
	if (settleTimer != UI::IPlatformRunLoop::kInvalidHandle && settleLoop)
		settleLoop->unregisterTimer (settleTimer);
	settleTimer = UI::IPlatformRunLoop::kInvalidHandle;
	settleLoop = nullptr;
}

void ZorvaniEditor::onChipSwitch (UI::CControl& control, int32 chip)
{
	// The value is sent first, because refreshChipPanel reads the switch states to decide what to
	// dim.
	onParameterControl (control);
	refreshChipPanel (chip);
}

// Each click moves the mode one step on: Voice, Clock, Note, Voice.
void ZorvaniEditor::onGateModeButton (int32 gate)
{
	const ParamID id = gateParamId (gate, kGateMode);
	// Reads the mode from the controller and moves one step round. Note (2) gives (2 + 1) % 3 = 0,
	// Voice, sent as 0.0; Voice (0) gives 1, sent as 0.5.
	const int32 next = (gateModeOf (controller->getParamNormalized (id)) + 1) % 3;
	performEditSequence (id, next * 0.5);
	// Retitles the button and re-dims the strip's knobs for the new mode.
	refreshGateStrip (static_cast<uint32> (gate));
}

void ZorvaniEditor::onSlotButton (int32 slot)
{
	// Selects the slot in the controller, then repaints every slot button so only the new one is
	// highlighted.
	performEditSequence (kSlotId, normalizedOfSlotIndex (slot));
	refreshSlotButtons ();
}

void ZorvaniEditor::onTriggerButton (ParamID id)
{
	// Saving replaces what the device keeps in the slot: it is asked first, in the editor only
	// (the host's automation of the trigger is not the user at the panel).
	if (id == kSaveSlotId)
	{
		askBeforeSavingSlot ();
		return;
	}
	// LOAD and SEND ALL go out at once as a 1-then-0 pulse.
	sendTriggerPulse (id);
	if (id == kLoadSlotId)
		showStatus ("Asked the device to load slot " + std::to_string (selectedSlotNumber (*controller)));
	else if (id == kSendConfigId)
		showStatus (validateConfiguration (deviceStateOfParameters (*controller)).empty ()
		                ? "Sent the whole configuration to the device"
		                : "Nothing sent: the configuration has problems (see SEND ALL)");
}

// The question counts as asked exactly while its label is visible.
bool ZorvaniEditor::isAskingBeforeSaving () const { return views.saveQuestion && views.saveQuestion->isVisible (); }

void ZorvaniEditor::askBeforeSavingSlot ()
{
	// Without a question label, SAVE does nothing.
	if (!views.saveQuestion)
		return;
	// The text names the slot selected at the moment of asking.
	views.saveQuestion->setText ("Overwrite slot " + std::to_string (selectedSlotNumber (*controller)) +
	                             " of the device?");
	for (UI::CView* view :
	     {static_cast<UI::CView*> (views.saveQuestion), static_cast<UI::CView*> (views.overwriteSlotButton),
	      static_cast<UI::CView*> (views.keepSlotButton)})
		view->setVisible (true);
	// The question sits where the hint was, so the hint is hidden while the question is shown.
	views.saveHint->setVisible (false);
	views.gatesPage->invalid ();
}

void ZorvaniEditor::answerSaveQuestion (bool overwrite)
{
	// With no question open, an answer does nothing, so a second answer cannot save twice.
	if (!isAskingBeforeSaving ())
		return;
	for (UI::CView* view :
	     {static_cast<UI::CView*> (views.saveQuestion), static_cast<UI::CView*> (views.overwriteSlotButton),
	      static_cast<UI::CView*> (views.keepSlotButton)})
		view->setVisible (false);
	views.saveHint->setVisible (true);
	views.gatesPage->invalid ();
	// The slot number is read again when the answer comes.
	const std::string slot = std::to_string (selectedSlotNumber (*controller));
	if (overwrite)
	{
		sendTriggerPulse (kSaveSlotId);
		showStatus ("Saved this panel into slot " + slot + " of the device");
	}
	else
		showStatus ("Slot " + slot + " of the device left as it was");
}

std::string ZorvaniEditor::getSaveQuestion () const
{
	return isAskingBeforeSaving () ? views.saveQuestion->getText () : std::string ();
}

// Prefixes the local time as HH:MM:SS, 8 characters in a 16-byte buffer. If localtime fails, the
// prefix stays empty and the text starts with two spaces.
void ZorvaniEditor::showStatus (const std::string& text)
{
	char time[16] = {};
	const std::time_t now = std::time (nullptr);
	if (const std::tm* local = std::localtime (&now))
		std::strftime (time, sizeof (time), "%H:%M:%S", local);
	// Both pages' status lines get the same text.
	for (UI::CTextLabel* line : views.statusLines)
		if (line)
		{
			line->setText (std::string (time) + "  " + text);
			line->invalid ();
		}
}

std::string ZorvaniEditor::getStatusText () const
{
	return views.statusLines[0] ? views.statusLines[0]->getText () : std::string ();
}

// The controller's value is set before performEdit, so it already holds the value when the host
// hears of it, all inside one begin and end.
void ZorvaniEditor::performEditSequence (ParamID id, double value)
{
	controller->beginEdit (id);
	controller->setParamNormalized (id, value);
	controller->performEdit (id, value);
	controller->endEdit (id);
}

// Two separate gestures, 1 then 0, so the trigger is back at rest once the pulse is sent.
void ZorvaniEditor::sendTriggerPulse (ParamID id)
{
	performEditSequence (id, 1.0);
	performEditSequence (id, 0.0);
}

//------------------------------------------------------------------------
// Synth page

void ZorvaniEditor::buildSynthPage ()
{
	for (int32 c = 0; c < kNumChips; ++c)
		buildChipPanel (c);
	views.synthPage->addView (makeLabel (CRect (12, 265, 740, 288), "VOICES", kColorDimText, 0, 11));
	views.synthPage->addView (makeLabel (CRect (182, 265, 326, 288), "UNISON (per channel)", kColorDimText, 2, 10));
	// Twelve unison switches, 34 pixels apart, each an on/off button bound to its channel's mode
	// parameter.
	for (int32 i = 0; i < 12; ++i)
	{
		ParamID id = channelModeParamId (i);
		auto* button = makeTextButton (CRect (332 + 34 * i, 265, 363 + 34 * i, 281), static_cast<int32> (id),
		                               std::to_string (i + 1), UI::CTextButton::kOnOffStyle);
		button->setGradient (flatFace (kColorControl));
		button->setGradientHighlighted (flatFace (kColorAccent));
		button->setTextColor (kColorDimText);
		button->setTextColorHighlighted (kColorDarkText);
		views.synthPage->addView (button);
		bindParameterControl (button, id);
	}
	for (int32 v = 0; v < kNumVoices; ++v)
		buildVoiceStrip (v);
}

void ZorvaniEditor::buildChipPanel (int32 c)
{
	const CColor& accent = kChipColors[c];
	// The chips lie in a 2 by 2 grid. Chip 3 is column 1, row 1, so its panel spans x 380 to 740
	// and y 133 to 258.
	const int column = c % 2, row = c / 2;
	auto* panel =
	    makePanel (views.synthPage, CRect (12 + 368 * column, 133 * row, 372 + 368 * column, 125 + 133 * row), accent);
	panel->addView (makeLabel (CRect (0, 5, 360, 23), "CHIP " + std::to_string (c + 1), accent, 1, 12));

	auto addSwitches = [&] (const SwitchPlace* places, int count, int top) {
		for (int i = 0; i < count; ++i)
		{
			// Three switches to a row, 56 apart across and 20 down. For example, i = 4 lands at x
			// 64, y top + 20.
			int x = 8 + 56 * (i % 3), y = top + 20 * (i / 3);
			ParamID id = chipParamId (c, places[i].field);
			auto* button = makeTextButton (CRect (x, y, x + 53, y + 17), static_cast<int32> (id), places[i].title,
			                               UI::CTextButton::kOnOffStyle);
			button->setGradient (flatFace (kColorControl));
			button->setGradientHighlighted (flatFace (accent));
			button->setTextColor (kColorDimText);
			button->setTextColorHighlighted (kColorDarkText);
			panel->addView (button);
			bindParameterControl (button, id);
			// Replaces the action that bindParameterControl set, so a switch also refreshes its
			// panel's dimming.
			setAction (button, [this, c] (UI::CControl& sender) { onChipSwitch (sender, c); });
			views.chipSwitches[static_cast<size_t> (c)][static_cast<size_t> (places[i].field - 1)] = button;
		}
	};
	addSwitches (kRoutingSwitches, 6, 31);
	addSwitches (kShapeSwitches, 4, 77);

	// The period knobs are kept so that refreshChipPanel can dim them.
	views.envPeriodKnobs[static_cast<size_t> (c)] =
	    addKnobCell (panel, chipParamId (c, kEnvPeriod), "Env Per", 184, 31, 56, accent);
	views.noisePeriodKnobs[static_cast<size_t> (c)] =
	    addKnobCell (panel, chipParamId (c, kNoisePeriod), "Nse Per", 240, 31, 56, accent);
	addKnobCell (panel, chipParamId (c, kVolume), "Volume", 296, 31, 56, accent);
	// Sets the first dimming to match the switches' values as built.
	refreshChipPanel (c);
}

void ZorvaniEditor::buildVoiceStrip (int32 v)
{
	// A voice takes the colour of the chip it belongs to, kVoicesPerChip voices to a chip.
	const CColor& accent = kChipColors[v / kVoicesPerChip];
	auto* strip = makePanel (views.synthPage, CRect (17 + 60 * v, 295, 75 + 60 * v, 546), accent);
	strip->addView (makeLabel (CRect (0, 5, 58, 19), voiceLabel (v).text, accent, 1, 12));
	addKnobCell (strip, voiceParamId (v, kVoiceNoteChannel), "Channel", 0, 27, 58, accent);
	addKnobCell (strip, voiceParamId (v, kTranspose), "Transp", 0, 99, 58, accent);
	addKnobCell (strip, voiceParamId (v, kDetune), "Detune", 0, 171, 58, accent);
}

// Decides from the switch buttons' values, not from the controller, so the buttons must already
// show the current values.
void ZorvaniEditor::refreshChipPanel (int32 c)
{
	if (c < 0 || c >= kNumChips)
		return;
	auto& switches = views.chipSwitches[static_cast<size_t> (c)];
	auto isOn = [&switches] (int32 field) {
		UI::CTextButton* button = switches[static_cast<size_t> (field - 1)];
		return button && button->getValueNormalized () >= 0.5f;
	};
	bool envelopeUsed = isOn (kEnvToA) || isOn (kEnvToB) || isOn (kEnvToC);
	bool noiseUsed = isOn (kNoiseToA) || isOn (kNoiseToB) || isOn (kNoiseToC);
	// The shape switches and the envelope period knob are usable only while the envelope goes to
	// at least one voice. The noise period knob likewise needs noise routed to at least one voice.
	for (int32 field : {kEnvHold, kEnvAlternate, kEnvAttack, kEnvContinue})
		setControlEnabled (switches[static_cast<size_t> (field - 1)], envelopeUsed, kChipDimmedAlpha);
	setControlEnabled (views.envPeriodKnobs[static_cast<size_t> (c)], envelopeUsed, kChipDimmedAlpha);
	setControlEnabled (views.noisePeriodKnobs[static_cast<size_t> (c)], noiseUsed, kChipDimmedAlpha);
}

//------------------------------------------------------------------------
// Gates page

void ZorvaniEditor::buildGatesPage ()
{
	views.gatesPage->addView (makeLabel (CRect (12, 7, 250, 30), "GATE OUTPUTS", kColorDimText, 0, 11));
	views.gatesPage->addView (makeLabel (CRect (376, 7, 740, 30),
	                                     "Voice = an AY voice    Clock = MIDI clock/div    Note = one MIDI note",
	                                     kColorDimText, 2, 10));
	for (int32 g = 0; g < kNumGates; ++g)
		buildGateStrip (g);
	buildDeviceSlotRow ();
}

void ZorvaniEditor::buildGateStrip (int32 g)
{
	const CColor& accent = kChipColors[g / kVoicesPerChip];
	auto* strip = makePanel (views.gatesPage, CRect (17 + 60 * g, 37, 75 + 60 * g, 527), accent);
	strip->addView (makeLabel (CRect (0, 5, 58, 19), voiceLabel (g).text, accent, 1, 12));

	ParamID modeId = gateParamId (g, kGateMode);
	auto* mode =
	    makeTextButton (CRect (4, 19, 54, 32), static_cast<int32> (modeId), "Voice", UI::CTextButton::kKickStyle);
	mode->setGradient (flatFace (kColorControl));
	mode->setGradientHighlighted (flatFace (accent));
	mode->setTextColor (accent);
	mode->setTextColorHighlighted (kColorDarkText);
	strip->addView (mode);
	// Registered by hand, not through bindParameterControl, so its action is onGateModeButton.
	// updateControlValue and the release handling in valueChanged still find it by id.
	views.controlsById[modeId] = mode;
	addTooltipView (modeId, mode);
	setAction (mode, [this, g] (UI::CControl&) { onGateModeButton (g); });
	views.gateModeButtons[static_cast<size_t> (g)] = mode;

	// Knob cells are 72 pixels apart from y 50, one for each entry of kGateKnobs, kept in order
	// for refreshGateStrip.
	for (int32 i = 0; i < kNumGateKnobs; ++i)
		views.gateKnobs[static_cast<size_t> (g)][static_cast<size_t> (i)] = addKnobCell (
		    strip, gateParamId (g, kGateKnobs[i].field), kGateKnobs[i].caption, 0, 50 + 72 * i, 58, accent);
	refreshGateStrip (static_cast<uint32> (g));
}

void ZorvaniEditor::refreshGateStrip (uint32 g)
{
	if (g >= static_cast<uint32> (kNumGates) || !views.gateModeButtons[g])
		return;
	// The mode is read from the controller. Any value outside 0 to 2 is titled Voice.
	int32 mode = gateModeOf (controller->getParamNormalized (gateParamId (static_cast<int32> (g), kGateMode)));
	static const char* const kModeTitles[3] = {"Voice", "Clock", "Note"};
	views.gateModeButtons[g]->setTitle (mode >= 0 && mode <= 2 ? kModeTitles[mode] : "Voice");
	views.gateModeButtons[g]->invalid ();
	auto& knobs = views.gateKnobs[g];
	// Only the knobs the mode uses stay active; the others are dimmed and take no clicks.
	setControlEnabled (knobs[0], mode == kGateModeVoice, kGateDimmedAlpha);
	setControlEnabled (knobs[1], mode == kGateModeClock, kGateDimmedAlpha);
	for (size_t i = 2; i < knobs.size (); ++i)
		setControlEnabled (knobs[i], mode == kGateModeNote, kGateDimmedAlpha);
}

//------------------------------------------------------------------------
// Device slots and SEND ALL status

void ZorvaniEditor::buildDeviceSlotRow ()
{
	views.gatesPage->addView (makeLabel (CRect (12, 541, 102, 563), "DEVICE SLOTS", kColorDimText, 0, 11));
	for (int32 i = 0; i < kNumSlots; ++i)
	{
		// Slot buttons carry tags from kSlotButtonTagBase, not parameter ids. They act only
		// through onSlotButton.
		auto* button = makeTextButton (CRect (108 + 28 * i, 541, 134 + 28 * i, 561), kSlotButtonTagBase + i,
		                               std::to_string (i + 1), UI::CTextButton::kKickStyle);
		setFace (button, kColorControl, kColorDimText);
		button->setTooltipText ("Choose device slot " + std::to_string (i + 1) + " for LOAD and SAVE");
		views.gatesPage->addView (button);
		setAction (button, [this, i] (UI::CControl&) { onSlotButton (i); });
		views.slotButtons[static_cast<size_t> (i)] = button;
	}
	struct Command
	{
		int left;
		ParamID id;
		const char* title;
		const char* tooltip;
	} commands[] = {{344, kLoadSlotId, "LOAD", "Make the device load its chosen slot"},
	                {402, kSaveSlotId, "SAVE", "Make the device save what this panel shows into its chosen slot"}};
	for (const Command& command : commands)
	{
		auto* button = makeTextButton (CRect (command.left, 541, command.left + 54, 561),
		                               static_cast<int32> (command.id), command.title, UI::CTextButton::kKickStyle);
		setFace (button, kColorControl, kColorDimText);
		button->setTooltipText (command.tooltip);
		views.gatesPage->addView (button);
		const ParamID id = command.id;
		// Both LOAD and SAVE go through onTriggerButton, which asks before SAVE.
		setAction (button, [this, id] (UI::CControl&) { onTriggerButton (id); });
	}
	views.saveHint = makeLabel (CRect (464, 541, 740, 563), "SAVE stores what this panel shows", kColorDimText, 2, 10);
	views.gatesPage->addView (views.saveHint);

	// The question SAVE asks, in place of the hint while it is asked.
	views.saveQuestion = makeLabel (CRect (464, 541, 640, 563), "", kColorAlert, 2, 10);
	views.saveQuestion->setVisible (false);
	views.gatesPage->addView (views.saveQuestion);
	views.overwriteSlotButton =
	    makeTextButton (CRect (644, 541, 688, 561), kOverwriteSlotTag, "YES", UI::CTextButton::kKickStyle);
	views.keepSlotButton = makeTextButton (CRect (692, 541, 736, 561), kKeepSlotTag, "NO", UI::CTextButton::kKickStyle);
	for (UI::CTextButton* answer : {views.overwriteSlotButton, views.keepSlotButton})
	{
		// YES, which overwrites the slot, is titled in the alert colour.
		setFace (answer, kColorControl, answer == views.overwriteSlotButton ? kColorAlert : kColorText);
		answer->setVisible (false);
		views.gatesPage->addView (answer);
	}
	setAction (views.overwriteSlotButton, [this] (UI::CControl&) { answerSaveQuestion (true); });
	setAction (views.keepSlotButton, [this] (UI::CControl&) { answerSaveQuestion (false); });

	// The status line at the foot of each page, below everything else.
	views.statusLines[0] = makeLabel (CRect (12, 546, 740, 558), "", kColorDimText, 0, 10);
	views.synthPage->addView (views.statusLines[0]);
	views.statusLines[1] = makeLabel (CRect (12, 563, 740, 575), "", kColorDimText, 0, 10);
	views.gatesPage->addView (views.statusLines[1]);
	// Highlights the slot already selected when the row is built.
	refreshSlotButtons ();
}

void ZorvaniEditor::refreshSlotButtons ()
{
	// The selected index comes from the controller, so this also follows the host's changes to the
	// slot parameter.
	const int32 selected = slotIndexOfNormalized (controller->getParamNormalized (kSlotId));
	for (int32 i = 0; i < kNumSlots; ++i)
	{
		UI::CTextButton* button = views.slotButtons[static_cast<size_t> (i)];
		if (!button)
			continue;
		bool isSelected = i == selected;
		setFace (button, isSelected ? kColorAccent : kColorControl, isSelected ? kColorDarkText : kColorDimText);
	}
}

void ZorvaniEditor::refreshSendAllStatus ()
{
	// Needs the button and an open frame; otherwise it returns without validating.
	if (!views.sendAllButton || !frame)
		return;
	// Validates the device state built from the current parameters. The title, frame and text
	// colours switch to the alert colour while any problem remains.
	ProblemList problems = validateConfiguration (deviceStateOfParameters (*controller));
	if (problems.empty ())
	{
		views.sendAllButton->setTitle ("SEND ALL");
		views.sendAllButton->setFrameColor (kColorBorder);
		views.sendAllButton->setTextColor (kColorText);
		views.sendAllButton->setTooltipText (kSendAllReadyTooltip);
	}
	else
	{
		std::string tooltip = kSendAllBlockedHeading;
		for (const std::string& problem : problems)
			tooltip += "\n  " + problem;
		views.sendAllButton->setTitle ("SEND ALL !");
		views.sendAllButton->setFrameColor (kColorAlert);
		views.sendAllButton->setTextColor (kColorAlert);
		views.sendAllButton->setTooltipText (tooltip);
	}
	views.sendAllButton->invalid ();
}

} // namespace Zorvani
