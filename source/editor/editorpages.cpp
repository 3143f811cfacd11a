// The editor's pages and the routing of every edit: knob cells, chip panels,
// unison switches, voice and gate strips, the device slot row and the SEND ALL
// status.
#include "editor/editor.h"

#include "device/configvalidation.h"
#include "plugin/controller.h"
#include "device/devicestate.h"
#include "editor/editorlook.h"

#include "sdk/textconversion.h"

#include <algorithm>
#include <cstdio>

namespace Zorvani {

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace EditorLook;
using UI::CRect;

namespace {

constexpr float kChipDimmedAlpha = 0.4f;
constexpr float kGateDimmedAlpha = 0.35f;
constexpr int kKnobSize = 42;
constexpr int32 kNumGateKnobs = 6;

const char* const kSendAllReadyTooltip = "Send the channel map and every control value to your Zorvani";
const char* const kSendAllBlockedHeading = "Nothing will be sent until this is fixed:";

/** The gate mode (0 Voice, 1 Clock, 2 Note) of a normalised value. */
int32 gateModeOf (double normalized) { return roundedSteps (limitNormalized (normalized), 2); }

struct SwitchPlace
{
	const char* title;
	int32 field;
};
// Routing switches first, then the envelope shape, each table in a grid of three columns.
constexpr SwitchPlace kRoutingSwitches[6] = {{"Env>A", kEnvToA},   {"Env>B", kEnvToB},   {"Env>C", kEnvToC},
                                             {"Nse>A", kNoiseToA}, {"Nse>B", kNoiseToB}, {"Nse>C", kNoiseToC}};
constexpr SwitchPlace kShapeSwitches[4] = {
    {"Hold", kEnvHold}, {"Alt", kEnvAlternate}, {"Attack", kEnvAttack}, {"Cont", kEnvContinue}};

struct GateKnobPlace
{
	const char* caption;
	int32 field;
};
constexpr GateKnobPlace kGateKnobs[kNumGateKnobs] = {{"AY Vc", kGateAyVoice},       {"Clk Div", kGateClockDiv},
                                                     {"Note Ch", kGateNoteChannel}, {"Note", kGateNote},
                                                     {"Len ms", kGateLength},       {"Min Vel", kGateMinVelocity}};

} // namespace

//------------------------------------------------------------------------
// Knob cells and edit routing

UI::CKnob* ZorvaniEditor::addKnobCell (UI::CViewContainer* container, ParamID id, const std::string& label, int x,
                                       int y, int w, const CColor& accent)
{
	int knobLeft = x + (w - kKnobSize) / 2;
	auto* knob = new UI::CKnob (CRect (knobLeft, y, knobLeft + kKnobSize, y + kKnobSize), this, static_cast<int32> (id),
	                            nullptr, nullptr, UI::CPoint (0, 0), 0);
	knob->setDrawStyle (UI::CKnob::kHandleCircleDrawing | UI::CKnob::kCoronaDrawing | UI::CKnob::kCoronaOutline |
	                    UI::CKnob::kCoronaLineCapButt);
	knob->setColorShadowHandle (kColorControl);
	knob->setColorHandle (accent);
	knob->setCoronaColor (accent);
	knob->setCoronaInset (3);
	knob->setCoronaOutlineWidthAdd (1);
	knob->setValue (0);
	container->addView (knob);
	controlsById[id] = knob;

	if (auto* controllerEx = dynamic_cast<EditControllerEx1*> (controller.get ()))
		if (Parameter* parameter = controllerEx->getParameterObject (id))
			knob->setDefaultValue (static_cast<float> (parameter->getInfo ().defaultNormalizedValue));

	container->addView (makeLabel (CRect (x, y + 42, x + w, y + 55), label, kColorDimText, 1, 10));

	auto* field = new UI::CTextEdit (CRect (x, y + 55, x + w, y + 68), this, static_cast<int32> (id));
	field->setFontColor (kColorText);
	field->setBackColor (kColorTransparent);
	field->setFrameColor (kColorTransparent);
	field->setHoriAlign (UI::kCenterText);
	field->setStyle (UI::kNoFrame);
	auto font = UI::makeOwned<UI::CFontDesc> (*UI::kNormalFontSmall);
	font->setSize (10);
	field->setFont (font);
	IPtr<EditController> owner = controller;
	field->setValueToStringFunction ([owner, id] (float value, char text[256], UI::CParamDisplay*) {
		String128 shown {};
		if (owner->getParamStringByValue (id, value, shown) != kResultOk)
			return false;
		std::snprintf (text, 256, "%s", utf16ToUtf8 (shown).c_str ());
		return true;
	});
	field->setStringToValueFunction ([owner, id] (const char* text, float& value, UI::CTextEdit*) {
		if (!text)
			return false;
		String128 typed {};
		utf8ToUtf16 (text, typed, 128);
		ParamValue normalized = 0;
		if (owner->getParamValueByString (id, typed, normalized) != kResultOk)
			return false;
		value = static_cast<float> (normalized);
		return true;
	});
	container->addView (field);
	valueEditsById[id] = field;
	return knob;
}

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
}

