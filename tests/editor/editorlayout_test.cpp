// The editor's view tree against the layout tables: every view where the tables put it, of its
// kind, with its text, colours and tag, and nothing else; and the controls inside their page,
// apart from each other, one for each parameter.
#include "editorfixture.h"

#include "device/paramids.h"

#include "ui/paramdisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace Zorvani {
namespace {

using namespace EditorFixture;

// A button without a pressed face of the editor's own keeps the toolkit's default pressed look.
constexpr CColor kToolkitDefault {};

//------------------------------------------------------------------------
// The view tree against the layout tables

enum class Kind
{
	// Each kind selects which of a row's properties checkRow compares.
	kContainer,
	kLabel,
	kTextButton,
	kKnob,
	kValueField,
	kOptionMenu,
	kPresetMenu,
	// A text field that is left-aligned, unlike a knob's value field.
	kNameField,
	// Neither a control nor a container, and it must not take the mouse.
	kWordmark
};

// One expected view: its parent container, its rectangle in that parent's coordinates, its kind
// and the properties that kind reads. The tag is compared for any view that is a CControl, labels
// included, so -1 is checked for them as well.
struct Row
{
	std::string what;
	const UI::CViewContainer* parent;
	CRect rect;
	Kind kind;
	std::string text = {}; // button title, label text
	int32 tag = -1;
	CColor color = {};      // container background, label or field font, button face, knob corona
	// Left at the default, which equals kToolkitDefault, it skips the check of the pressed face.
	CColor onColor = {};    // button: face while on or pressed
	CColor titleColor = {}; // button: title colour
	// Selects kOnOffStyle over kKickStyle.
	bool onOff = false;     // button style
	// Alignment and font size are read only for labels.
	UI::CHoriTxtAlign align = UI::kCenterText;
	double fontSize = 0;
};

/** The one child of parent with exactly that rectangle. */
UI::CView* childAt (const UI::CViewContainer* parent, const CRect& rect)
{
	// Two children with the same rectangle also give null, so the ASSERT in checkRow catches
	// duplicates as well as gaps.
	UI::CView* found = nullptr;
	for (UI::CView* child : parent->getChildren ())
		if (child->getViewSize () == rect)
		{
			if (found)
				return nullptr;
			found = child;
		}
	return found;
}

void checkRow (const Row& row, EditControllerEx1& controller)
{
	SCOPED_TRACE (row.what);
	UI::CView* view = childAt (row.parent, row.rect);
	// ASSERT ends this row's check, because every later line dereferences view.
	ASSERT_NE (view, nullptr) << "no single view at " << ::testing::PrintToString (row.rect);
	auto* control = dynamic_cast<UI::CControl*> (view);
	if (control)
	{
		EXPECT_EQ (control->getTag (), row.tag);
	}
	switch (row.kind)
	{
		case Kind::kContainer:
			ASSERT_NE (view->asViewContainer (), nullptr);
			EXPECT_EQ (view->asViewContainer ()->getBackgroundColor (), row.color);
			break;
		case Kind::kWordmark:
			EXPECT_EQ (control, nullptr);
			EXPECT_EQ (view->asViewContainer (), nullptr);
			EXPECT_FALSE (view->getMouseEnabled ());
			break;
		case Kind::kLabel:
		{
			auto* label = dynamic_cast<UI::CTextLabel*> (view);
			// CTextEdit derives from CTextLabel, so fields are excluded explicitly.
			ASSERT_TRUE (label && !dynamic_cast<UI::CTextEdit*> (view));
			EXPECT_EQ (label->getText (), row.text);
			EXPECT_EQ (label->getFontColor (), row.color);
			EXPECT_EQ (label->getHoriAlign (), row.align);
			EXPECT_EQ (label->getFont ()->getSize (), row.fontSize);
			EXPECT_FALSE (label->getMouseEnabled ()) << "labels never take the mouse";
			break;
		}
		case Kind::kTextButton:
		{
			auto* button = dynamic_cast<UI::CTextButton*> (view);
			ASSERT_NE (button, nullptr);
			EXPECT_EQ (button->getTitle (), row.text);
			EXPECT_EQ (button->getStyle (), row.onOff ? UI::CTextButton::kOnOffStyle : UI::CTextButton::kKickStyle);
			// A face is flat when every colour stop of its gradient has the one colour; a missing
			// gradient fails.
			auto expectFlat = [] (const UI::CGradient* gradient, const CColor& color) {
				ASSERT_NE (gradient, nullptr);
				for (const auto& stop : gradient->getColorStops ())
					EXPECT_EQ (stop.color, color) << "a flat face";
			};
			expectFlat (button->getGradient (), row.color);
			EXPECT_EQ (button->getTextColor (), row.titleColor);
			// The pressed face is checked only where the row gives one, and its title is then
			// always expected in kDarkText.
			if (!(row.onColor == kToolkitDefault))
			{
				expectFlat (button->getGradientHighlighted (), row.onColor);
				EXPECT_EQ (button->getTextColorHighlighted (), kDarkText);
			}
			// Every text button shares this border: kBorder, width 1, radius 2 and font size 9.
			EXPECT_EQ (button->getFrameColor (), kBorder);
			EXPECT_EQ (button->getFrameWidth (), 1);
			EXPECT_EQ (button->getRoundRadius (), 2);
			EXPECT_EQ (button->getFont ()->getSize (), 9);
			break;
		}
		case Kind::kKnob:
		{
			auto* knob = dynamic_cast<UI::CKnob*> (view);
			ASSERT_NE (knob, nullptr);
			EXPECT_EQ (knob->getCoronaColor (), row.color);
			EXPECT_EQ (knob->getColorHandle (), row.color);
			EXPECT_EQ (knob->getColorShadowHandle (), kControl);
			// The draw style is compared with 99 as it stands.
			EXPECT_EQ (knob->getDrawStyle (), 99);
			EXPECT_EQ (knob->getCoronaInset (), 3);
			EXPECT_EQ (knob->getCoronaOutlineWidthAdd (), 1);
			// The reset gesture restores the parameter's own default.
			Parameter* parameter = controller.getParameterObject (static_cast<ParamID> (row.tag));
			ASSERT_NE (parameter, nullptr);
			// Compared as float, the type the knob holds its default in.
			EXPECT_EQ (knob->getDefaultValue (), static_cast<float> (parameter->getInfo ().defaultNormalizedValue));
			break;
		}
		case Kind::kValueField:
		{
			auto* field = dynamic_cast<UI::CTextEdit*> (view);
			ASSERT_NE (field, nullptr);
			EXPECT_EQ (field->getFontColor (), kText);
			EXPECT_EQ (field->getHoriAlign (), UI::kCenterText);
			EXPECT_EQ (field->getFont ()->getSize (), 10);
			break;
		}
		case Kind::kOptionMenu:
		{
			auto* menu = dynamic_cast<UI::COptionMenu*> (view);
			ASSERT_NE (menu, nullptr);
			std::vector<std::string> titles;
			for (int32 i = 0; i < menu->getNbEntries (); ++i)
				titles.push_back (menu->getEntry (i)->getTitle ());
			EXPECT_EQ (titles, (std::vector<std::string> {"50%", "75%", "100%", "125%", "150%", "175%", "200%"}));
			// Index 2 is "100%", the zoom of a freshly opened editor.
			EXPECT_EQ (menu->getCurrentIndex (), 2);
			EXPECT_EQ (menu->getFontColor (), kDimText);
			EXPECT_EQ (menu->getBackColor (), kPanel);
			EXPECT_EQ (menu->getFrameColor (), kBorder);
			break;
		}
		case Kind::kPresetMenu:
		{
			auto* menu = dynamic_cast<UI::COptionMenu*> (view);
			ASSERT_NE (menu, nullptr);
			EXPECT_EQ (menu->getBackColor (), kPanel);
			EXPECT_EQ (menu->getFrameColor (), kBorder);
			break;
		}
		case Kind::kNameField:
		{
			auto* field = dynamic_cast<UI::CTextEdit*> (view);
			ASSERT_NE (field, nullptr);
			EXPECT_EQ (field->getFontColor (), kText);
			EXPECT_EQ (field->getHoriAlign (), UI::kLeftText);
			EXPECT_EQ (field->getFont ()->getSize (), 10);
			break;
		}
	}
}

/** The rows of a knob cell at (x, y), width w, and its parent's row count grows by three. */
void addKnobCell (std::vector<Row>& rows, const UI::CViewContainer* parent, ParamID id, const std::string& label, int x,
                  int y, int w, const CColor& accent)
{
	// The 42-pixel knob is centred in the cell. For x 184 and w 56, knobLeft is 184 + 7 = 191, so
	// the knob spans 191 to 233. The caption sits 13 pixels below it, and the value field 13
	// pixels below that with the knob's tag.
	int knobLeft = x + (w - 42) / 2;
	int32 tag = static_cast<int32> (id);
	rows.push_back (
	    {label + " knob", parent, CRect (knobLeft, y, knobLeft + 42, y + 42), Kind::kKnob, {}, tag, accent});
	rows.push_back ({label + " caption",
	                 parent,
	                 CRect (x, y + 42, x + w, y + 55),
	                 Kind::kLabel,
	                 label,
	                 -1,
	                 kDimText,
	                 {},
	                 {},
	                 false,
	                 UI::kCenterText,
	                 10});
	rows.push_back ({label + " value", parent, CRect (x, y + 55, x + w, y + 68), Kind::kValueField, {}, tag});
}

// Null when there is no single child at the rectangle or the child is not a container.
const UI::CViewContainer* containerAt (const UI::CViewContainer* parent, const CRect& rect)
{
	UI::CView* view = childAt (parent, rect);
	return view ? view->asViewContainer () : nullptr;
}

/** A panel box: its rows (the box, its accent bar) and the box itself for the rows inside it. */
const UI::CViewContainer* addPanel (std::vector<Row>& rows, const UI::CViewContainer* parent, const std::string& what,
                                    const CRect& rect, const CColor& accent)
{
	rows.push_back ({what, parent, rect, Kind::kContainer, {}, -1, kPanel});
	// The real view is looked up, so rows inside the box can name it as their parent. If it is
	// missing, the box's own row fails and callers skip its inner rows.
	const UI::CViewContainer* panel = containerAt (parent, rect);
	if (panel)
		rows.push_back (
		    {what + " accent bar", panel, CRect (0, 0, rect.getWidth (), 3), Kind::kContainer, {}, -1, accent});
	return panel;
}

struct SwitchPlace
{
	const char* title;
	int32 field;
	CRect rect;
};
// The rectangles are in a chip panel's coordinates: three columns 53 wide at x 8, 64 and 120.
// field is the per-chip field given to chipParamId.
const SwitchPlace kChipSwitchTable[10] = {
    {"Env>A", kEnvToA, {8, 31, 61, 48}},        {"Env>B", kEnvToB, {64, 31, 117, 48}},
    {"Env>C", kEnvToC, {120, 31, 173, 48}},     {"Nse>A", kNoiseToA, {8, 51, 61, 68}},
    {"Nse>B", kNoiseToB, {64, 51, 117, 68}},    {"Nse>C", kNoiseToC, {120, 51, 173, 68}},
    {"Hold", kEnvHold, {8, 77, 61, 94}},        {"Alt", kEnvAlternate, {64, 77, 117, 94}},
    {"Attack", kEnvAttack, {120, 77, 173, 94}}, {"Cont", kEnvContinue, {8, 97, 61, 114}},
};

// The real frame and pages are needed, because rows for views inside boxes take parent pointers
// found at run time.
std::vector<Row> layoutRows (const UI::CFrame* frame, const UI::CViewContainer* synth, const UI::CViewContainer* gates)
{
	std::vector<Row> rows;
	// Header row
	rows.push_back ({"wordmark", frame, CRect (12, 12, 166, 34), Kind::kWordmark});
	// The synth tab starts selected, with an accent face and a dark title. The gates tab has a
	// panel face and a dim title, and neither tab has its own pressed face.
	rows.push_back ({"synth tab", frame, CRect (182, 12, 240, 34), Kind::kTextButton, "SYNTH", 91, kAccent,
	                 kToolkitDefault, kDarkText});
	rows.push_back ({"gates tab", frame, CRect (242, 12, 300, 34), Kind::kTextButton, "GATES", 92, kPanel,
	                 kToolkitDefault, kDimText});
	rows.push_back (
	    {"SEND ALL", frame, CRect (572, 12, 668, 34), Kind::kTextButton, "SEND ALL", 30, kPanel, kAccent, kText});
	rows.push_back ({"zoom menu", frame, CRect (676, 12, 740, 34), Kind::kOptionMenu, {}, 90});
	// The preset bar between the tabs and SEND ALL
	rows.push_back (
	    {"previous preset", frame, CRect (306, 12, 324, 34), Kind::kTextButton, "<", 94, kPanel, kAccent, kText});
	rows.push_back ({"preset menu", frame, CRect (326, 12, 452, 34), Kind::kPresetMenu, {}, 93});
	rows.push_back (
	    {"next preset", frame, CRect (454, 12, 472, 34), Kind::kTextButton, ">", 95, kPanel, kAccent, kText});
	rows.push_back ({"preset name", frame, CRect (476, 12, 528, 34), Kind::kNameField, {}, 96});
	rows.push_back (
	    {"save preset", frame, CRect (530, 12, 566, 34), Kind::kTextButton, "SAVE", 97, kPanel, kAccent, kText});
	// The question SAVE asks before it replaces a preset of the user's, hidden until then, in the
	// bar's place.
	rows.push_back ({"replace question",
	                 frame,
	                 CRect (306, 12, 476, 34),
	                 Kind::kLabel,
	                 "",
	                 -1,
	                 kAlert,
	                 {},
	                 {},
	                 false,
	                 UI::kRightText,
	                 10});
	rows.push_back ({"replace the preset", frame, CRect (480, 12, 522, 34), Kind::kTextButton, "YES", 88, kControl,
	                 kAccent, kAlert});
	rows.push_back (
	    {"keep the preset", frame, CRect (524, 12, 566, 34), Kind::kTextButton, "NO", 89, kControl, kAccent, kText});
	// The second row: undo, compare, randomize and its locks
	rows.push_back ({"undo", frame, CRect (12, 36, 60, 54), Kind::kTextButton, "UNDO", 70, kPanel, kAccent, kText});
	rows.push_back ({"redo", frame, CRect (64, 36, 112, 54), Kind::kTextButton, "REDO", 71, kPanel, kAccent, kText});
	rows.push_back ({"compare", frame, CRect (128, 36, 164, 54), Kind::kTextButton, "A", 72, kPanel, kAccent, kText});
	rows.push_back (
	    {"copy A to B", frame, CRect (168, 36, 208, 54), Kind::kTextButton, "A>B", 73, kPanel, kAccent, kText});
	rows.push_back (
	    {"copy B to A", frame, CRect (212, 36, 252, 54), Kind::kTextButton, "B>A", 74, kPanel, kAccent, kText});
	rows.push_back (
	    {"randomize", frame, CRect (276, 36, 348, 54), Kind::kTextButton, "RANDOMIZE", 75, kPanel, kAccent, kText});
	rows.push_back ({"lock caption",
	                 frame,
	                 CRect (352, 36, 384, 54),
	                 Kind::kLabel,
	                 "LOCK",
	                 -1,
	                 kDimText,
	                 {},
	                 {},
	                 false,
	                 UI::kCenterText,
	                 9});
	// The lock buttons are 22 wide, one every 26 pixels: chip 1 at 388 to 410 and chip 4 at 466 to
	// 488, with tags 76 to 79. Each lock's pressed face takes its chip's colour.
	for (int32 c = 0; c < 4; ++c)
		rows.push_back ({"chip " + std::to_string (c + 1) + " lock", frame, CRect (388 + 26 * c, 36, 410 + 26 * c, 54),
		                 Kind::kTextButton, std::to_string (c + 1), 76 + c, kPanel, kChipColors[c], kText, true});
	rows.push_back ({"wiring lock", frame, CRect (494, 36, 550, 54), Kind::kTextButton, "WIRING", 80, kPanel, kAccent,
	                 kText, true});

	// Synth page
	for (int32 c = 0; c < 4; ++c)
	{
		const CColor& chip = kChipColors[c];
		const std::string name = "chip " + std::to_string (c + 1);
		// The chip boxes form a two-by-two grid. Column c % 2 steps 368 pixels and row c / 2 steps
		// 133, so chip 3 (c = 2) spans 12 to 372 across and 133 to 258 down.
		auto* panel =
		    addPanel (rows, synth, name,
		              CRect (12 + 368 * (c % 2), 133 * (c / 2), 372 + 368 * (c % 2), 125 + 133 * (c / 2)), chip);
		if (!panel)
			continue;
		rows.push_back ({name + " title",
		                 panel,
		                 CRect (0, 5, 360, 23),
		                 Kind::kLabel,
		                 "CHIP " + std::to_string (c + 1),
		                 -1,
		                 chip,
		                 {},
		                 {},
		                 false,
		                 UI::kCenterText,
		                 12});
		// The ten switches of each chip carry that chip's parameter identifiers as tags.
		for (const SwitchPlace& place : kChipSwitchTable)
			rows.push_back ({name + " " + place.title, panel, place.rect, Kind::kTextButton, place.title,
			                 static_cast<int32> (chipParamId (c, place.field)), kControl, chip, kDimText, true});
		addKnobCell (rows, panel, chipParamId (c, kEnvPeriod), "Env Per", 184, 31, 56, chip);
		addKnobCell (rows, panel, chipParamId (c, kNoisePeriod), "Nse Per", 240, 31, 56, chip);
		addKnobCell (rows, panel, chipParamId (c, kVolume), "Volume", 296, 31, 56, chip);
	}
	rows.push_back ({"VOICES",
	                 synth,
	                 CRect (12, 265, 740, 288),
	                 Kind::kLabel,
	                 "VOICES",
	                 -1,
	                 kDimText,
	                 {},
	                 {},
	                 false,
	                 UI::kLeftText,
	                 11});
	rows.push_back ({"UNISON",
	                 synth,
	                 CRect (182, 265, 326, 288),
	                 Kind::kLabel,
	                 "UNISON (per channel)",
	                 -1,
	                 kDimText,
	                 {},
	                 {},
	                 false,
	                 UI::kRightText,
	                 10});
	// The unison buttons are 31 wide, one every 34 pixels, labelled 1 to 12 and tagged 10 to 21.
	for (int i = 0; i < 12; ++i)
		rows.push_back ({"unison " + std::to_string (i + 1), synth, CRect (332 + 34 * i, 265, 363 + 34 * i, 281),
		                 Kind::kTextButton, std::to_string (i + 1), 10 + i, kControl, kAccent, kDimText, true});
	for (int32 v = 0; v < 12; ++v)
	{
		// There are three voices per chip colour: v / 3 gives chip 1 for voices 0 to 2.
		const CColor& chip = kChipColors[v / 3];
		const std::string label = voiceLabel (v).text;
		// The strips are 58 wide, one every 60 pixels: the last (v = 11) spans 677 to 735.
		auto* strip = addPanel (rows, synth, "voice " + label, CRect (17 + 60 * v, 295, 75 + 60 * v, 546), chip);
		if (!strip)
			continue;
		rows.push_back ({"voice title " + label,
		                 strip,
		                 CRect (0, 5, 58, 19),
		                 Kind::kLabel,
		                 label,
		                 -1,
		                 chip,
		                 {},
		                 {},
		                 false,
		                 UI::kCenterText,
		                 12});
		// The knob cells are 72 pixels apart, at y 27, 99 and 171.
		addKnobCell (rows, strip, voiceParamId (v, kVoiceNoteChannel), "Channel", 0, 27, 58, chip);
		addKnobCell (rows, strip, voiceParamId (v, kTranspose), "Transp", 0, 99, 58, chip);
		addKnobCell (rows, strip, voiceParamId (v, kDetune), "Detune", 0, 171, 58, chip);
	}

	// Gates page
	rows.push_back ({"GATE OUTPUTS",
	                 gates,
	                 CRect (12, 7, 250, 30),
	                 Kind::kLabel,
	                 "GATE OUTPUTS",
	                 -1,
	                 kDimText,
	                 {},
	                 {},
	                 false,
	                 UI::kLeftText,
	                 11});
	rows.push_back ({"legend",
	                 gates,
	                 CRect (376, 7, 740, 30),
	                 Kind::kLabel,
	                 "Voice = an AY voice    Clock = MIDI clock/div    Note = one MIDI note",
	                 -1,
	                 kDimText,
	                 {},
	                 {},
	                 false,
	                 UI::kRightText,
	                 10});
	const char* const gateCaptions[6] = {"AY Vc", "Clk Div", "Note Ch", "Note", "Len ms", "Min Vel"};
	const int32 gateFields[6] = {kGateAyVoice, kGateClockDiv, kGateNoteChannel,
	                             kGateNote,    kGateLength,   kGateMinVelocity};
	for (int32 g = 0; g < 12; ++g)
	{
		const CColor& chip = kChipColors[g / 3];
		const std::string label = voiceLabel (g).text;
		auto* strip = addPanel (rows, gates, "gate " + label, CRect (17 + 60 * g, 37, 75 + 60 * g, 527), chip);
		if (!strip)
			continue;
		rows.push_back ({"gate title " + label,
		                 strip,
		                 CRect (0, 5, 58, 19),
		                 Kind::kLabel,
		                 label,
		                 -1,
		                 chip,
		                 {},
		                 {},
		                 false,
		                 UI::kCenterText,
		                 12});
		// The mode button's title is drawn in the chip's colour, and it uses kick style.
		rows.push_back ({"gate mode " + label, strip, CRect (4, 19, 54, 32), Kind::kTextButton, "Voice",
		                 static_cast<int32> (gateParamId (g, kGateMode)), kControl, chip, chip});
		// Six cells at y 50 + 72i; the last, at 410, ends at 478 inside the strip's 490-pixel
		// height.
		for (int i = 0; i < 6; ++i)
			addKnobCell (rows, strip, gateParamId (g, gateFields[i]), gateCaptions[i], 0, 50 + 72 * i, 58, chip);
	}
	rows.push_back ({"DEVICE SLOTS",
	                 gates,
	                 CRect (12, 541, 102, 563),
	                 Kind::kLabel,
	                 "DEVICE SLOTS",
	                 -1,
	                 kDimText,
	                 {},
	                 {},
	                 false,
	                 UI::kLeftText,
	                 11});
	for (int i = 0; i < 8; ++i)
	{
		// Only the first slot button is expected selected: an accent face with a dark title.
		bool selected = i == 0; // kSlotId starts at slot 1
		rows.push_back ({"slot " + std::to_string (i + 1), gates, CRect (108 + 28 * i, 541, 134 + 28 * i, 561),
		                 Kind::kTextButton, std::to_string (i + 1), 1031 + i, selected ? kAccent : kControl,
		                 kToolkitDefault, selected ? kDarkText : kDimText});
	}
	rows.push_back ({"LOAD", gates, CRect (344, 541, 398, 561), Kind::kTextButton, "LOAD", 32, kControl,
	                 kToolkitDefault, kDimText});
	rows.push_back ({"SAVE", gates, CRect (402, 541, 456, 561), Kind::kTextButton, "SAVE", 33, kControl,
	                 kToolkitDefault, kDimText});
	rows.push_back ({"hint",
	                 gates,
	                 CRect (464, 541, 740, 563),
	                 Kind::kLabel,
	                 "SAVE stores what this panel shows",
	                 -1,
	                 kDimText,
	                 {},
	                 {},
	                 false,
	                 UI::kRightText,
	                 10});
	// The question SAVE asks before it overwrites a slot, hidden until then, in place of the hint.
	rows.push_back ({"save question",
	                 gates,
	                 CRect (464, 541, 640, 563),
	                 Kind::kLabel,
	                 "",
	                 -1,
	                 kAlert,
	                 {},
	                 {},
	                 false,
	                 UI::kRightText,
	                 10});
	rows.push_back ({"overwrite the slot", gates, CRect (644, 541, 688, 561), Kind::kTextButton, "YES", 98, kControl,
	                 kToolkitDefault, kAlert});
	rows.push_back ({"keep the slot", gates, CRect (692, 541, 736, 561), Kind::kTextButton, "NO", 99, kControl,
	                 kToolkitDefault, kText});
	// The status line at the foot of each page, empty until something is sent.
	rows.push_back ({"synth status line",
	                 synth,
	                 CRect (12, 546, 740, 558),
	                 Kind::kLabel,
	                 "",
	                 -1,
	                 kDimText,
	                 {},
	                 {},
	                 false,
	                 UI::kLeftText,
	                 10});
	rows.push_back ({"gates status line",
	                 gates,
	                 CRect (12, 563, 740, 575),
	                 Kind::kLabel,
	                 "",
	                 -1,
	                 kDimText,
	                 {},
	                 {},
	                 false,
	                 UI::kLeftText,
	                 10});
	return rows;
}

TEST (Editor, ViewTreeMatchesTheLayoutTables)
{
	DirectController<> direct;
	auto editor = openEditor (direct.controller);
	UI::CFrame* frame = editor->getFrame ();
	ASSERT_NE (frame, nullptr);
	// At zoom 1 the frame is 752 by 633.
	EXPECT_EQ (frame->getViewSize (), CRect (0, 0, 752, 633));
	EXPECT_EQ (frame->getBackgroundColor (), kBackground);
	// Both pages start at y 58 and fill the frame below the header, synth page first.
	ASSERT_GE (frame->getNbViews (), 2u);
	const UI::CViewContainer* synth = frame->getView (0)->asViewContainer ();
	const UI::CViewContainer* gates = frame->getView (1)->asViewContainer ();
	ASSERT_TRUE (synth && gates);
	for (const UI::CViewContainer* page : {synth, gates})
	{
		EXPECT_EQ (page->getViewSize (), CRect (0, 58, 752, 633));
		// An alpha of 0 leaves the pages transparent over the frame's background.
		EXPECT_EQ (page->getBackgroundColor ().alpha, 0);
	}
	EXPECT_TRUE (synth->isVisible ());
	EXPECT_FALSE (gates->isVisible ());

	std::vector<Row> rows = layoutRows (frame, synth, gates);
	// The frame starts at 2 for the two pages, which are not rows. Each row adds one to its
	// parent, so any extra view shows up as a count mismatch.
	std::map<const UI::CViewContainer*, size_t> rowsPerParent {{frame, 2}}; // the pages
	for (const Row& row : rows)
	{
		checkRow (row, *direct.controller);
		++rowsPerParent[row.parent];
	}
	// Nothing is there that the tables do not list.
	for (const auto& [parent, count] : rowsPerParent)
		EXPECT_EQ (parent->getNbViews (), count)
		    << "views in the container of " << ::testing::PrintToString (parent->getViewSize ());

	// The registry: every parameter but the channel modes of channels 13..16 and the actions has
	// its control, found under its identifier.
	for (int32 index = 0; index < direct.controller->getParameterCount (); ++index)
	{
		ParameterInfo info {};
		ASSERT_EQ (direct.controller->getParameterInfo (index, info), kResultOk);
		// getControl must return null for identifiers 22 to 33, even where a button carries such a
		// tag, as SEND ALL (30), LOAD (32) and SAVE (33) do.
		bool shown = !(info.id >= 22 && info.id <= 33);
		UI::CControl* control = editor->getControl (info.id);
		EXPECT_EQ (control != nullptr, shown) << info.id;
		if (control)
		{
			EXPECT_EQ (control->getTag (), static_cast<int32> (info.id));
		}
	}
}

//------------------------------------------------------------------------
// Layout rules

struct PlacedControl
{
	const UI::CControl* control;
	CRect rect; // in frame content coordinates
};

/** The controls a user can act on (everything but plain labels) under container, with their
    rectangles in the frame, after checking that every view lies inside its container. */
void collectControls (const UI::CViewContainer& container, const UI::CPoint& origin, CRect bounds,
                      std::vector<PlacedControl>& controls)
{
	for (UI::CView* child : container.getChildren ())
	{
		CRect rect = child->getViewSize ();
		EXPECT_TRUE (rect.left >= bounds.left && rect.top >= bounds.top && rect.right <= bounds.right &&
		             rect.bottom <= bounds.bottom)
		    << ::testing::PrintToString (rect) << " lies outside " << ::testing::PrintToString (bounds);
		// The offset is applied only after the bounds check, which works in the parent's
		// coordinates.
		rect.offset (origin.x, origin.y);
		// A nested container's bounds are clipped to the part of it that lies inside its parent's
		// bounds. A child at top 500 with height 100, inside bounds ending at 558, gets a height
		// of 58.
		if (auto* inner = child->asViewContainer ())
			collectControls (*inner, UI::CPoint (rect.left, rect.top),
			                 CRect (0, 0, std::min (rect.getWidth (), bounds.right - child->getViewSize ().left),
			                        std::min (rect.getHeight (), bounds.bottom - child->getViewSize ().top)),
			                 controls);
		auto* control = dynamic_cast<const UI::CControl*> (child);
		bool plainLabel = dynamic_cast<const UI::CTextLabel*> (child) && !dynamic_cast<const UI::CTextEdit*> (child);
		if (control && !plainLabel)
			controls.push_back ({control, rect});
	}
}

// The comparisons are strict, so rectangles that only touch do not overlap. For (0,0,10,10) and
// (10,0,20,10), 10 < 10 fails.
bool overlap (const CRect& a, const CRect& b)
{
	return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

/** The answers to the preset bar's question and the bar's own controls, which they take the
    place of while it is asked: never shown together. */
bool takeTurns (int32 a, int32 b)
{
	// The test is symmetric. Such a pair must differ in visibility and is not checked for overlap.
	auto isAnswer = [] (int32 tag) { return tag == kReplacePresetTag || tag == kKeepPresetTag; };
	auto isBar = [] (int32 tag) { return tag >= kPresetMenuTag && tag <= kSavePresetTag; };
	return (isAnswer (a) && isBar (b)) || (isBar (a) && isAnswer (b));
}

TEST (EditorLayout, ControlsAreInsideTheirPageApartAndOnePerParameter)
{
	DirectController<> direct;
	auto editor = openEditor (direct.controller);
	UI::CFrame& frame = *editor->getFrame ();
	ASSERT_GE (frame.getNbViews (), 2u);
	const UI::CViewContainer* pages[2] = {frame.getView (0)->asViewContainer (), frame.getView (1)->asViewContainer ()};
	ASSERT_TRUE (pages[0] && pages[1]);
	// These are heights of the whole editor for each page; subtracting the header height gives how
	// much of the page the host window shows.
	const int32 visibleHeights[2] = {kSynthPageHeight, kGatesPageHeight};

	// The header's rows: everything that is not a page lies above the pages.
	std::vector<PlacedControl> header;
	for (UI::CView* child : frame.getChildren ())
		if (child != pages[0] && child != pages[1])
		{
			const CRect& rect = child->getViewSize ();
			// Every header view must fit within the editor's width and above the pages.
			EXPECT_TRUE (rect.left >= 0 && rect.top >= 0 && rect.right <= kEditorWidth && rect.bottom <= kHeaderHeight)
			    << ::testing::PrintToString (rect);
			const bool plainLabel =
			    dynamic_cast<const UI::CTextLabel*> (child) && !dynamic_cast<const UI::CTextEdit*> (child);
			if (auto* control = dynamic_cast<const UI::CControl*> (child); control && !plainLabel)
				header.push_back ({control, rect});
		}

	std::map<int32, int> controlsPerTag;
	for (int32 p = 0; p < 2; ++p)
	{
		SCOPED_TRACE (p == 0 ? "synth page" : "gates page");
		const CRect& pageRect = pages[p]->getViewSize ();
		EXPECT_EQ (pageRect.top, kHeaderHeight);
		// What the host window shows of the page: its part above the view's height for that page.
		std::vector<PlacedControl> controls = header;
		collectControls (*pages[p], UI::CPoint (pageRect.left, pageRect.top),
		                 CRect (0, 0, kEditorWidth, visibleHeights[p] - kHeaderHeight), controls);
		for (size_t i = 0; i < controls.size (); ++i)
			for (size_t j = i + 1; j < controls.size (); ++j)
				if (takeTurns (controls[i].control->getTag (), controls[j].control->getTag ()))
					EXPECT_NE (controls[i].control->isVisible (), controls[j].control->isVisible ());
				else
					EXPECT_FALSE (overlap (controls[i].rect, controls[j].rect))
					    << "controls " << controls[i].control->getTag () << " and " << controls[j].control->getTag ()
					    << " overlap at " << ::testing::PrintToString (controls[i].rect) << " and "
					    << ::testing::PrintToString (controls[j].rect);
		// Value fields share their knob's tag and are not counted. Header controls are in both
		// pages' lists, so they are counted once, after the loop.
		for (const PlacedControl& placed : controls)
			if (!dynamic_cast<const UI::CTextEdit*> (placed.control) &&
			    std::find_if (header.begin (), header.end (),
			                  [&] (const PlacedControl& h) { return h.control == placed.control; }) == header.end ())
				++controlsPerTag[placed.control->getTag ()];
	}
	for (const PlacedControl& placed : header)
		++controlsPerTag[placed.control->getTag ()];

	// Every parameter has exactly one control; the channel modes of MIDI channels 13..16 have
	// none, and the slot is chosen with eight buttons of their own tags.
	for (int32 index = 0; index < direct.controller->getParameterCount (); ++index)
	{
		ParameterInfo info {};
		ASSERT_EQ (direct.controller->getParameterInfo (index, info), kResultOk);
		const auto tag = static_cast<int32> (info.id);
		// Identifiers 22 to 25 and the slot parameter must have no control at all.
		const bool none = (info.id >= 22 && info.id <= 25) || info.id == kSlotId;
		EXPECT_EQ (controlsPerTag[tag], none ? 0 : 1) << "parameter " << info.id;
		if (editor->getControl (info.id))
		{
			EXPECT_EQ (editor->getControl (info.id)->getTag (), tag);
		}
	}
	for (int32 slot = 0; slot < kNumSlots; ++slot)
		EXPECT_EQ (controlsPerTag[kSlotButtonTagBase + slot], 1) << "slot button " << slot + 1;
	// And nothing else: the editor's own controls (zoom menu, tabs, undo and the rest of its row)
	// besides.
	size_t parameterTags = 0;
	// Tags the editor owns are left out, and each remaining tag counts once. The total must be the
	// parameter count minus the five parameters that have no control: four, plus the slot.
	for (const auto& [tag, count] : controlsPerTag)
		if (tag != kZoomMenuTag && tag != kSynthTabTag && tag != kGatesTabTag &&
		    !(tag >= kReplacePresetTag && tag <= kKeepSlotTag) && !(tag >= kUndoTag && tag <= kWiringLockTag) &&
		    !(tag >= kSlotButtonTagBase && tag < kSlotButtonTagBase + kNumSlots))
			parameterTags += count > 0 ? 1 : 0;
	EXPECT_EQ (parameterTags, static_cast<size_t> (direct.controller->getParameterCount () - 5));
}

} // namespace
} // namespace Zorvani
