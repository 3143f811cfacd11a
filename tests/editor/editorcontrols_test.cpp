// What the editor's controls show: the envelope, noise and gate controls enabled and dimmed by
// their routing and mode, the SEND ALL status, the status line and the question before a slot
// is overwritten, both pages drawn off screen, and a closed editor that follows nothing more.
#include "editorfixture.h"

#include "hosting/componenthandler.h"

#include "device/devicestate.h"
#include "device/paramids.h"

#include "ui/offscreen.h"
#include "ui/textedit.h"

#include "public.sdk/source/common/memorystream.h"

#include "support/viewclicks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace Zorvani {
namespace {

using namespace EditorFixture;

// The exact tooltip the SEND ALL button carries while it is ready; the status test compares it
// character for character after each parameter change.
const char* const kReadyTooltip = "Send the channel map and every control value to your Zorvani";

//------------------------------------------------------------------------
// Enabling and dimming

struct Enabling
{
	// Parameter whose control is looked up in the editor.
	ParamID id;
	// Expected value of getMouseEnabled for that control.
	bool enabled;
	// Expected alpha: 1.0 when enabled, 0.4 for dimmed chip controls and 0.35 for dimmed gate
	// knobs in these tests.
	float alpha;
};

// Checks each expected control in turn; a missing control fails through ASSERT_NE, which returns
// from this helper only, so the remaining entries go unchecked but the calling test continues. The
// label in when tells the calling step apart in failure messages.
void expectEnabling (ZorvaniEditor& editor, const std::vector<Enabling>& expected, const std::string& when)
{
	for (const Enabling& e : expected)
	{
		UI::CControl* control = editor.getControl (e.id);
		ASSERT_NE (control, nullptr) << e.id;
		EXPECT_EQ (control->getMouseEnabled (), e.enabled) << when << ": control " << e.id;
		EXPECT_FLOAT_EQ (control->getAlphaValue (), e.alpha) << when << ": control " << e.id;
	}
}

// Builds expectations for the five envelope fields of one chip; for example chip 0 with enabled
// false gives five entries, each with mouse disabled and alpha 0.4.
std::vector<Enabling> envelopeControls (int32 chip, bool enabled)
{
	std::vector<Enabling> result;
	for (int32 field : {kEnvHold, kEnvAlternate, kEnvAttack, kEnvContinue, kEnvPeriod})
		result.push_back ({chipParamId (chip, field), enabled, enabled ? 1.0f : 0.4f});
	return result;
}

// Each chip's envelope controls and noise period start dimmed, while its volume is always enabled;
// a routing switch enables only the controls of its own chip.
TEST (Editor, RoutingSwitchesEnableTheEnvelopeAndNoiseControlsOfTheirChip)
{
	DirectController<> direct;
	auto editor = openEditor (direct.controller);
	// All four chips start with envelope and noise dimmed.
	for (int32 c = 0; c < 4; ++c)
	{
		expectEnabling (*editor, envelopeControls (c, false), "defaults");
		expectEnabling (*editor, {{chipParamId (c, kNoisePeriod), false, 0.4f}, {chipParamId (c, kVolume), true, 1.f}},
		                "defaults");
	}
	// Through the controller, as from host automation.
	direct.controller->setParamNormalized (chipParamId (0, kEnvToB), 1.0);
	// Env>B enables chip 1's envelope but not its noise period, and leaves chip 2 untouched.
	expectEnabling (*editor, envelopeControls (0, true), "chip 1 Env>B on");
	expectEnabling (*editor, {{chipParamId (0, kNoisePeriod), false, 0.4f}}, "chip 1 Env>B on");
	expectEnabling (*editor, envelopeControls (1, false), "chip 1 Env>B on");

	// Nse>A on chip 2 enables that chip's noise period only; its envelope stays dimmed.
	direct.controller->setParamNormalized (chipParamId (1, kNoiseToA), 1.0);
	expectEnabling (*editor, {{chipParamId (1, kNoisePeriod), true, 1.f}}, "chip 2 Nse>A on");
	expectEnabling (*editor, envelopeControls (1, false), "chip 2 Nse>A on");

	direct.controller->setParamNormalized (chipParamId (0, kEnvToB), 0.0);
	// Switching the routing off dims the envelope again, so enabling follows the current value and
	// does not latch.
	expectEnabling (*editor, envelopeControls (0, false), "chip 1 Env>B off again");
}

TEST (Editor, GateModeDecidesTitleAndWhichKnobsApply)
{
	// Order matches the enabled columns of each Case below; index 1 is Clk Div and index 0 is AY
	// Vc.
	const int32 fields[6] = {kGateAyVoice, kGateClockDiv, kGateNoteChannel, kGateNote, kGateLength, kGateMinVelocity};
	struct Case
	{
		// Normalized mode value; 0.0, 0.5 and 1.0 pick Voice, Clock and Note.
		ParamValue mode;
		const char* title;
		bool enabled[6];
	} cases[] = {
	    {0.0, "Voice", {true, false, false, false, false, false}},
	    {0.5, "Clock", {false, true, false, false, false, false}},
	    {1.0, "Note", {false, false, true, true, true, true}},
	};
	// Checks one gate strip: the mode button's title and the enabling of all six knobs. A failed
	// ASSERT_NE returns from this lambda only.
	auto expectStrip = [&] (ZorvaniEditor& editor, int32 g, const Case& c, const std::string& when) {
		auto* button = dynamic_cast<UI::CTextButton*> (editor.getControl (gateParamId (g, kGateMode)));
		ASSERT_NE (button, nullptr);
		EXPECT_EQ (button->getTitle (), c.title) << when << ", gate " << g;
		std::vector<Enabling> expected;
		for (int i = 0; i < 6; ++i)
			expected.push_back ({gateParamId (g, fields[i]), c.enabled[i], c.enabled[i] ? 1.f : 0.35f});
		expectEnabling (editor, expected, when + ", gate " + std::to_string (g));
	};

	DirectController<> direct;
	auto editor = openEditor (direct.controller);
	for (const Case& c : cases)
	{
		// Only gate 4 is changed, and gate 5 must keep the Voice defaults, so a mode change must
		// not spill into the neighbouring strip.
		direct.controller->setParamNormalized (gateParamId (4, kGateMode), c.mode);
		expectStrip (*editor, 4, c, "notified");
		expectStrip (*editor, 5, cases[0], "its neighbour");
	}

	// A restored state sets every strip at once, and the page and zoom it carries.
	DeviceState state;
	// g % 3 cycles through the three cases; gate 7 gives 7 % 3 = 1, so it is restored in Clock
	// mode.
	for (int32 g = 0; g < 12; ++g)
		state.setNormalized (gateParamId (g, kGateMode), cases[g % 3].mode);
	state.editorPage = 1;
	state.editorZoom = 1.25;
	MemoryStream stream;
	ASSERT_TRUE (state.writeTo (&stream));
	// Rewinds the stream after writing so that setComponentState reads the state from its start.
	stream.seek (0, IBStream::kIBSeekSet, nullptr);
	ASSERT_EQ (direct.controller->setComponentState (&stream), kResultOk);
	for (int32 g = 0; g < 12; ++g)
		expectStrip (*editor, g, cases[g % 3], "restored");
	EXPECT_EQ (editor->getPage (), 1);
	// The restored zoom reaches both the editor and its frame and resizes the view; the test
	// expects 940 by 791 and the zoom menu index 3 for a zoom of 1.25.
	EXPECT_EQ (editor->getZoom (), 1.25);
	EXPECT_EQ (editor->getFrame ()->getZoom (), 1.25);
	EXPECT_EQ (sizeOf (*editor).getWidth (), 940);
	EXPECT_EQ (sizeOf (*editor).getHeight (), 791);
	EXPECT_EQ (editor->getZoomMenu ()->getCurrentIndex (), 3) << "the menu follows the zoom";
}

//------------------------------------------------------------------------
// SEND ALL status

/** Counts how often the whole parameter list is read, which a status refresh does. */
class CountingController : public ZorvaniController
{
public:
	// Counts each call and then delegates, so the results are unchanged; the test uses the count
	// to see whether a status refresh happened.
	tresult PLUGIN_API getParameterInfo (int32 index, ParameterInfo& info) override
	{
		++infoReads;
		return ZorvaniController::getParameterInfo (index, info);
	}
	// Running total of getParameterInfo calls; tests read differences between two moments.
	int infoReads = 0;
};

TEST (Editor, SendAllStatusIsRecomputedForVoiceNoteChannelsOnly)
{
	DirectController<CountingController> direct;
	auto editor = openEditor (direct.controller);
	UI::CTextButton* sendAll = editor->getSendAllButton ();
	ASSERT_NE (sendAll, nullptr);
	// A refresh reads each parameter once, so an edit that refreshes the status raises the count
	// by exactly this number.
	const int parameterCount = direct.controller->getParameterCount ();
	struct Case
	{
		const char* what;
		ParamID id;
		bool refreshes;
	} cases[] = {
	    {"voice 1A note channel", voiceParamId (0, kVoiceNoteChannel), true},
	    {"voice 4C note channel", voiceParamId (11, kVoiceNoteChannel), true},
	    {"gate 1A note channel", gateParamId (0, kGateNoteChannel), false},
	    {"voice 1A transpose", voiceParamId (0, kTranspose), false},
	    {"chip 1 volume", chipParamId (0, kVolume), false},
	};
	for (const Case& c : cases)
	{
		// Taken before each edit so that each case is measured on its own.
		const int before = direct.controller->infoReads;
		direct.controller->setParamNormalized (c.id, 0.75);
		// Only voice note channels trigger a refresh; a gate's note channel, a transpose or a
		// volume must cost no parameter reads.
		EXPECT_EQ (direct.controller->infoReads - before, c.refreshes ? parameterCount : 0) << c.what;
		// The voice note channels are kept inside 1..12, so the status stays ready.
		EXPECT_EQ (sendAll->getTitle (), "SEND ALL") << c.what;
		EXPECT_EQ (sendAll->getFrameColor (), kBorder) << c.what;
		EXPECT_EQ (sendAll->getTextColor (), kText) << c.what;
		EXPECT_EQ (sendAll->getTooltipText (), kReadyTooltip) << c.what;
	}
	EXPECT_TRUE (sendAll->getMouseEnabled ());
}

//------------------------------------------------------------------------
// A closed editor

TEST (Editor, ClosedEditorIgnoresNotificationsAndIsNoLongerAnObserver)
{
	DirectController<> direct;
	auto editor = openEditor (direct.controller);
	// After close the frame is gone and control lookups return null.
	editor->close ();
	EXPECT_EQ (editor->getFrame (), nullptr);
	EXPECT_EQ (editor->getControl (chipParamId (0, kVolume)), nullptr);

	const ViewRect before = sizeOf (*editor);
	// Sets the page and zoom that a restore would otherwise apply, as the restored-state test
	// shows; the closed editor must ignore them.
	direct.controller->editorPage = 1;
	direct.controller->editorZoom = 2.0;
	editor->componentStateRestored ();
	editor->parameterChanged (gateParamId (0, kGateMode), 1.0);
	// Page, zoom and size stay as they were before the notifications.
	EXPECT_EQ (editor->getPage (), 0);
	EXPECT_EQ (editor->getZoom (), 1.0);
	EXPECT_EQ (sizeOf (*editor).getWidth (), before.getWidth ());
	EXPECT_EQ (sizeOf (*editor).getHeight (), before.getHeight ());

	// Gone entirely: a controller that still held it would call freed memory here.
	editor = nullptr;
	// With the editor released, the parameter change and the state restore below must still
	// succeed.
	EXPECT_EQ (direct.controller->setParamNormalized (voiceParamId (0, kVoiceNoteChannel), 0.5), kResultOk);
	DeviceState state;
	MemoryStream stream;
	ASSERT_TRUE (state.writeTo (&stream));
	stream.seek (0, IBStream::kIBSeekSet, nullptr);
	// Restores a default DeviceState, which takes the restore notification path with no editor
	// attached.
	EXPECT_EQ (direct.controller->setComponentState (&stream), kResultOk);
}

//------------------------------------------------------------------------
// Both pages drawn off screen

TEST (Editor, PagesDrawTheirColoursAndDimming)
{
	DirectController<> direct;
	// Set before the editor opens, so the drawing must come from the controller's state at open;
	// 3/7 selects slot 4.
	direct.controller->setParamNormalized (chipParamId (0, kEnvToA), 1.0);
	direct.controller->setParamNormalized (gateParamId (1, kGateMode), 0.5);
	direct.controller->setParamNormalized (kSlotId, 3.0 / 7.0);
	auto editor = openEditor (direct.controller);
	UI::CFrame& frame = *editor->getFrame ();

	// The PNGs in the test temp folder are written for inspection; only the fact that writing
	// succeeded is checked.
	UI::OffscreenImage synth = UI::renderFrameToImage (frame);
	EXPECT_TRUE (UI::writeImageToPng (synth, ::testing::TempDir () + "zorvani_editor_synth_page.png"));
	// The same frame is rendered again after switching to the gates page.
	editor->setPage (1);
	UI::OffscreenImage gates = UI::renderFrameToImage (frame);
	EXPECT_TRUE (UI::writeImageToPng (gates, ::testing::TempDir () + "zorvani_editor_gates_page.png"));

	// Allows one step per colour channel and ignores alpha, to absorb rounding in drawing.
	auto near = [] (const CColor& a, const CColor& b) {
		return std::abs (a.red - b.red) <= 1 && std::abs (a.green - b.green) <= 1 && std::abs (a.blue - b.blue) <= 1;
	};
	// Linear mix rounded to a byte; over 200, under 100 at alpha 0.4 gives 100 + 0.4 × 100 = 140.
	auto blend = [] (const CColor& over, const CColor& under, double alpha) {
		auto mix = [alpha] (int a, int b) { return static_cast<uint8_t> (std::lround (b + alpha * (a - b))); };
		return CColor (mix (over.red, under.red), mix (over.green, under.green), mix (over.blue, under.blue));
	};
	// Accent bars: strip i takes the colour of chip i / 3, on both pages.
	for (int i = 0; i < 12; ++i)
	{
		// Strips lie 60 pixels apart; strip 5 is sampled at x = 346 and takes chip colour 5 / 3 =
		// 1.
		EXPECT_EQ (synth.getPixel (46 + 60 * i, 354), kChipColors[i / 3]) << "voice strip " << i;
		EXPECT_EQ (gates.getPixel (46 + 60 * i, 96), kChipColors[i / 3]) << "gate strip " << i;
	}
	struct Probe
	{
		const char* what;
		// Holds a reference to one of the two images rendered above, which outlive the probes.
		const UI::OffscreenImage& image;
		int x, y;
		CColor color;
	} probes[] = {
	    {"background", synth, 4, 4, kBackground},
	    {"chip 1 Hold face, envelope routed", synth, 24, 139, kControl},
	    {"chip 2 Hold face, dimmed", synth, 392, 139, blend (kControl, kPanel, 0.4)},
	    {"chip 1 Env>A face, on", synth, 24, 93, kChipColors[0]},
	    {"chip 4 accent bar", synth, 560, 192, kChipColors[3]},
	    {"gates tab face, selected", gates, 246, 16, kAccent},
	    {"slot 4 face, selected", gates, 196, 603, kAccent},
	    {"slot 1 face", gates, 112, 603, kControl},
	    {"the synth page is hidden", gates, 76, 179, kBackground},
	};
	// Unlike the accent bars, which must match exactly, probes allow a difference of one per
	// channel.
	for (const Probe& p : probes)
		EXPECT_PRED2 (near, p.image.getPixel (p.x, p.y), p.color) << p.what;

	// Gate 1B in Clock mode: the knob track (shadow colour) shows in full only on Clk Div; the
	// others are drawn at alpha 0.35. Gate 1A in Voice mode: only AY Vc.
	auto trackPixels = [&] (int gate, int knob) {
		// A 42 × 42 square per knob, 60 pixels per strip across and 72 per knob down; counts
		// pixels exactly equal to kControl.
		int left = 17 + 60 * gate + 8, top = kHeaderHeight + 37 + 50 + 72 * knob, count = 0;
		for (int y = top; y < top + 42; ++y)
			for (int x = left; x < left + 42; ++x)
				count += gates.getPixel (x, y) == kControl ? 1 : 0;
		return count;
	};
	for (int knob = 0; knob < 6; ++knob)
	{
		// Gate 1B was set to Clock before opening, so only knob 1 (Clk Div) shows; gate 1A keeps
		// Voice, so only knob 0 does.
		EXPECT_EQ (trackPixels (1, knob) > 0, knob == 1) << "gate 1B knob " << knob;
		EXPECT_EQ (trackPixels (0, knob) > 0, knob == 0) << "gate 1A knob " << knob;
	}
}

//------------------------------------------------------------------------
// The status line and the question before a slot is overwritten

using ViewClicks::press;
using ViewClicks::controlTagged;

TEST (EditorStatus, StatusLineConfirmsWhatWasSentWithTheTime)
{
	DirectController<> direct;
	auto editor = openEditor (direct.controller);
	UI::CFrame* frame = editor->getFrame ();
	// No status text before the first action.
	EXPECT_EQ (editor->getStatusText (), "");
	// Two-digit hours, minutes and seconds followed by two spaces, as the prefix of every status
	// line.
	const std::string time = "[0-2][0-9]:[0-5][0-9]:[0-6][0-9]  ";

	struct Step
	{
		// Label used by SCOPED_TRACE in failure messages.
		const char* what;
		int32 tag;
		// Expected status after the press; while a question is pending, the previous status stays.
		std::string status;
		// The pending overwrite question; empty means none is pending.
		std::string question;
	} steps[] = {
	    {"SEND ALL", kSendConfigId, "Sent the whole configuration to the device", ""},
	    {"slot 3", kSlotButtonTagBase + 2, "Sent the whole configuration to the device", ""},
	    {"LOAD", kLoadSlotId, "Asked the device to load slot 3", ""},
	    {"SAVE", kSaveSlotId, "Asked the device to load slot 3", "Overwrite slot 3 of the device?"},
	    {"NO", kKeepSlotTag, "Slot 3 of the device left as it was", ""},
	    {"SAVE", kSaveSlotId, "Slot 3 of the device left as it was", "Overwrite slot 3 of the device?"},
	    {"YES", kOverwriteSlotTag, "Saved this panel into slot 3 of the device", ""},
	};
	for (const Step& step : steps)
	{
		SCOPED_TRACE (step.what);
		// Each press goes to the control carrying the step's tag, and the steps run in order, so
		// each one depends on the one before it.
		press (controlTagged (frame, step.tag));
		// regex_match must cover the whole text: the time prefix followed by the message.
		EXPECT_TRUE (std::regex_match (editor->getStatusText (), std::regex (time + step.status)))
		    << editor->getStatusText ();
		EXPECT_EQ (editor->getSaveQuestion (), step.question);
	}
}

TEST (EditorStatus, StatusLineConfirmsPresetsSavedAndApplied)
{
	// Points user presets at a temp folder through the environment, so saving writes only there.
	const std::string userFolder = ::testing::TempDir () + "zorvani-status-user-presets";
	::setenv ("ZORVANI_USER_PRESETS", userFolder.c_str (), 1);
	DirectController<> direct;
	auto editor = openEditor (direct.controller);
	PresetBar* bar = editor->getPresetBar ();
	ASSERT_NE (bar, nullptr);
	const std::string time = "[0-2][0-9]:[0-5][0-9]:[0-6][0-9]  ";
	ASSERT_TRUE (bar->save ("Status Check"));
	EXPECT_TRUE (std::regex_match (editor->getStatusText (), std::regex (time + "Saved the preset \"Status Check\"")))
	    << editor->getStatusText ();
	// Steps to the next preset; any name is accepted in the status.
	ASSERT_TRUE (bar->step (1));
	EXPECT_TRUE (std::regex_match (editor->getStatusText (), std::regex (time + "Applied the preset \".+\"")))
	    << editor->getStatusText ();
	editor->close ();
	// Removes the saved preset file first, then the folder, which must be empty by then.
	std::remove ((userFolder + "/Status Check.vstpreset").c_str ());
	std::remove (userFolder.c_str ());
}

/** Types text into the value field of id, as keys while the field has the focus, and Enter. */
void typeIntoValueField (ZorvaniEditor& editor, ParamID id, const std::string& text)
{
	// A missing field fails through ASSERT_NE, which returns from this helper only.
	UI::CTextEdit* field = editor.getValueEdit (id);
	ASSERT_NE (field, nullptr);
	editor.getFrame ()->setFocusView (field);
	// Selecting everything first makes the typed keys replace the current text.
	field->selectAll ();
	for (char c : text)
	{
		UI::VstKeyCode key;
		key.character = static_cast<char32_t> (c);
		field->onKeyDown (key);
	}
	UI::VstKeyCode enter;
	enter.virt = UI::kVirtualKeyReturn;
	// Enter commits the text, which triggers parsing and any edit.
	field->onKeyDown (enter);
}

// A typed text that is no value sends nothing and says so; a number that lands on another value
// (a whole step, the end of the range) says where it landed.
TEST (EditorStatus, TypedValuesSayWhenRefusedOrMoved)
{
	DirectController<> direct;
	// Records the edits the controller performs, so each case can count them.
	Host::RecordingComponentHandler handler;
	direct.controller->setComponentHandler (&handler);
	auto editor = openEditor (direct.controller);
	const ParamID volume = chipParamId (0, kVolume), noise = chipParamId (0, kNoisePeriod);
	const struct
	{
		ParamID id;
		const char* typed;
		// Number of performed edits expected for the parameter: 0 when refused, 1 otherwise.
		size_t edits;
		const char* status;
	} cases[] = {
	    {volume, "loud", 0, "\"loud\" is no value of Chip 1 Volume \\(0.* to 100.*\\): nothing was sent"},
	    {volume, "150", 1, "Chip 1 Volume: 150 was set to 100.*, a value it takes"},
	    {noise, "20.6", 1, "Chip 1 Noise Period: 20.6 was set to 20, a value it takes"},
	    {noise, "12", 1, nullptr}, // landed where typed: the status line is left as it was
	};
	const std::string time = "[0-2][0-9]:[0-5][0-9]:[0-6][0-9]  ";
	for (const auto& c : cases)
	{
		SCOPED_TRACE (c.typed);
		// Cleared per case so that the counts do not accumulate across cases.
		handler.clear ();
		// Needed for the last case, where the status must stay unchanged.
		const std::string before = editor->getStatusText ();
		typeIntoValueField (*editor, c.id, c.typed);
		EXPECT_EQ (handler.performedValues (c.id).size (), c.edits);
		if (!c.status)
			EXPECT_EQ (editor->getStatusText (), before);
		else
			EXPECT_TRUE (std::regex_match (editor->getStatusText (), std::regex (time + c.status)))
			    << editor->getStatusText ();
	}
	editor->close ();
	// The handler is destroyed before direct at the end of scope, so it is detached first and the
	// controller no longer points at it.
	direct.controller->setComponentHandler (nullptr);
}

} // namespace
} // namespace Zorvani
