// The routing of every edit: what each control does when the user changes it, the configuration
// values a knob holds back until its gesture is over, the device slot commands and the question
// SAVE asks, and the status line.
#include "editor/editor.h"

#include "device/configvalidation.h"
#include "plugin/controller.h"
#include "device/devicestate.h"
#include "editor/gatespage.h"
#include "editor/synthpage.h"

#include "foundation/utf.h"

#include <ctime>
#include <utility>

namespace Zorvani {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

int32 selectedSlotNumber (EditController& controller)
{
	return slotIndexOfNormalized (controller.getParamNormalized (kSlotId)) + 1;
}

} // namespace

//------------------------------------------------------------------------
// Tooltips and values shown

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

void ZorvaniEditor::refreshTooltip (ParamID id, double value)
{
	auto found = views.tooltipViewsById.find (id);
	if (found == views.tooltipViewsById.end ())
		return;
	const std::string text = parameterTooltip (id, value);
	for (UI::CView* view : found->second)
		view->setTooltipText (text);
}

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

//------------------------------------------------------------------------
// Edit routing

void ZorvaniEditor::valueChanged (UI::CControl* control)
{
	if (!control)
		return;
	auto action = views.actions.find (control);
	if (action == views.actions.end ())
		return;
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
	const auto id = static_cast<ParamID> (control.getTag ());
	const double value = control.getValueNormalized ();
	if (commitsOncePerGesture (control) && control.isEditing ())
	{
		pendingValues[id] = value;
		showValue (id, value);
		return;
	}
	UI::CControl* bound = getControl (id);
	if (bound && bound != &control)
	{
		bound->setValueNormalized (static_cast<float> (value));
		bound->invalid ();
	}
	pendingValues.erase (id);
	settlingValues.erase (id);
	performEditSequence (id, value);
	if (UI::CTextEdit* field = getValueEdit (id))
	{
		field->setValueNormalized (static_cast<float> (value));
		field->invalid ();
	}
	refreshTooltip (id, controller->getParamNormalized (id));
}

// A typed value or a button is one decision of the user and goes out at once; a knob passes
// through many values on its way.
bool ZorvaniEditor::commitsOncePerGesture (const UI::CControl& control) const
{
	return dynamic_cast<const ParameterKnob*> (&control) &&
	       classifyParamId (static_cast<ParamID> (control.getTag ())) == ParamClass::kConfig;
}

void ZorvaniEditor::showValue (ParamID id, double value)
{
	if (UI::CTextEdit* field = getValueEdit (id))
	{
		field->setValueNormalized (static_cast<float> (value));
		field->invalid ();
	}
	refreshTooltip (id, value);
}

void ZorvaniEditor::controlEndEdit (UI::CControl* control)
{
	if (!control || !commitsOncePerGesture (*control))
		return;
	const auto id = static_cast<ParamID> (control->getTag ());
	if (pendingValues.count (id) == 0)
		return;
	auto* knob = static_cast<ParameterKnob*> (control);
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
	if (classifyParamId (static_cast<ParamID> (tag)) != ParamClass::kConfig)
		ToolkitEditorView::beginEdit (tag);
}

void ZorvaniEditor::endEdit (int32_t tag)
{
	if (classifyParamId (static_cast<ParamID> (tag)) != ParamClass::kConfig)
		ToolkitEditorView::endEdit (tag);
}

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
	const std::set<ParamID> settled = std::exchange (settlingValues, {});
	for (ParamID id : settled)
		commitPendingValue (id);
}

void ZorvaniEditor::commitAllPendingValues ()
{
	settlingValues.clear ();
	while (!pendingValues.empty ())
		commitPendingValue (pendingValues.begin ()->first);
}

// Every further step of the wheel starts the wait anew.
void ZorvaniEditor::armWheelSettleTimer ()
{
	cancelWheelSettleTimer ();
	settleLoop = frame ? frame->getRunLoop () : nullptr;
	if (settleLoop)
		settleTimer = settleLoop->registerTimer (kWheelSettleMs, [this] { commitSettledValues (); });
}

void ZorvaniEditor::cancelWheelSettleTimer ()
{
	if (settleTimer != UI::IPlatformRunLoop::kInvalidHandle && settleLoop)
		settleLoop->unregisterTimer (settleTimer);
	settleTimer = UI::IPlatformRunLoop::kInvalidHandle;
	settleLoop = nullptr;
}

void ZorvaniEditor::onChipSwitch (UI::CControl& control, int32 chip)
{
	onParameterControl (control);
	refreshChipPanel (views, chip);
}

// Each click moves the mode one step on: Voice, Clock, Note, Voice.
void ZorvaniEditor::onGateModeButton (int32 gate)
{
	const ParamID id = gateParamId (gate, kGateMode);
	const int32 next = (gateModeOf (controller->getParamNormalized (id)) + 1) % 3;
	performEditSequence (id, next * 0.5);
	refreshGateStrip (views, *controller, static_cast<uint32> (gate));
}

void ZorvaniEditor::onSlotButton (int32 slot)
{
	performEditSequence (kSlotId, normalizedOfSlotIndex (slot));
	refreshSlotButtons (views, *controller);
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
	sendTriggerPulse (id);
	if (id == kLoadSlotId)
		showStatus ("Asked the device to load slot " + std::to_string (selectedSlotNumber (*controller)));
	else if (id == kSendConfigId)
		showStatus (validateConfiguration (deviceStateOfParameters (*controller)).empty ()
		                ? "Sent the whole configuration to the device"
		                : "Nothing sent: the configuration has problems (see SEND ALL)");
}

bool ZorvaniEditor::isAskingBeforeSaving () const { return views.saveQuestion && views.saveQuestion->isVisible (); }

void ZorvaniEditor::askBeforeSavingSlot ()
{
	if (!views.saveQuestion)
		return;
	views.saveQuestion->setText ("Overwrite slot " + std::to_string (selectedSlotNumber (*controller)) +
	                             " of the device?");
	showSaveQuestion (views, true);
}

void ZorvaniEditor::answerSaveQuestion (bool overwrite)
{
	if (!isAskingBeforeSaving ())
		return;
	showSaveQuestion (views, false);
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

void ZorvaniEditor::showStatus (const std::string& text)
{
	char time[16] = {};
	const std::time_t now = std::time (nullptr);
	if (const std::tm* local = std::localtime (&now))
		std::strftime (time, sizeof (time), "%H:%M:%S", local);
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

void ZorvaniEditor::performEditSequence (ParamID id, double value)
{
	controller->beginEdit (id);
	controller->setParamNormalized (id, value);
	controller->performEdit (id, value);
	controller->endEdit (id);
}

void ZorvaniEditor::sendTriggerPulse (ParamID id)
{
	performEditSequence (id, 1.0);
	performEditSequence (id, 0.0);
}

} // namespace Zorvani