void ZorvaniEditor::setControlEnabled (UI::CControl* control, bool enabled, float dimmedAlpha)
{
	if (!control)
		return;
	control->setMouseEnabled (enabled);
	control->setAlphaValue (enabled ? 1.0f : dimmedAlpha);
	control->invalid ();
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

bool ZorvaniEditor::isReleaseOfPushButton (UI::CControl* control) const
{
	// A push button reports a click twice: pressed (at its maximum), then set back
	// to its minimum. Only the first report is acted on, so one click acts once.
	auto* button = dynamic_cast<UI::CTextButton*> (control);
	return button && button->getStyle () == UI::CTextButton::kKickStyle && button->getValue () < button->getMax ();
}

int32 ZorvaniEditor::gateIndexOfModeButton (UI::CControl* control) const
{
	for (int32 g = 0; g < kNumGates; ++g)
		if (gateModeButtons[static_cast<size_t> (g)] == control)
			return g;
	return -1;
}

int32 ZorvaniEditor::chipIndexOfSwitch (UI::CControl* control) const
{
	for (int32 c = 0; c < kNumChips; ++c)
		for (UI::CTextButton* button : chipSwitches[static_cast<size_t> (c)])
			if (button == control)
				return c;
	return -1;
}

void ZorvaniEditor::valueChanged (UI::CControl* control)
{
	if (!control)
		return;
	if (control == zoomMenu)
	{
		selectZoomFromMenu ();
		return;
	}
	if (isReleaseOfPushButton (control))
	{
		// A push button that shows a parameter (a gate mode) shows it again once let go.
		auto bound = std::find_if (controlsById.begin (), controlsById.end (),
		                           [control] (const auto& entry) { return entry.second == control; });
		if (bound != controlsById.end ())
			control->setValueNormalized (static_cast<float> (controller->getParamNormalized (bound->first)));
		return;
	}
	const int32 tag = control->getTag ();
	const double value = control->getValueNormalized ();
	if (tag >= kSlotButtonTagBase && tag < kSlotButtonTagBase + kNumSlots)
	{
		performEditSequence (kSlotId, normalizedOfSlotIndex (tag - kSlotButtonTagBase));
		refreshSlotButtons ();
		return;
	}
	if (tag == static_cast<int32> (kLoadSlotId) || tag == static_cast<int32> (kSaveSlotId))
	{
		sendTriggerPulse (static_cast<ParamID> (tag));
		return;
	}
	if (tag == kSynthTabTag || tag == kGatesTabTag)
	{
		setPage (tag == kGatesTabTag ? 1 : 0);
		return;
	}
	int32 gate = gateIndexOfModeButton (control);
	if (gate >= 0)
	{
		ParamID id = gateParamId (gate, kGateMode);
		int32 next = (gateModeOf (controller->getParamNormalized (id)) + 1) % 3;
		performEditSequence (id, next * 0.5);
		refreshGateStrip (static_cast<uint32> (gate));
		return;
	}
	if (tag == static_cast<int32> (kSendConfigId))
	{
		sendTriggerPulse (kSendConfigId);
		return;
	}
	if (tag < 0)
		return;
	const auto id = static_cast<ParamID> (tag);
	UI::CControl* bound = getControl (id);
	if (bound && bound != control)
	{
		bound->setValueNormalized (static_cast<float> (value));
		bound->invalid ();
	}
	performEditSequence (id, value);
	if (UI::CTextEdit* field = getValueEdit (id))
	{
		field->setValueNormalized (static_cast<float> (value));
		field->invalid ();
	}
	int32 chip = chipIndexOfSwitch (control);
	if (chip >= 0)
		refreshChipPanel (chip);
}

//------------------------------------------------------------------------
// Synth page

void ZorvaniEditor::buildSynthPage ()
{
	for (int32 c = 0; c < kNumChips; ++c)
		buildChipPanel (c);
	synthPage->addView (makeLabel (CRect (12, 265, 740, 288), "VOICES", kColorDimText, 0, 11));
	synthPage->addView (makeLabel (CRect (182, 265, 326, 288), "UNISON (per channel)", kColorDimText, 2, 10));
	for (int32 i = 0; i < 12; ++i)
	{
		ParamID id = channelModeParamId (i);
		auto* button = makeTextButton (CRect (332 + 34 * i, 265, 363 + 34 * i, 281), static_cast<int32> (id),
		                               std::to_string (i + 1), UI::CTextButton::kOnOffStyle);
		button->setGradient (flatFace (kColorControl));
		button->setGradientHighlighted (flatFace (kColorAccent));
		button->setTextColor (kColorDimText);
		button->setTextColorHighlighted (kColorDarkText);
		synthPage->addView (button);
		controlsById[id] = button;
	}
	for (int32 v = 0; v < kNumVoices; ++v)
		buildVoiceStrip (v);
}

void ZorvaniEditor::buildChipPanel (int32 c)
{
	const CColor& accent = kChipColors[c];
	const int column = c % 2, row = c / 2;
	auto* panel =
	    makePanel (synthPage, CRect (12 + 368 * column, 133 * row, 372 + 368 * column, 125 + 133 * row), accent);
	panel->addView (makeLabel (CRect (0, 5, 360, 23), "CHIP " + std::to_string (c + 1), accent, 1, 12));

	auto addSwitches = [&] (const SwitchPlace* places, int count, int top) {
		for (int i = 0; i < count; ++i)
		{
			int x = 8 + 56 * (i % 3), y = top + 20 * (i / 3);
			ParamID id = chipParamId (c, places[i].field);
			auto* button = makeTextButton (CRect (x, y, x + 53, y + 17), static_cast<int32> (id), places[i].title,
			                               UI::CTextButton::kOnOffStyle);
			button->setGradient (flatFace (kColorControl));
			button->setGradientHighlighted (flatFace (accent));
			button->setTextColor (kColorDimText);
			button->setTextColorHighlighted (kColorDarkText);
			panel->addView (button);
			controlsById[id] = button;
			chipSwitches[static_cast<size_t> (c)][static_cast<size_t> (places[i].field - 1)] = button;
		}
	};
	addSwitches (kRoutingSwitches, 6, 31);
	addSwitches (kShapeSwitches, 4, 77);

	envPeriodKnobs[static_cast<size_t> (c)] =
	    addKnobCell (panel, chipParamId (c, kEnvPeriod), "Env Per", 184, 31, 56, accent);
	noisePeriodKnobs[static_cast<size_t> (c)] =
	    addKnobCell (panel, chipParamId (c, kNoisePeriod), "Nse Per", 240, 31, 56, accent);
	addKnobCell (panel, chipParamId (c, kVolume), "Volume", 296, 31, 56, accent);
	refreshChipPanel (c);
}

void ZorvaniEditor::buildVoiceStrip (int32 v)
{
	const CColor& accent = kChipColors[v / kVoicesPerChip];
	auto* strip = makePanel (synthPage, CRect (17 + 60 * v, 295, 75 + 60 * v, 546), accent);
	strip->addView (makeLabel (CRect (0, 5, 58, 19), voiceLabel (v).text, accent, 1, 12));
	addKnobCell (strip, voiceParamId (v, kVoiceNoteChannel), "Channel", 0, 27, 58, accent);
	addKnobCell (strip, voiceParamId (v, kTranspose), "Transp", 0, 99, 58, accent);
	addKnobCell (strip, voiceParamId (v, kDetune), "Detune", 0, 171, 58, accent);
}

void ZorvaniEditor::refreshChipPanel (int32 c)
{
	if (c < 0 || c >= kNumChips)
		return;
	auto& switches = chipSwitches[static_cast<size_t> (c)];
	auto isOn = [&switches] (int32 field) {
		UI::CTextButton* button = switches[static_cast<size_t> (field - 1)];
		return button && button->getValueNormalized () >= 0.5f;
	};
	bool envelopeUsed = isOn (kEnvToA) || isOn (kEnvToB) || isOn (kEnvToC);
	bool noiseUsed = isOn (kNoiseToA) || isOn (kNoiseToB) || isOn (kNoiseToC);
	for (int32 field : {kEnvHold, kEnvAlternate, kEnvAttack, kEnvContinue})
		setControlEnabled (switches[static_cast<size_t> (field - 1)], envelopeUsed, kChipDimmedAlpha);
	setControlEnabled (envPeriodKnobs[static_cast<size_t> (c)], envelopeUsed, kChipDimmedAlpha);
	setControlEnabled (noisePeriodKnobs[static_cast<size_t> (c)], noiseUsed, kChipDimmedAlpha);
}

//------------------------------------------------------------------------
// Gates page

void ZorvaniEditor::buildGatesPage ()
{
	gatesPage->addView (makeLabel (CRect (12, 7, 250, 30), "GATE OUTPUTS", kColorDimText, 0, 11));
	gatesPage->addView (makeLabel (CRect (376, 7, 740, 30),
	                               "Voice = an AY voice    Clock = MIDI clock/div    Note = one MIDI note",
	                               kColorDimText, 2, 10));
	for (int32 g = 0; g < kNumGates; ++g)
		buildGateStrip (g);
	buildDeviceSlotRow ();
}

void ZorvaniEditor::buildGateStrip (int32 g)
{
	const CColor& accent = kChipColors[g / kVoicesPerChip];
	auto* strip = makePanel (gatesPage, CRect (17 + 60 * g, 37, 75 + 60 * g, 527), accent);
	strip->addView (makeLabel (CRect (0, 5, 58, 19), voiceLabel (g).text, accent, 1, 12));

	ParamID modeId = gateParamId (g, kGateMode);
	auto* mode =
	    makeTextButton (CRect (4, 19, 54, 32), static_cast<int32> (modeId), "Voice", UI::CTextButton::kKickStyle);
	mode->setGradient (flatFace (kColorControl));
	mode->setGradientHighlighted (flatFace (accent));
	mode->setTextColor (accent);
	mode->setTextColorHighlighted (kColorDarkText);
	strip->addView (mode);
	controlsById[modeId] = mode;
	gateModeButtons[static_cast<size_t> (g)] = mode;

	for (int32 i = 0; i < kNumGateKnobs; ++i)
		gateKnobs[static_cast<size_t> (g)][static_cast<size_t> (i)] = addKnobCell (
		    strip, gateParamId (g, kGateKnobs[i].field), kGateKnobs[i].caption, 0, 50 + 72 * i, 58, accent);
	refreshGateStrip (static_cast<uint32> (g));
}

void ZorvaniEditor::refreshGateStrip (uint32 g)
{
	if (g >= static_cast<uint32> (kNumGates) || !gateModeButtons[g])
		return;
	int32 mode = gateModeOf (controller->getParamNormalized (gateParamId (static_cast<int32> (g), kGateMode)));
	static const char* const kModeTitles[3] = {"Voice", "Clock", "Note"};
	gateModeButtons[g]->setTitle (mode >= 0 && mode <= 2 ? kModeTitles[mode] : "Voice");
	gateModeButtons[g]->invalid ();
	auto& knobs = gateKnobs[g];
	setControlEnabled (knobs[0], mode == kGateModeVoice, kGateDimmedAlpha);
	setControlEnabled (knobs[1], mode == kGateModeClock, kGateDimmedAlpha);
	for (size_t i = 2; i < knobs.size (); ++i)
		setControlEnabled (knobs[i], mode == kGateModeNote, kGateDimmedAlpha);
}

//------------------------------------------------------------------------
// Device slots and SEND ALL status

void ZorvaniEditor::buildDeviceSlotRow ()
{
	gatesPage->addView (makeLabel (CRect (12, 541, 102, 563), "DEVICE SLOTS", kColorDimText, 0, 11));
	for (int32 i = 0; i < kNumSlots; ++i)
	{
		auto* button = makeTextButton (CRect (108 + 28 * i, 541, 134 + 28 * i, 561), kSlotButtonTagBase + i,
		                               std::to_string (i + 1), UI::CTextButton::kKickStyle);
		setFace (button, kColorControl, kColorDimText);
		gatesPage->addView (button);
		slotButtons[static_cast<size_t> (i)] = button;
	}
	struct Command
	{
		int left;
		ParamID id;
		const char* title;
	} commands[] = {{344, kLoadSlotId, "LOAD"}, {402, kSaveSlotId, "SAVE"}};
	for (const Command& command : commands)
	{
		auto* button = makeTextButton (CRect (command.left, 541, command.left + 54, 561),
		                               static_cast<int32> (command.id), command.title, UI::CTextButton::kKickStyle);
		setFace (button, kColorControl, kColorDimText);
		gatesPage->addView (button);
	}
	gatesPage->addView (
	    makeLabel (CRect (464, 541, 740, 563), "SAVE stores what this panel shows", kColorDimText, 2, 10));
	refreshSlotButtons ();
}

void ZorvaniEditor::refreshSlotButtons ()
{
	const int32 selected = slotIndexOfNormalized (controller->getParamNormalized (kSlotId));
	for (int32 i = 0; i < kNumSlots; ++i)
	{
		UI::CTextButton* button = slotButtons[static_cast<size_t> (i)];
		if (!button)
			continue;
		bool isSelected = i == selected;
		setFace (button, isSelected ? kColorAccent : kColorControl, isSelected ? kColorDarkText : kColorDimText);
	}
}

void ZorvaniEditor::refreshSendAllStatus ()
{
	if (!sendAllButton || !frame)
		return;
	ProblemList problems = validateConfiguration (deviceStateOfParameters (*controller));
	if (problems.empty ())
	{
		sendAllButton->setTitle ("SEND ALL");
		sendAllButton->setFrameColor (kColorBorder);
		sendAllButton->setTextColor (kColorText);
		sendAllButton->setTooltipText (kSendAllReadyTooltip);
	}
	else
	{
		std::string tooltip = kSendAllBlockedHeading;
		for (const std::string& problem : problems)
			tooltip += "\n  " + problem;
		sendAllButton->setTitle ("SEND ALL !");
		sendAllButton->setFrameColor (kColorAlert);
		sendAllButton->setTextColor (kColorAlert);
		sendAllButton->setTooltipText (tooltip);
	}
	sendAllButton->invalid ();
}

} // namespace Zorvani
