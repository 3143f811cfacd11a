// The editor's keyboard: the key combinations of the whole editor, the zoom and undo keys, Tab
// through the controls and the keys of a focused knob, switch or button; and its tooltips.
#include "editorfixture.h"

#include "device/paramids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Zorvani {
namespace {

using namespace EditorFixture;

// Builds a key event as the frame receives it: a virtual key for keys without a character, a
// bitmask of modifiers and the character produced. With the defaults it is a bare key with no
// modifier and no character.
UI::VstKeyCode keyOf (UI::VirtualKey virt, int32_t modifier = 0, char32_t character = 0)
{
	UI::VstKeyCode key;
	key.virt = virt;
	key.modifier = modifier;
	key.character = character;
	return key;
}

// A character key with Control held and any further modifier bits ORed in. The virtual key stays
// kVirtualKeyNone, so whatever reads the event must decide from the character and the modifiers
// alone.
UI::VstKeyCode ctrl (char32_t character, int32_t more = 0)
{
	return keyOf (UI::kVirtualKeyNone, UI::kModifierControl | more, character);
}

// Sends the key to the editor's frame and returns the frame's verdict. The tests read 1 as handled
// and -1 as left for the host to use.
int32_t press (ZorvaniEditor& editor, UI::VstKeyCode key) { return editor.getFrame ()->onKeyDown (key); }

// Returns the parameter's current value as the controller formats it for display. The text is
// narrowed from UTF-16 by casting each code unit to char and stops at the first zero unit, which
// is enough for the ASCII digits and units compared here.
std::string valueText (EditController& controller, ParamID id)
{
	String128 text {};
	controller.getParamStringByValue (id, controller.getParamNormalized (id), text);
	std::string result;
	for (const char16* c = text; *c; ++c)
		result += static_cast<char> (*c);
	return result;
}

// The mapping from key to command is checked without an editor or controller: each row goes
// straight through keyCommandOf, and a mismatch names its row through c.what.
TEST (EditorKeys, KeyCombinationsOfTheWholeEditor)
{
#if SMTG_OS_WINDOWS
	// On Windows Ctrl+Y is expected to mean redo; on other systems it must map to nothing, so the
	// same table serves both.
	const KeyCommand ctrlY = KeyCommand::kRedo;
#else
	const KeyCommand ctrlY = KeyCommand::kNone;
#endif
	struct Case
	{
		const char* what;
		UI::VstKeyCode key;
		KeyCommand expected;
	} cases[] = {
	    {"Ctrl+Z", ctrl (U'z'), KeyCommand::kUndo},
	    {"Ctrl+Shift+Z as X11 reports it", ctrl (U'Z', UI::kModifierShift), KeyCommand::kRedo},
	    {"Ctrl+Shift+Z in lower case", ctrl (U'z', UI::kModifierShift), KeyCommand::kRedo},
	    {"Ctrl+Y", ctrl (U'y'), ctrlY},
	    {"Ctrl+plus", ctrl (U'+', UI::kModifierShift), KeyCommand::kZoomIn},
	    {"Ctrl and the plus key unshifted", ctrl (U'='), KeyCommand::kZoomIn},
	    {"Ctrl+minus", ctrl (U'-'), KeyCommand::kZoomOut},
	    {"Ctrl+0", ctrl (U'0'), KeyCommand::kZoomReset},
	    {"Z alone", keyOf (UI::kVirtualKeyNone, 0, U'z'), KeyCommand::kNone},
	    {"plus alone", keyOf (UI::kVirtualKeyNone, 0, U'+'), KeyCommand::kNone},
	    {"AltGr (Ctrl+Alt) with Z", ctrl (U'z', UI::kModifierAlternate), KeyCommand::kNone},
	    {"Ctrl+Up", keyOf (UI::kVirtualKeyUp, UI::kModifierControl), KeyCommand::kNone},
	    {"Ctrl+S", ctrl (U's'), KeyCommand::kNone},
	};
	for (const Case& c : cases)
		EXPECT_EQ (keyCommandOf (c.key), c.expected) << c.what;
}

// The steps run in order on one editor, so each row depends on the one before. At zoom 1.0 the
// view is 752 by 616, and each menu entry scales both sides: 1.25 gives 940 by 770 and 0.75 gives
// 564 by 462. At 2.0, at 0.5, and for Ctrl+0 at 1.0 the key changes nothing and returns -1.
TEST (EditorKeys, CtrlPlusAndMinusStepTheZoomAsTheMenuDoes)
{
	DirectController<> direct;
	auto editor = openEditor (direct.controller);
	struct Step
	{
		UI::VstKeyCode key;
		double zoom;
		int32 width, height;
		int32 handled;
	} steps[] = {
	    {ctrl (U'+', UI::kModifierShift), 1.25, 940, 770, 1},
	    {ctrl (U'='), 1.5, 1128, 924, 1},
	    {ctrl (U'+'), 1.75, 1316, 1078, 1},
	    {ctrl (U'+'), 2.0, 1504, 1232, 1},
	    {ctrl (U'+'), 2.0, 1504, 1232, -1}, // the host may use what the editor cannot
	    {ctrl (U'0'), 1.0, 752, 616, 1},
	    {ctrl (U'-'), 0.75, 564, 462, 1},
	    {ctrl (U'-'), 0.5, 376, 308, 1},
	    {ctrl (U'-'), 0.5, 376, 308, -1},
	    {ctrl (U'0'), 1.0, 752, 616, 1},
	    {ctrl (U'0'), 1.0, 752, 616, -1},
	};
	for (const Step& step : steps)
	{
		// The trace tags each failure with the zoom the step expected.
		SCOPED_TRACE (step.zoom);
		EXPECT_EQ (press (*editor, step.key), step.handled);
		EXPECT_EQ (editor->getZoom (), step.zoom);
		// The controller's editorZoom is expected to track the editor's zoom, so the zoom outlives
		// the editor.
		EXPECT_EQ (direct.controller->editorZoom, step.zoom);
		// The menu's selected index is mapped back through kZoomFactors and must give the same
		// factor as the keys set.
		EXPECT_EQ (kZoomFactors[editor->getZoomMenu ()->getCurrentIndex ()], step.zoom) << "the menu follows";
		EXPECT_EQ (sizeOf (*editor).getWidth (), step.width);
		EXPECT_EQ (sizeOf (*editor).getHeight (), step.height);
	}
	EXPECT_EQ (editor->getZoomMenu ()->getTooltipText (), "Zoom: 100%");
	editor->close ();
}

// 1.1 is not a menu entry: Ctrl+plus must go to the next entry above it (1.25) and Ctrl+minus to
// the next below (1.0).
TEST (EditorKeys, AZoomBetweenTheEntriesStepsToTheNearestEntry)
{
	DirectController<> direct;
	direct.controller->editorZoom = 1.1;
	auto editor = openEditor (direct.controller);
	press (*editor, ctrl (U'+'));
	EXPECT_EQ (editor->getZoom (), 1.25);
	editor->close ();
	// The first press stored 1.25 in the controller, so 1.1 is set again before a fresh editor is
	// opened.
	direct.controller->editorZoom = 1.1;
	editor = openEditor (direct.controller);
	press (*editor, ctrl (U'-'));
	EXPECT_EQ (editor->getZoom (), 1.0);
	editor->close ();
}

TEST (EditorKeys, UndoAndRedoKeysTakeBackAGestureAndAreLeftToTheHostWithoutHistory)
{
	DirectController<> direct;
	auto editor = openEditor (direct.controller);
	// With an empty history both undo keys return -1, so the host may use them.
	EXPECT_EQ (press (*editor, ctrl (U'z')), -1);
	EXPECT_EQ (press (*editor, ctrl (U'Z', UI::kModifierShift)), -1);

	// One gesture on chip 1's volume: Ctrl+Z takes it back, Ctrl+Shift+Z does it again.
	const ParamID volume = chipParamId (0, kVolume);
	const ParamValue before = direct.controller->getParamNormalized (volume);
	// A whole begin, perform and end gesture is made. The controller's own value is set as well,
	// so that undo has 0.25 to take back to `before`.
	direct.controller->beginEdit (volume);
	direct.controller->setParamNormalized (volume, 0.25);
	direct.controller->performEdit (volume, 0.25);
	direct.controller->endEdit (volume);
	EXPECT_EQ (press (*editor, ctrl (U'z')), 1);
	EXPECT_EQ (direct.controller->getParamNormalized (volume), before);
	EXPECT_EQ (press (*editor, ctrl (U'Z', UI::kModifierShift)), 1);
	EXPECT_EQ (direct.controller->getParamNormalized (volume), 0.25);
	EXPECT_EQ (press (*editor, ctrl (U'Z', UI::kModifierShift)), -1) << "nothing more to do again";
	editor->close ();
}

// The Tab order comes from the frame's focus chain, read here at the start and again for each
// page.
TEST (EditorKeys, TabVisitsTheHeaderThenEveryControlOfTheShownPage)
{
	DirectController<> direct;
	// Envelope and noise routed on chip 1, so that all of its knobs take input.
	direct.controller->setParamNormalized (chipParamId (0, kEnvToA), 1.0);
	direct.controller->setParamNormalized (chipParamId (0, kNoiseToA), 1.0);
	auto editor = openEditor (direct.controller);
	auto chain = editor->getFrame ()->getFocusChain ();
	// This guards the fixed indices read below, which reach position 24 and beyond.
	ASSERT_GT (chain.size (), 24u);
	// Views that are not text buttons come back as "?", so a wrong entry shows in the failure
	// instead of crashing.
	auto titleOf = [] (UI::CView* view) {
		auto* button = dynamic_cast<UI::CTextButton*> (view);
		return button ? button->getTitle () : std::string ("?");
	};
	EXPECT_EQ (titleOf (chain[0]), "SYNTH");
	EXPECT_EQ (titleOf (chain[1]), "GATES");
	// Positions 2 to 6 are not checked here. Position 7 is SEND ALL and position 8 is the zoom
	// menu.
	EXPECT_EQ (chain[7], editor->getSendAllButton ());
	EXPECT_EQ (chain[8], editor->getZoomMenu ());
	// The header's second row (UNDO and REDO are dimmed with nothing to do, so passed by), then
	// chip 1's first row.
	const std::vector<std::string> rows {"A",      "A>B",   "B>A",   "RANDOMIZE", "1",    "2",  "3",
	                                     "4",      "WIRING", "Env>A", "Env>B",     "Env>C"};
	std::vector<std::string> titles;
	// The expected row titles start at position 9, right after the zoom menu.
	for (size_t i = 9; i < 9 + rows.size (); ++i)
		titles.push_back (titleOf (chain[i]));
	EXPECT_EQ (titles, rows);
	// After the buttons of chip 1's first row come its knobs: envelope period, then noise period.
	EXPECT_EQ (chain[9 + rows.size ()], editor->getControl (chipParamId (0, kEnvPeriod)));
	EXPECT_EQ (chain[10 + rows.size ()], editor->getControl (chipParamId (0, kNoisePeriod)));
	// The chain ends at the last voice's detune knob.
	EXPECT_EQ (chain.back (), editor->getControl (voiceParamId (kNumVoices - 1, kDetune)));

	// Every control of the page that takes the mouse is reached, and nothing of the hidden page.
	for (int32 page : {0, 1})
	{
		// The chain depends on which page is visible, so it is read again after each page change.
		editor->setPage (page);
		chain = editor->getFrame ()->getFocusChain ();
		// Every identifier below 3000 is tried. getControl is taken to return null where an
		// identifier has no control, and those are skipped.
		for (auto id = ParamID {0}; id < 3000; ++id)
		{
			UI::CControl* control = editor->getControl (id);
			// Controls that do not take the mouse are neither required in the chain nor required
			// to be absent from it.
			if (!control || !control->getMouseEnabled ())
				continue;
			// This climbs to the frame's direct child: a page, or a header control itself. That
			// view's visibility decides whether the control must be reached.
			UI::CView* top = control;
			while (top->getParentView () != editor->getFrame ())
				top = top->getParentView ();
			const bool onShownPage = top->isVisible ();
			// Each reachable control must appear exactly once, and no control of the hidden page
			// may appear at all.
			EXPECT_EQ (std::count (chain.begin (), chain.end (), control), onShownPage ? 1 : 0) << "parameter " << id;
			if (UI::CTextEdit* field = editor->getValueEdit (id))
			{
				EXPECT_EQ (std::count (chain.begin (), chain.end (), field), 0)
				    << "Tab stops at the knob, not its field";
			}
		}
	}
	editor->close ();
}

// One knob key case. An empty expectedText means the result is checked relative to the value shown
// before the key.
struct KnobKeyCase
{
	const char* what;
	ParamID id;
	double start;
	UI::VstKeyCode key;
	const char* expectedText;
};

// Volume shows 0 to 100, so at 0.5 it reads 50. Up gives 51, Left 49, Page Up 60, Home 0 and End
// 100; Shift does not enlarge the step.
TEST (EditorKeys, KeysStepAFocusedKnobByWholeStepsOfItsParameter)
{
	const ParamID volume = chipParamId (0, kVolume);
	const ParamID channel = voiceParamId (0, kVoiceNoteChannel);
	const KnobKeyCase cases[] = {
	    {"Up", volume, 0.5, keyOf (UI::kVirtualKeyUp), "51"},
	    {"Shift+Up still moves one step", volume, 0.5, keyOf (UI::kVirtualKeyUp, UI::kModifierShift), "51"},
	    {"Left", volume, 0.5, keyOf (UI::kVirtualKeyLeft), "49"},
	    {"Page Up", volume, 0.5, keyOf (UI::kVirtualKeyPageUp), "60"},
	    {"Home", volume, 0.5, keyOf (UI::kVirtualKeyHome), "0"},
	    {"End", volume, 0.5, keyOf (UI::kVirtualKeyEnd), "100"},
	    // Between two steps (automation may leave it there): one step from the one shown.
	    {"a configuration knob between steps: Down", channel, 0.5, keyOf (UI::kVirtualKeyDown), ""},
	    {"a configuration knob between steps: Up", channel, 0.5, keyOf (UI::kVirtualKeyUp), ""},
	};
	for (const KnobKeyCase& c : cases)
	{
		SCOPED_TRACE (c.what);
		// Each case gets a fresh controller and editor, so every key starts from c.start and the
		// cases cannot leak into each other.
		DirectController<> direct;
		direct.controller->setParamNormalized (c.id, c.start);
		const std::string before = valueText (*direct.controller, c.id);
		auto editor = openEditor (direct.controller);
		// The knob is focused directly instead of through Tab.
		editor->getFrame ()->setFocusView (editor->getControl (c.id));
		EXPECT_EQ (press (*editor, c.key), 1);
		const std::string after = valueText (*direct.controller, c.id);
		// For the channel cases the shown number is parsed with stoi. Up must give one more than
		// before, and Down one less.
		if (*c.expectedText)
			EXPECT_EQ (after, c.expectedText) << "from " << before;
		else
			EXPECT_EQ (std::stoi (after), std::stoi (before) + (c.key.virt == UI::kVirtualKeyUp ? 1 : -1));
		// The knob's value field must show the same text as the controller.
		EXPECT_EQ (editor->getValueEdit (c.id)->getDisplayString (), after) << "the field follows";
		editor->close ();
	}
}

TEST (EditorKeys, EnterOrADigitOpensTheKnobsFieldAndEscapeLeavesItUnchanged)
{
	DirectController<> direct;
	const ParamID volume = chipParamId (0, kVolume);
	direct.controller->setParamNormalized (volume, 0.5);
	auto editor = openEditor (direct.controller);
	UI::CControl* knob = editor->getControl (volume);
	UI::CTextEdit* field = editor->getValueEdit (volume);
	UI::CFrame* frame = editor->getFrame ();
	frame->setFocusView (knob);

	// A digit on a focused knob moves the focus to the knob's field, with the digit replacing the
	// shown value.
	EXPECT_EQ (press (*editor, keyOf (UI::kVirtualKeyNone, 0, U'1')), 1);
	EXPECT_EQ (frame->getFocusView (), field);
	EXPECT_EQ (field->getEditText (), "1") << "the digit replaces the shown value";
	press (*editor, keyOf (UI::kVirtualKeyNone, 0, U'2'));
	// The second digit is appended, so Return commits "12".
	press (*editor, keyOf (UI::kVirtualKeyReturn));
	EXPECT_EQ (valueText (*direct.controller, volume), "12");
	EXPECT_EQ (frame->getFocusView (), knob) << "back on the knob, for the next key";

	// Return alone opens the field with its whole text selected.
	EXPECT_EQ (press (*editor, keyOf (UI::kVirtualKeyReturn)), 1);
	EXPECT_EQ (frame->getFocusView (), field);
	EXPECT_EQ (field->getEditText (), "12");
	EXPECT_TRUE (field->isAllSelected ()) << "what is typed replaces it";
	press (*editor, keyOf (UI::kVirtualKeyNone, 0, U'3'));
	// Escape throws away the typed "3". The parameter and the field both keep "12", and the focus
	// goes back to the knob.
	press (*editor, keyOf (UI::kVirtualKeyEscape));
	EXPECT_EQ (valueText (*direct.controller, volume), "12");
	EXPECT_EQ (field->getDisplayString (), "12");
	EXPECT_EQ (frame->getFocusView (), knob);

	// A switch has no field: a digit is nobody's.
	frame->setFocusView (editor->getControl (chipParamId (0, kEnvToA)));
	// The key returns -1, so the host may use it.
	EXPECT_EQ (press (*editor, keyOf (UI::kVirtualKeyNone, 0, U'4')), -1);
	editor->close ();
}

TEST (EditorKeys, SpaceClicksTheFocusedSwitchAndButton)
{
	DirectController<> direct;
	auto editor = openEditor (direct.controller);
	const ParamID envToB = chipParamId (1, kEnvToB);
	// Space toggles the switch from 0 to 1 and back to 0.
	editor->getFrame ()->setFocusView (editor->getControl (envToB));
	press (*editor, keyOf (UI::kVirtualKeySpace));
	EXPECT_EQ (direct.controller->getParamNormalized (envToB), 1.0);
	// Once chip 2's envelope is routed to B, its Hold switch must take the mouse.
	EXPECT_TRUE (editor->getControl (chipParamId (1, kEnvHold))->getMouseEnabled ())
	    << "the chip's envelope controls follow as after a click";
	press (*editor, keyOf (UI::kVirtualKeySpace));
	EXPECT_EQ (direct.controller->getParamNormalized (envToB), 0.0);

	auto chain = editor->getFrame ()->getFocusChain ();
	// The same chain position the Tab test found the GATES tab at.
	editor->getFrame ()->setFocusView (chain[1]); // the GATES tab
	press (*editor, keyOf (UI::kVirtualKeySpace));
	// Space on the tab switches to page 1.
	EXPECT_EQ (editor->getPage (), 1);
	editor->close ();
}

// Tooltip prefixes are one-based: chip index 0 is "Chip 1", and gate indices 0 and 2 are "Gate 1A"
// and "Gate 1C".
TEST (EditorTooltips, EveryControlNamesItsParameterAndShowsItsValue)
{
	DirectController<> direct;
	const ParamID noisePeriod = chipParamId (0, kNoisePeriod);
	const ParamID ayVoice = gateParamId (0, kGateAyVoice);
	const ParamID length = gateParamId (2, kGateLength);
	const ParamID cont = chipParamId (3, kEnvContinue);
	auto editor = openEditor (direct.controller);
	struct Case
	{
		ParamID id;
		const char* prefix;
	} cases[] = {{noisePeriod, "Chip 1 Noise Period: "},
	             {ayVoice, "Gate 1A AY Voice: "},
	             {length, "Gate 1C Gate Length: "},
	             {cont, "Chip 4 Env Continue: "}};
	for (const Case& c : cases)
	{
		const std::string expected = c.prefix + valueText (*direct.controller, c.id);
		// rfind(expected, 0) == 0 is a prefix test, so the tooltip may carry more after the value,
		// such as units.
		EXPECT_EQ (editor->getControl (c.id)->getTooltipText ().rfind (expected, 0), 0u)
		    << editor->getControl (c.id)->getTooltipText () << " expected " << expected;
	}
	EXPECT_NE (editor->getControl (length)->getTooltipText ().find (" ms"), std::string::npos)
	    << "with the parameter's units";

	// The caption and the field of a knob say the same, and follow a change of the value.
	direct.controller->setParamNormalized (noisePeriod, 1.0);
	// Setting the controller alone is not taken to reach the editor here; parameterChanged is
	// called so that the editor rebuilds the knob's and the field's tooltips.
	editor->parameterChanged (noisePeriod, 1.0);
	const std::string now = "Chip 1 Noise Period: " + valueText (*direct.controller, noisePeriod);
	// After the change the whole tooltip is compared, so nothing may follow the value.
	EXPECT_EQ (editor->getControl (noisePeriod)->getTooltipText (), now);
	EXPECT_EQ (editor->getValueEdit (noisePeriod)->getTooltipText (), now);

	// Every control of both pages and the header has one.
	for (int32 page : {0, 1})
	{
		// Views of the hidden page are not in the chain, so each page is shown in turn.
		editor->setPage (page);
		for (UI::CView* view : editor->getFrame ()->getFocusChain ())
			EXPECT_FALSE (view->getTooltipText ().empty ()) << "a control at " << view->getViewSize ().left << ","
			                                                << view->getViewSize ().top << " on page " << page;
	}
	editor->close ();
}

} // namespace
} // namespace Zorvani
