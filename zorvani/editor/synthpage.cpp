/*
 * Builds the synth page's views: a panel for each chip in a grid of two columns, a row of twelve
 * on/off buttons for the per-channel unison, and a strip for each voice. Each control is bound to
 * its parameter and carries that parameter's id as its tag. Each chip's switches and period knobs
 * are also kept in views, so that refreshChipPanel can later dim them by reading the routing
 * switches' values.
 */
#include "editor/synthpage.h"

#include "editor/editorlook.h"

#include <string>

namespace Zorvani {

using namespace EditorLook;
using UI::CRect;

namespace {

// The alpha that setControlEnabled is given for a chip control left unused by the routing.
constexpr float kChipDimmedAlpha = 0.4f;

// Routing switches first, then the envelope shape, each table in a grid of three columns.
constexpr FieldPlace kRoutingSwitches[6] = {{"Env>A", kEnvToA},   {"Env>B", kEnvToB},   {"Env>C", kEnvToC},
                                            {"Nse>A", kNoiseToA}, {"Nse>B", kNoiseToB}, {"Nse>C", kNoiseToC}};
// Shape switches are placed from a top of 77, below the routing switches' two rows (tops 31 and
// 51).
constexpr FieldPlace kShapeSwitches[4] = {
    {"Hold", kEnvHold}, {"Alt", kEnvAlternate}, {"Attack", kEnvAttack}, {"Cont", kEnvContinue}};

} // namespace

//------------------------------------------------------------------------
void SynthPage::build ()
{
	for (int32 c = 0; c < kNumChips; ++c)
		buildChipPanel (c);
	views.synthPage->addView (makeLabel (CRect (12, 265, 740, 288), "VOICES", kColorDimText, 0, 11));
	views.synthPage->addView (makeLabel (CRect (182, 265, 326, 288), "UNISON (per channel)", kColorDimText, 2, 10));
	// The buttons stand 34 apart. For the last one, i = 11, the button spans x 706..737, inside
	// the label row that ends at 740.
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

void SynthPage::buildChipPanel (int32 c)
{
	const CColor& accent = kChipColors[c];
	// Chip 3, for example, gives column 1 and row 1, so its panel spans x 380..740 and y 133..258.
	const int column = c % 2, row = c / 2;
	auto* panel =
	    makePanel (views.synthPage, CRect (12 + 368 * column, 133 * row, 372 + 368 * column, 125 + 133 * row), accent);
	panel->addView (makeLabel (CRect (0, 5, 360, 23), "CHIP " + std::to_string (c + 1), accent, 1, 12));

	auto addSwitches = [&] (const FieldPlace* places, int count, int top) {
		for (int i = 0; i < count; ++i)
		{
			// Three columns 56 apart and rows 20 apart. For i = 4: x = 64 and y = top + 20.
			int x = 8 + 56 * (i % 3), y = top + 20 * (i / 3);
			ParamID id = chipParamId (c, places[i].field);
			auto* button = makeTextButton (CRect (x, y, x + 53, y + 17), static_cast<int32> (id), places[i].caption,
			                               UI::CTextButton::kOnOffStyle);
			button->setGradient (flatFace (kColorControl));
			button->setGradientHighlighted (flatFace (accent));
			button->setTextColor (kColorDimText);
			button->setTextColorHighlighted (kColorDarkText);
			panel->addView (button);
			bindParameterControl (button, id);
			// The action passes the chip index, so the host knows which panel's switch changed.
			setAction (button, [editor = &host, c] (UI::CControl& sender) { editor->onChipSwitch (sender, c); });
			// Stored at field - 1, the same slot that refreshChipPanel's isOn reads; both places
			// must use one indexing.
			views.chipSwitches[static_cast<size_t> (c)][static_cast<size_t> (places[i].field - 1)] = button;
		}
	};
	addSwitches (kRoutingSwitches, 6, 31);
	addSwitches (kShapeSwitches, 4, 77);

	// The period knobs are kept so they can be dimmed. The volume knob is not kept and is never
	// dimmed.
	views.envPeriodKnobs[static_cast<size_t> (c)] =
	    addKnobCell (panel, chipParamId (c, kEnvPeriod), "Env Per", 184, 31, 56, accent);
	views.noisePeriodKnobs[static_cast<size_t> (c)] =
	    addKnobCell (panel, chipParamId (c, kNoisePeriod), "Nse Per", 240, 31, 56, accent);
	addKnobCell (panel, chipParamId (c, kVolume), "Volume", 296, 31, 56, accent);
	// Puts a new panel into the dimmed state its current switch values call for.
	refreshChipPanel (views, c);
}

void SynthPage::buildVoiceStrip (int32 v)
{
	// A voice takes the colour of its chip: the voice index is divided by kVoicesPerChip.
	const CColor& accent = kChipColors[v / kVoicesPerChip];
	auto* strip = makePanel (views.synthPage, CRect (17 + 60 * v, 295, 75 + 60 * v, 546), accent);
	strip->addView (makeLabel (CRect (0, 5, 58, 19), voiceLabel (v).text, accent, 1, 12));
	addKnobCell (strip, voiceParamId (v, kVoiceNoteChannel), "Channel", 0, 27, 58, accent);
	addKnobCell (strip, voiceParamId (v, kTranspose), "Transp", 0, 99, 58, accent);
	addKnobCell (strip, voiceParamId (v, kDetune), "Detune", 0, 171, 58, accent);
}

void refreshChipPanel (EditorViews& views, int32 c)
{
	// An out-of-range chip index changes nothing.
	if (c < 0 || c >= kNumChips)
		return;
	auto& switches = views.chipSwitches[static_cast<size_t> (c)];
	auto isOn = [&switches] (int32 field) {
		UI::CTextButton* button = switches[static_cast<size_t> (field - 1)];
		// A switch not yet built counts as off. A built switch is on at a normalized value of 0.5
		// or more.
		return button && button->getValueNormalized () >= 0.5f;
	};
	bool envelopeUsed = isOn (kEnvToA) || isOn (kEnvToB) || isOn (kEnvToC);
	bool noiseUsed = isOn (kNoiseToA) || isOn (kNoiseToB) || isOn (kNoiseToC);
	for (int32 field : {kEnvHold, kEnvAlternate, kEnvAttack, kEnvContinue})
		setControlEnabled (switches[static_cast<size_t> (field - 1)], envelopeUsed, kChipDimmedAlpha);
	setControlEnabled (views.envPeriodKnobs[static_cast<size_t> (c)], envelopeUsed, kChipDimmedAlpha);
	setControlEnabled (views.noisePeriodKnobs[static_cast<size_t> (c)], noiseUsed, kChipDimmedAlpha);
}

} // namespace Zorvani
