/*
 * Builds the gates page into views.gatesPage and hands each view to the editor: a strip per gate
 * with a mode button and knob cells, then the device slot row with slot buttons, LOAD, SAVE, the
 * hidden save question with its YES and NO answers, and the status lines of both pages. Every
 * control is recorded in views and given an action that calls back into the editor through host.
 * The free refresh functions later restate the views from the controller's parameters. build must
 * run after views.synthPage exists, because the slot row also puts the first status line on the
 * synth page.
 */
#include "editor/gatespage.h"

#include "device/devicestate.h"
#include "editor/editorlook.h"

#include "public.sdk/source/vst/vsteditcontroller.h"

#include <string>

namespace Zorvani {

using Steinberg::uint32;
using Steinberg::Vst::EditController;
using namespace EditorLook;
using UI::CRect;

namespace {

// Opacity given to the knobs that the gate's current mode does not use.
constexpr float kGateDimmedAlpha = 0.35f;

// The order here is the inner index of views.gateKnobs, and refreshGateStrip depends on it: index
// 0 serves Voice, index 1 serves Clock, and indexes 2 to 5 serve Note.
constexpr FieldPlace kGateKnobs[kNumGateKnobs] = {{"AY Vc", kGateAyVoice},       {"Clk Div", kGateClockDiv},
                                                  {"Note Ch", kGateNoteChannel}, {"Note", kGateNote},
                                                  {"Len ms", kGateLength},       {"Min Vel", kGateMinVelocity}};

} // namespace

// onGateModeButton stores mode m as m * 0.5, so the stored values 0, 0.5 and 1 come back here as
// 0, 1 and 2. The input is limited first, so out-of-range values cannot give a mode outside that
// range.
int32 gateModeOf (double normalized) { return roundedSteps (limitNormalized (normalized), 2); }

//------------------------------------------------------------------------
void GatesPage::build ()
{
	views.gatesPage->addView (makeLabel (CRect (12, 7, 250, 30), "GATE OUTPUTS", kColorDimText, 0, 11));
	views.gatesPage->addView (makeLabel (CRect (376, 7, 740, 30),
	                                     "Voice = an AY voice    Clock = MIDI clock/div    Note = one MIDI note",
	                                     kColorDimText, 2, 10));
	// One strip per gate, left to right, before the slot row.
	for (int32 g = 0; g < kNumGates; ++g)
		buildGateStrip (g);
	buildDeviceSlotRow ();
}

void GatesPage::buildGateStrip (int32 g)
{
	// Gates are grouped kVoicesPerChip to a chip, so gate g takes the colour of chip g /
	// kVoicesPerChip.
	const CColor& accent = kChipColors[g / kVoicesPerChip];
	// Strips step 60 across but are 58 wide, leaving a 2-pixel gap. For example, gate 0 spans x 17
	// to 75 and gate 1 spans 77 to 135.
	auto* strip = makePanel (views.gatesPage, CRect (17 + 60 * g, 37, 75 + 60 * g, 527), accent);
	strip->addView (makeLabel (CRect (0, 5, 58, 19), voiceLabel (g).text, accent, 1, 12));

	ParamID modeId = gateParamId (g, kGateMode);
	// The tag is the mode parameter's id. With kick style, valueChanged acts only on the press,
	// and the release sets the button back to the parameter. The "Voice" title is only until
	// refreshGateStrip runs below.
	auto* mode =
	    makeTextButton (CRect (4, 19, 54, 32), static_cast<int32> (modeId), "Voice", UI::CTextButton::kKickStyle);
	mode->setGradient (flatFace (kColorControl));
	mode->setGradientHighlighted (flatFace (accent));
	mode->setTextColor (accent);
	mode->setTextColorHighlighted (kColorDarkText);
	strip->addView (mode);
	// Registering here makes getControl(modeId) return this button, which valueChanged's release
	// check and host updates rely on.
	views.controlsById[modeId] = mode;
	addTooltipView (modeId, mode);
	// The click advances the mode from the controller's value. The button's own value is ignored.
	setAction (mode, [editor = &host, g] (UI::CControl&) { editor->onGateModeButton (g); });
	views.gateModeButtons[static_cast<size_t> (g)] = mode;

	// Knob cells sit 72 apart from y 50, so cell i starts at 50 + 72 * i: the sixth starts at 410.
	for (int32 i = 0; i < kNumGateKnobs; ++i)
		views.gateKnobs[static_cast<size_t> (g)][static_cast<size_t> (i)] = addKnobCell (
		    strip, gateParamId (g, kGateKnobs[i].field), kGateKnobs[i].caption, 0, 50 + 72 * i, 58, accent);
	// Sets the real title and dimming from the parameter's current value.
	refreshGateStrip (views, controller, static_cast<uint32> (g));
}

void refreshGateStrip (EditorViews& views, EditController& controller, uint32 g)
{
	// Ignores gates out of range and strips not yet built.
	if (g >= static_cast<uint32> (kNumGates) || !views.gateModeButtons[g])
		return;
	int32 mode = gateModeOf (controller.getParamNormalized (gateParamId (static_cast<int32> (g), kGateMode)));
	static const char* const kModeTitles[3] = {"Voice", "Clock", "Note"};
	views.gateModeButtons[g]->setTitle (mode >= 0 && mode <= 2 ? kModeTitles[mode] : "Voice");
	views.gateModeButtons[g]->invalid ();
	auto& knobs = views.gateKnobs[g];
	// Voice uses only the first knob, Clock only the second, and Note the remaining four.
	setControlEnabled (knobs[0], mode == kGateModeVoice, kGateDimmedAlpha);
	setControlEnabled (knobs[1], mode == kGateModeClock, kGateDimmedAlpha);
	for (size_t i = 2; i < knobs.size (); ++i)
		setControlEnabled (knobs[i], mode == kGateModeNote, kGateDimmedAlpha);
}

//------------------------------------------------------------------------
// Device slots

void GatesPage::buildDeviceSlotRow ()
{
	views.gatesPage->addView (makeLabel (CRect (12, 541, 102, 563), "DEVICE SLOTS", kColorDimText, 0, 11));
	for (int32 i = 0; i < kNumSlots; ++i)
	{
		// Tags start at kSlotButtonTagBase, so they are not parameters. Buttons are 26 wide on a
		// 28 step, so slot 0 spans x 108 to 134. Titles are 1-based.
		auto* button = makeTextButton (CRect (108 + 28 * i, 541, 134 + 28 * i, 561), kSlotButtonTagBase + i,
		                               std::to_string (i + 1), UI::CTextButton::kKickStyle);
		setFace (button, kColorControl, kColorDimText);
		button->setTooltipText ("Choose device slot " + std::to_string (i + 1) + " for LOAD and SAVE");
		views.gatesPage->addView (button);
		setAction (button, [editor = &host, i] (UI::CControl&) { editor->onSlotButton (i); });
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
		setAction (button, [editor = &host, id] (UI::CControl&) { editor->onTriggerButton (id); });
	}
	// The hint and the question start at the same x. The question is narrower, leaving room for
	// YES at 644 and NO at 692.
	views.saveHint = makeLabel (CRect (464, 541, 740, 563), "SAVE stores what this panel shows", kColorDimText, 2, 10);
	views.gatesPage->addView (views.saveHint);

	// The question SAVE asks, in place of the hint while it is asked.
	views.saveQuestion = makeLabel (CRect (464, 541, 640, 563), "", kColorAlert, 2, 10);
	// The question stays hidden until askBeforeSavingSlot shows it through showSaveQuestion.
	views.saveQuestion->setVisible (false);
	views.gatesPage->addView (views.saveQuestion);
	views.overwriteSlotButton =
	    makeTextButton (CRect (644, 541, 688, 561), kOverwriteSlotTag, "YES", UI::CTextButton::kKickStyle);
	views.keepSlotButton = makeTextButton (CRect (692, 541, 736, 561), kKeepSlotTag, "NO", UI::CTextButton::kKickStyle);
	for (UI::CTextButton* answer : {views.overwriteSlotButton, views.keepSlotButton})
	{
		// YES, the answer that overwrites the slot, is drawn in the alert colour.
		setFace (answer, kColorControl, answer == views.overwriteSlotButton ? kColorAlert : kColorText);
		answer->setVisible (false);
		views.gatesPage->addView (answer);
	}
	setAction (views.overwriteSlotButton, [editor = &host] (UI::CControl&) { editor->answerSaveQuestion (true); });
	setAction (views.keepSlotButton, [editor = &host] (UI::CControl&) { editor->answerSaveQuestion (false); });

	// The status line at the foot of each page, below everything else.
	views.statusLines[0] = makeLabel (CRect (12, 546, 740, 558), "", kColorDimText, 0, 10);
	// This line goes on the synth page and is the one getStatusText reads. showStatus writes the
	// same text to both lines.
	views.synthPage->addView (views.statusLines[0]);
	views.statusLines[1] = makeLabel (CRect (12, 563, 740, 575), "", kColorDimText, 0, 10);
	views.gatesPage->addView (views.statusLines[1]);
	// Long status text is shortened to fit the line rather than spilling over.
	for (UI::CTextLabel* line : views.statusLines)
		line->setShortenToFit (true);
	refreshSlotButtons (views, controller);
}

void refreshSlotButtons (EditorViews& views, EditController& controller)
{
	// slotIndexOfNormalized gives a 0-based index, compared directly with i.
	const int32 selected = slotIndexOfNormalized (controller.getParamNormalized (kSlotId));
	for (int32 i = 0; i < kNumSlots; ++i)
	{
		UI::CTextButton* button = views.slotButtons[static_cast<size_t> (i)];
		if (!button)
			continue;
		bool isSelected = i == selected;
		setFace (button, isSelected ? kColorAccent : kColorControl, isSelected ? kColorDarkText : kColorDimText);
	}
}

void showSaveQuestion (EditorViews& views, bool shown)
{
	// The question and both answers are always toggled together. These views and saveHint are
	// dereferenced unchecked, so buildDeviceSlotRow must have run first.
	for (UI::CView* view :
	     {static_cast<UI::CView*> (views.saveQuestion), static_cast<UI::CView*> (views.overwriteSlotButton),
	      static_cast<UI::CView*> (views.keepSlotButton)})
		view->setVisible (shown);
	views.saveHint->setVisible (!shown);
	// Invalidates the whole page, since the hint and the question occupy the same place.
	views.gatesPage->invalid ();
}

} // namespace Zorvani
