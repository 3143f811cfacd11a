// The editor object with a controller made directly: its view tree against the
// layout tables, the enabling and dimming rules, the SEND ALL status refresh,
// zoom, page and content scale, what a closed editor does with notifications,
// and both pages drawn off screen.
#include "plugin/controller.h"
#include "plugin/processor.h"
#include "device/devicestate.h"
#include "editor/editor.h"
#include "hosting/hostowned.h"
#include "hosting/hostsession.h"
#include "device/paramids.h"

#include "ui/offscreen.h"
#include "ui/paramdisplay.h"

#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace Zorvani {
namespace UI {
// gtest prints the operands of a failed comparison through a PrintTo it can find for their type.
// These show colours as rgba and rectangles as their four edges instead of raw bytes.
inline void PrintTo (const CColor& c, std::ostream* os)
{
	*os << "rgba(" << int (c.red) << "," << int (c.green) << "," << int (c.blue) << "," << int (c.alpha) << ")";
}
inline void PrintTo (const CRect& r, std::ostream* os)
{
	*os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}
} // namespace UI

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using UI::CColor;
using UI::CRect;

// The palette the editor is expected to draw with. The layout and pixel tests compare these
// channel for channel, so any change to the editor's colours must be repeated here.
constexpr CColor kBackground {28, 30, 34, 255};
constexpr CColor kPanel {42, 45, 51, 255};
constexpr CColor kBorder {70, 74, 82, 255};
constexpr CColor kText {222, 226, 232, 255};
constexpr CColor kDimText {150, 156, 166, 255};
constexpr CColor kAccent {232, 170, 60, 255};
constexpr CColor kControl {58, 62, 70, 255};
constexpr CColor kDarkText {20, 20, 24, 255};
constexpr CColor kAlert {226, 90, 80, 255};
// One colour per chip, indexed by chip number. Every voice and gate strip v takes kChipColors[v /
// 3], so strips 0 to 2 share chip 1's colour.
constexpr CColor kChipColors[4] = {{0, 255, 0, 255}, {0, 255, 255, 255}, {255, 255, 0, 255}, {255, 192, 203, 255}};
// A button without a pressed face of the editor's own keeps the toolkit's default pressed look.
constexpr CColor kToolkitDefault {};
// The SEND ALL tooltip in its ready state, compared verbatim by the status test after every case.
const char* const kReadyTooltip = "Send the channel map and every control value to your Zorvani";

/** A controller made directly, initialised as a host would. */
template <typename Controller = ZorvaniController>
struct DirectController
{
	// owned takes over the reference that new creates, so the controller is freed with this
	// struct. The destructor's terminate pairs with the constructor's initialize.
	IPtr<Controller> controller = Steinberg::owned (new Controller);
	// EXPECT rather than ASSERT, since a constructor cannot return early: a failed initialize is
	// reported and the test goes on.
	DirectController () { EXPECT_EQ (controller->initialize (Host::hostContext ()), kResultOk); }
	~DirectController () { controller->terminate (); }
};

/** An editor of the controller, built without a window. */
IPtr<ZorvaniEditor> openEditor (ZorvaniController* controller)
{
	// openOffscreen builds the whole view tree without a platform window. A failure is reported,
	// but the editor is still returned so the caller's own checks run.
	auto editor = Steinberg::owned (new ZorvaniEditor (controller));
	EXPECT_TRUE (editor->openOffscreen ());
	return editor;
}

ViewRect sizeOf (ZorvaniEditor& editor)
{
	// The return code of getSize is ignored; the zeroed rectangle is what the caller sees if
	// nothing is written.
	ViewRect rect {};
	editor.getSize (&rect);
	return rect;
}

//------------------------------------------------------------------------
// The view tree against the layout tables

enum class Kind
{
	kContainer,
	kLabel,
	kTextButton,
	kKnob,
	kValueField,
	kOptionMenu,
	kPresetMenu,
	kNameField,
	kWordmark
};

// One expected view. It is found under parent by its exact rectangle, then checked against the
// fields its kind uses; the other fields keep their defaults and are ignored.
struct Row
{
	std::string what;
	const UI::CViewContainer* parent;
	CRect rect;
	Kind kind;
	std::string text = {}; // button title, label text
	// -1 for labels and the rows that are not controls. The tag is compared whenever the view is a
	// CControl, and labels are controls too, so they must carry -1.
	int32 tag = -1;
	CColor color = {};      // container background, label or field font, button face, knob corona
	CColor onColor = {};    // button: face while on or pressed
	CColor titleColor = {}; // button: title colour
	bool onOff = false;     // button style
	// Read only for labels, together with fontSize.
	UI::CHoriTxtAlign align = UI::kCenterText;
	double fontSize = 0;
};

/** The one child of parent with exactly that rectangle. */
UI::CView* childAt (const UI::CViewContainer* parent, const CRect& rect)
{
	// Returns null both when no child has the rectangle and when two do. A duplicate view at the
	// same place therefore fails its row instead of passing on the first match.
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

// Every mismatch is reported against row.what. An assertion failure ends only this row, so the
// remaining rows are still checked.
void checkRow (const Row& row, EditControllerEx1& controller)
{
	SCOPED_TRACE (row.what);
	UI::CView* view = childAt (row.parent, row.rect);
	// ASSERT here returns from checkRow alone, and the caller's loop goes on with the next row.
	ASSERT_NE (view, nullptr) << "no single view at " << ::testing::PrintToString (row.rect);
	// Labels, buttons, knobs, menus and fields all derive from CControl, so the tag check covers
	// every kind except containers and the wordmark.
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
		// The wordmark must be a plain drawn view: not a control, not a container, and ignoring
		// the mouse.
		case Kind::kWordmark:
			EXPECT_EQ (control, nullptr);
			EXPECT_EQ (view->asViewContainer (), nullptr);
			EXPECT_FALSE (view->getMouseEnabled ());
			break;
		case Kind::kLabel:
		{
			auto* label = dynamic_cast<UI::CTextLabel*> (view);
			// CTextEdit derives from CTextLabel, so an editable field would pass the first cast;
			// the second cast rules it out.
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
			// A flat face is a gradient in which every stop has the one colour. The ASSERT inside
			// returns from the lambda only.
			auto expectFlat = [] (const UI::CGradient* gradient, const CColor& color) {
				ASSERT_NE (gradient, nullptr);
				for (const auto& stop : gradient->getColorStops ())
					EXPECT_EQ (stop.color, color) << "a flat face";
			};
			expectFlat (button->getGradient (), row.color);
			EXPECT_EQ (button->getTextColor (), row.titleColor);
			// A pressed face, and the dark title shown on it, are checked only for buttons given a
			// pressed face of the editor's own.
			if (!(row.onColor == kToolkitDefault))
			{
				expectFlat (button->getGradientHighlighted (), row.onColor);
				EXPECT_EQ (button->getTextColorHighlighted (), kDarkText);
			}
			// Frame colour, frame width, corner radius and font size are the same for every
			// button.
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
			// Corona and handle share the row's accent colour, which is the chip's colour for
			// every knob listed.
			EXPECT_EQ (knob->getCoronaColor (), row.color);
			EXPECT_EQ (knob->getColorHandle (), row.color);
			EXPECT_EQ (knob->getColorShadowHandle (), kControl);
			EXPECT_EQ (knob->getDrawStyle (), 99);
			EXPECT_EQ (knob->getCoronaInset (), 3);
			EXPECT_EQ (knob->getCoronaOutlineWidthAdd (), 1);
			// The reset gesture restores the parameter's own default.
			Parameter* parameter = controller.getParameterObject (static_cast<ParamID> (row.tag));
			ASSERT_NE (parameter, nullptr);
			// The knob keeps its default as a float, so the parameter's double is narrowed the
			// same way before the exact comparison.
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
			// The seven zoom entries in order. A fresh controller starts at 100 %, which is entry
			// 2.
			EXPECT_EQ (titles, (std::vector<std::string> {"50%", "75%", "100%", "125%", "150%", "175%", "200%"}));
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
			// The preset menu's entries depend on the presets found, so only its colours are
			// checked.
			EXPECT_EQ (menu->getBackColor (), kPanel);
			EXPECT_EQ (menu->getFrameColor (), kBorder);
			break;
		}
		case Kind::kNameField:
		{
			auto* field = dynamic_cast<UI::CTextEdit*> (view);
			ASSERT_NE (field, nullptr);
			EXPECT_EQ (field->getFontColor (), kText);
			// Left aligned, unlike the centred value fields.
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
	// The 42 pixel knob is centred in the cell: with x 184 and w 56 it spans 191 to 233. The
	// caption and the value field, 13 high each, follow below it across the full cell width.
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
	// The value field carries the knob's tag, so both stand for the same parameter.
	rows.push_back ({label + " value", parent, CRect (x, y + 55, x + w, y + 68), Kind::kValueField, {}, tag});
}

// Null unless exactly one child has the rectangle and that child is a container.
const UI::CViewContainer* containerAt (const UI::CViewContainer* parent, const CRect& rect)
{
	UI::CView* view = childAt (parent, rect);
	return view ? view->asViewContainer () : nullptr;
}

/** A panel box: its rows (the box, its accent bar) and the box itself for the rows inside it. */
const UI::CViewContainer* addPanel (std::vector<Row>& rows, const UI::CViewContainer* parent, const std::string& what,
                                    const CRect& rect, const CColor& accent)
{
	// The panel is returned only when found, so the caller can skip the rows inside a missing one.
	// It then fails once instead of once per child.
	rows.push_back ({what, parent, rect, Kind::kContainer, {}, -1, kPanel});
	const UI::CViewContainer* panel = containerAt (parent, rect);
	// The accent bar is 3 high across the panel's full width at its top edge, in the panel's own
	// coordinates.
	if (panel)
		rows.push_back (
		    {what + " accent bar", panel, CRect (0, 0, rect.getWidth (), 3), Kind::kContainer, {}, -1, accent});
	return panel;
}

// One chip routing or envelope switch: its title, its chip field and its rectangle inside the chip
// panel.
struct SwitchPlace
{
	const char* title;
	int32 field;
	CRect rect;
};
// Two rows route the envelope and the noise to A, B and C. Then come the envelope's shape
// switches, the last one alone on a fourth row. The same table places the switches of all four
// chips.
const SwitchPlace kChipSwitchTable[10] = {
    {"Env>A", kEnvToA, {8, 31, 61, 48}},        {"Env>B", kEnvToB, {64, 31, 117, 48}},
    {"Env>C", kEnvToC, {120, 31, 173, 48}},     {"Nse>A", kNoiseToA, {8, 51, 61, 68}},
    {"Nse>B", kNoiseToB, {64, 51, 117, 68}},    {"Nse>C", kNoiseToC, {120, 51, 173, 68}},
    {"Hold", kEnvHold, {8, 77, 61, 94}},        {"Alt", kEnvAlternate, {64, 77, 117, 94}},
    {"Attack", kEnvAttack, {120, 77, 173, 94}}, {"Cont", kEnvContinue, {8, 97, 61, 114}},
};

// The complete expected tree of the header and both pages. Order does not matter, since each row
// finds its view by rectangle; the rows are also counted per parent to prove nothing else is
// there.
std::vector<Row> layoutRows (const UI::CFrame* frame, const UI::CViewContainer* synth, const UI::CViewContainer* gates)
{
	std::vector<Row> rows;
	// Header row
	rows.push_back ({"wordmark", frame, CRect (12, 12, 166, 34), Kind::kWordmark});
	// The synth tab starts selected, with the accent face and a dark title; the gates tab has the
	// panel face and a dim title.
	rows.push_back ({"synth tab", frame, CRect (182, 12, 240, 34), Kind::kTextButton, "SYNTH", 91, kAccent,
	                 kToolkitDefault, kDarkText});
	rows.push_back ({"gates tab", frame, CRect (242, 12, 300, 34), Kind::kTextButton, "GATES", 92, kPanel,
	                 kToolkitDefault, kDimText});
	// SEND ALL carries the action identifier 30 and, like the preset buttons, shows the accent
	// while pressed.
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
	// The question label covers the previous, menu and next controls, and YES and NO cover the
	// name field and SAVE. The layout test allows this overlap only because the answers and the
	// bar are never visible together.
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
	// Four on-off lock buttons, 22 wide and 26 apart, tagged from 76 and lit in their chip's
	// colour. Chip 4's lock spans 466 to 488.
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
		// The chip panels form a two by two grid. c % 2 picks the column, 368 apart, and c / 2 the
		// row, 133 apart, so chip 3 sits at (12, 133) to (372, 258).
		auto* panel =
		    addPanel (rows, synth, name,
		              CRect (12 + 368 * (c % 2), 133 * (c / 2), 372 + 368 * (c % 2), 125 + 133 * (c / 2)), chip);
		// A missing panel has already failed in addPanel; its inner rows would only repeat that
		// failure.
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
		// Each switch is an on-off button tagged with its chip parameter and lit in the chip's
		// colour when on.
		for (const SwitchPlace& place : kChipSwitchTable)
			rows.push_back ({name + " " + place.title, panel, place.rect, Kind::kTextButton, place.title,
			                 static_cast<int32> (chipParamId (c, place.field)), kControl, chip, kDimText, true});
		// The three knob cells fill the panel's right part, each 56 wide, starting at x 184.
		addKnobCell (rows, panel, chipParamId (c, kEnvPeriod), "Env Per", 184, 31, 56, chip);
		addKnobCell (rows, panel, chipParamId (c, kNoisePeriod), "Nse Per", 240, 31, 56, chip);
		addKnobCell (rows, panel, chipParamId (c, kVolume), "Volume", 296, 31, 56, chip);
	}
	// VOICES spans the page, so it lies under UNISON and the unison buttons. Labels are left out
	// of the overlap check, and that is what allows this.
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
	// The unison buttons carry tags 10 to 21, the channel mode identifiers of MIDI channels 1 to
	// 12. Each is 31 wide and 34 apart, so the twelfth spans 706 to 737.
	for (int i = 0; i < 12; ++i)
		rows.push_back ({"unison " + std::to_string (i + 1), synth, CRect (332 + 34 * i, 265, 363 + 34 * i, 281),
		                 Kind::kTextButton, std::to_string (i + 1), 10 + i, kControl, kAccent, kDimText, true});
	for (int32 v = 0; v < 12; ++v)
	{
		const CColor& chip = kChipColors[v / 3];
		const std::string label = voiceLabel (v).text;
		// Voice strips are 58 wide and 60 apart from x 17, each in the colour of chip v / 3. The
		// three knob cells inside are stacked 72 apart from y 27.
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
		// Gate strips use the same columns on the gates page but run taller, down to 527. They
		// hold a mode button and six knob cells, 72 apart from y 50.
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
		// The mode button is a kick button with the control face. It uses the chip colour when
		// pressed and for its title, which reads Voice at defaults.
		rows.push_back ({"gate mode " + label, strip, CRect (4, 19, 54, 32), Kind::kTextButton, "Voice",
		                 static_cast<int32> (gateParamId (g, kGateMode)), kControl, chip, chip});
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
		bool selected = i == 0; // kSlotId starts at slot 1
		// The selected slot has the accent face and a dark title, the others the control face and
		// dim titles. These buttons have no pressed face of their own.
		rows.push_back ({"slot " + std::to_string (i + 1), gates, CRect (108 + 28 * i, 541, 134 + 28 * i, 561),
		                 Kind::kTextButton, std::to_string (i + 1), 1031 + i, selected ? kAccent : kControl,
		                 kToolkitDefault, selected ? kDarkText : kDimText});
	}
	// LOAD and SAVE carry the action identifiers 32 and 33.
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
	// YES and NO lie within the hint's span. The hint is a label, so it is excluded from the
	// overlap check.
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
	// The gates status line sits 17 lower than the synth one, below the slot row. That matches the
	// 17 pixels by which the gates page is shown taller, 633 against 616.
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

// The frame holds the full 633 of the taller gates page. The synth page, shown first, asks the
// host for only 616 of it.
TEST (Editor, ViewTreeMatchesTheLayoutTables)
{
	DirectController<> direct;
	auto editor = openEditor (direct.controller);
	UI::CFrame* frame = editor->getFrame ();
	ASSERT_NE (frame, nullptr);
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
		// The pages are transparent, so the frame's background shows through them.
		EXPECT_EQ (page->getBackgroundColor ().alpha, 0);
	}
	EXPECT_TRUE (synth->isVisible ());
	EXPECT_FALSE (gates->isVisible ());

	std::vector<Row> rows = layoutRows (frame, synth, gates);
	std::map<const UI::CViewContainer*, size_t> rowsPerParent {{frame, 2}}; // the pages
	// Rows under a panel that was not found are never added, so that panel's child count is never
	// compared.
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
		// Identifiers 22 to 33 cover the channel modes of channels 13 to 16 and the actions.
		// getControl answers null for all of them, even where a button carries the identifier as
		// its tag, as SEND ALL does with 30.
		bool shown = !(info.id >= 22 && info.id <= 33);
		UI::CControl* control = editor->getControl (info.id);
		// The registry is checked both ways: no control for those identifiers, and exactly one for
		// each other parameter, tagged with its identifier.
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
	// The bounds are in the container's own coordinates. Each child is therefore checked before
	// its rectangle is moved into frame coordinates by the container's origin.
	for (UI::CView* child : container.getChildren ())
	{
		CRect rect = child->getViewSize ();
		EXPECT_TRUE (rect.left >= bounds.left && rect.top >= bounds.top && rect.right <= bounds.right &&
		             rect.bottom <= bounds.bottom)
		    << ::testing::PrintToString (rect) << " lies outside " << ::testing::PrintToString (bounds);
		rect.offset (origin.x, origin.y);
		// A nested container's bounds are clipped to what the outer bounds leave of it. A strip
		// that runs below the visible height has its children checked against the visible part
		// only.
		if (auto* inner = child->asViewContainer ())
			collectControls (*inner, UI::CPoint (rect.left, rect.top),
			                 CRect (0, 0, std::min (rect.getWidth (), bounds.right - child->getViewSize ().left),
			                        std::min (rect.getHeight (), bounds.bottom - child->getViewSize ().top)),
			                 controls);
		// A container is not a control, so it is only walked, never collected. Labels count only
		// when they are editable fields.
		auto* control = dynamic_cast<const UI::CControl*> (child);
		bool plainLabel = dynamic_cast<const UI::CTextLabel*> (child) && !dynamic_cast<const UI::CTextEdit*> (child);
		if (control && !plainLabel)
			controls.push_back ({control, rect});
	}
}

// The comparisons are strict, so rectangles that only share an edge, such as (0, 0, 10, 10) and
// (10, 0, 20, 10), do not overlap.
bool overlap (const CRect& a, const CRect& b)
{
	return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

/** The answers to the preset bar's question and the bar's own controls, which they take the
    place of while it is asked: never shown together. */
bool takeTurns (int32 a, int32 b)
{
	// The bar is the tag range kPresetMenuTag through kSavePresetTag. A pair with one answer and
	// one bar control is checked for opposite visibility instead of overlap.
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
	// The height of the host window for each page. Whatever lies below it is out of view and is
	// not checked.
	const int32 visibleHeights[2] = {kSynthPageHeight, kGatesPageHeight};

	// The header's rows: everything that is not a page lies above the pages.
	std::vector<PlacedControl> header;
	// Everything on the frame except the two pages belongs to the header and must fit above
	// kHeaderHeight.
	for (UI::CView* child : frame.getChildren ())
		if (child != pages[0] && child != pages[1])
		{
			const CRect& rect = child->getViewSize ();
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
		// Every pair is compared: controls that take turns must differ in visibility, and every
		// other pair must not overlap.
		for (size_t i = 0; i < controls.size (); ++i)
			for (size_t j = i + 1; j < controls.size (); ++j)
				if (takeTurns (controls[i].control->getTag (), controls[j].control->getTag ()))
					EXPECT_NE (controls[i].control->isVisible (), controls[j].control->isVisible ());
				else
					EXPECT_FALSE (overlap (controls[i].rect, controls[j].rect))
					    << "controls " << controls[i].control->getTag () << " and " << controls[j].control->getTag ()
					    << " overlap at " << ::testing::PrintToString (controls[i].rect) << " and "
					    << ::testing::PrintToString (controls[j].rect);
		// Fields are skipped because each value field shares its knob's tag. Header controls are
		// skipped here because they are counted once below.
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
		const bool none = (info.id >= 22 && info.id <= 25) || info.id == kSlotId;
		EXPECT_EQ (controlsPerTag[tag], none ? 0 : 1) << "parameter " << info.id;
		if (editor->getControl (info.id))
		{
			EXPECT_EQ (editor->getControl (info.id)->getTag (), tag);
		}
	}
	// One button per slot, each counted once under its own tag from kSlotButtonTagBase.
	for (int32 slot = 0; slot < kNumSlots; ++slot)
		EXPECT_EQ (controlsPerTag[kSlotButtonTagBase + slot], 1) << "slot button " << slot + 1;
	// And nothing else: the editor's own controls (zoom menu, tabs, undo and the rest of its row)
	// besides.
	size_t parameterTags = 0;
	// Five parameters have no control: 22 to 25 and kSlotId. So a tag outside the editor's own
	// ranges that belongs to no parameter would push this count above the parameter count less
	// five.
	for (const auto& [tag, count] : controlsPerTag)
		if (tag != kZoomMenuTag && tag != kSynthTabTag && tag != kGatesTabTag &&
		    !(tag >= kReplacePresetTag && tag <= kKeepSlotTag) && !(tag >= kUndoTag && tag <= kWiringLockTag) &&
		    !(tag >= kSlotButtonTagBase && tag < kSlotButtonTagBase + kNumSlots))
			parameterTags += count > 0 ? 1 : 0;
	EXPECT_EQ (parameterTags, static_cast<size_t> (direct.controller->getParameterCount () - 5));
}

//------------------------------------------------------------------------
// Enabling and dimming

struct Enabling
{
	ParamID id;
	bool enabled;
	float alpha;
};

// Each control is looked up by identifier, and both mouse enabling and alpha are checked. A
// control that is dimmed but still clickable, or the reverse, fails.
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

// The four envelope shape switches and the envelope period of one chip. They are expected all
// enabled at full alpha or all disabled at 0.4.
std::vector<Enabling> envelopeControls (int32 chip, bool enabled)
{
	std::vector<Enabling> result;
	for (int32 field : {kEnvHold, kEnvAlternate, kEnvAttack, kEnvContinue, kEnvPeriod})
		result.push_back ({chipParamId (chip, field), enabled, enabled ? 1.0f : 0.4f});
	return result;
}

// At defaults nothing is routed, so every chip's envelope and noise controls are disabled and
// dimmed while volume stays live. Env>B on chip 1 enables that chip's envelope controls only,
// leaving its noise period dimmed and chip 2 untouched; switching it off dims them again.
TEST (Editor, RoutingSwitchesEnableTheEnvelopeAndNoiseControlsOfTheirChip)
{
	DirectController<> direct;
	auto editor = openEditor (direct.controller);
	for (int32 c = 0; c < 4; ++c)
	{
		expectEnabling (*editor, envelopeControls (c, false), "defaults");
		expectEnabling (*editor, {{chipParamId (c, kNoisePeriod), false, 0.4f}, {chipParamId (c, kVolume), true, 1.f}},
		                "defaults");
	}
	// Through the controller, as from host automation.
	direct.controller->setParamNormalized (chipParamId (0, kEnvToB), 1.0);
	expectEnabling (*editor, envelopeControls (0, true), "chip 1 Env>B on");
	expectEnabling (*editor, {{chipParamId (0, kNoisePeriod), false, 0.4f}}, "chip 1 Env>B on");
	expectEnabling (*editor, envelopeControls (1, false), "chip 1 Env>B on");

	// Noise routing enables the noise period alone; chip 2's envelope controls stay dimmed.
	direct.controller->setParamNormalized (chipParamId (1, kNoiseToA), 1.0);
	expectEnabling (*editor, {{chipParamId (1, kNoisePeriod), true, 1.f}}, "chip 2 Nse>A on");
	expectEnabling (*editor, envelopeControls (1, false), "chip 2 Nse>A on");

	direct.controller->setParamNormalized (chipParamId (0, kEnvToB), 0.0);
	expectEnabling (*editor, envelopeControls (0, false), "chip 1 Env>B off again");
}

// Normalised 0, 0.5 and 1 select Voice, Clock and Note. Each mode enables only the knobs it uses
// and dims the rest to alpha 0.35, lower than the chips' 0.4.
TEST (Editor, GateModeDecidesTitleAndWhichKnobsApply)
{
	const int32 fields[6] = {kGateAyVoice, kGateClockDiv, kGateNoteChannel, kGateNote, kGateLength, kGateMinVelocity};
	struct Case
	{
		ParamValue mode;
		const char* title;
		bool enabled[6];
	} cases[] = {
	    {0.0, "Voice", {true, false, false, false, false, false}},
	    {0.5, "Clock", {false, true, false, false, false, false}},
	    {1.0, "Note", {false, false, true, true, true, true}},
	};
	// Checks one strip: the mode button's title and the enabling of its six knobs, in the order of
	// fields.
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
		direct.controller->setParamNormalized (gateParamId (4, kGateMode), c.mode);
		expectStrip (*editor, 4, c, "notified");
		// Strip 5, next to the changed strip 4, must stay in the default Voice mode throughout.
		expectStrip (*editor, 5, cases[0], "its neighbour");
	}

	// A restored state sets every strip at once, and the page and zoom it carries.
	DeviceState state;
	// Strip g is set to mode g % 3, so all three modes appear on every chip's strips.
	for (int32 g = 0; g < 12; ++g)
		state.setNormalized (gateParamId (g, kGateMode), cases[g % 3].mode);
	state.editorPage = 1;
	state.editorZoom = 1.25;
	MemoryStream stream;
	ASSERT_TRUE (state.writeTo (&stream));
	stream.seek (0, IBStream::kIBSeekSet, nullptr);
	// The state arrives through setComponentState, as a host restores it. The open editor must
	// update every strip and take the page and zoom the state carries.
	ASSERT_EQ (direct.controller->setComponentState (&stream), kResultOk);
	for (int32 g = 0; g < 12; ++g)
		expectStrip (*editor, g, cases[g % 3], "restored");
	EXPECT_EQ (editor->getPage (), 1);
	EXPECT_EQ (editor->getZoom (), 1.25);
	EXPECT_EQ (editor->getFrame ()->getZoom (), 1.25);
	// At 125 % on the gates page: 752 * 1.25 = 940, and 633 * 1.25 = 791.25, taken as 791.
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
	tresult PLUGIN_API getParameterInfo (int32 index, ParameterInfo& info) override
	{
		// Every read is counted, including those the editor makes while refreshing the status.
		++infoReads;
		return ZorvaniController::getParameterInfo (index, info);
	}
	int infoReads = 0;
};

TEST (Editor, SendAllStatusIsRecomputedForVoiceNoteChannelsOnly)
{
	DirectController<CountingController> direct;
	auto editor = openEditor (direct.controller);
	UI::CTextButton* sendAll = editor->getSendAllButton ();
	ASSERT_NE (sendAll, nullptr);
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
		const int before = direct.controller->infoReads;
		direct.controller->setParamNormalized (c.id, 0.75);
		// A refresh reads every parameter once, so the difference is either the full parameter
		// count or zero. A gate's note channel must not trigger a refresh, although it is also a
		// note channel.
		EXPECT_EQ (direct.controller->infoReads - before, c.refreshes ? parameterCount : 0) << c.what;
		// The voice note channels are kept inside 1..12, so the status stays ready.
		EXPECT_EQ (sendAll->getTitle (), "SEND ALL") << c.what;
		EXPECT_EQ (sendAll->getFrameColor (), kBorder) << c.what;
		EXPECT_EQ (sendAll->getTextColor (), kText) << c.what;
		EXPECT_EQ (sendAll->getTooltipText (), kReadyTooltip) << c.what;
	}
	// The ready button also stays clickable.
	EXPECT_TRUE (sendAll->getMouseEnabled ());
}

//------------------------------------------------------------------------
// Zoom, content scale, and a closed editor

TEST (Editor, ZoomAndContentScaleSetTheFrameAndTheRequestedSize)
{
	DirectController<> direct;
	{
		auto editor = openEditor (direct.controller);
		// A fresh editor shows the synth page at 100 %, 752 by 616.
		EXPECT_EQ (sizeOf (*editor).getHeight (), 616);
		// The host's content scale multiplies into the frame zoom: 752 * 1.5 = 1128 and 616 * 1.5
		// = 924.
		EXPECT_EQ (editor->setContentScaleFactor (1.5f), kResultOk);
		EXPECT_EQ (editor->getFrame ()->getZoom (), 1.5);
		EXPECT_EQ (sizeOf (*editor).getWidth (), 1128);
		EXPECT_EQ (sizeOf (*editor).getHeight (), 924);
		// The same factor again changes nothing; factors no window could be sized from are
		// refused, and change nothing either.
		const float inf = std::numeric_limits<float>::infinity ();
		struct ScaleCase
		{
			float factor;
			tresult answer;
		} scales[] = {
		    {1.5f, kResultOk},     {0.f, kResultFalse},  {-2.f, kResultFalse},
		    {0.24f, kResultFalse}, {8.5f, kResultFalse}, {1e9f, kResultFalse},
		    {inf, kResultFalse},   {-inf, kResultFalse}, {std::numeric_limits<float>::quiet_NaN (), kResultFalse}};
		// Repeating 1.5 is accepted and every other factor is refused. After each call the scale,
		// the frame zoom and the size must still be those of 1.5.
		for (const ScaleCase& c : scales)
		{
			SCOPED_TRACE (c.factor);
			EXPECT_EQ (editor->setContentScaleFactor (c.factor), c.answer);
			EXPECT_EQ (editor->getContentScale (), 1.5);
			EXPECT_EQ (editor->getFrame ()->getZoom (), 1.5);
			EXPECT_EQ (sizeOf (*editor).getWidth (), 1128);
			EXPECT_EQ (sizeOf (*editor).getHeight (), 924);
		}
		// The ends of the range are taken.
		EXPECT_EQ (editor->setContentScaleFactor (8.f), kResultOk);
		// 8 gives 752 * 8 = 6016 and 0.25 gives 188, so both ends of the range are inclusive.
		EXPECT_EQ (sizeOf (*editor).getWidth (), 6016);
		EXPECT_EQ (editor->setContentScaleFactor (0.25f), kResultOk);
		EXPECT_EQ (sizeOf (*editor).getWidth (), 188);
		// Back to 1, so that the zoom entry chosen below is the only factor in the size.
		EXPECT_EQ (editor->setContentScaleFactor (1.f), kResultOk);

		// The 75 % entry, chosen as the pop-up list does.
		editor->getZoomMenu ()->selectEntry (1);
		// The choice is stored on the controller, where the next editor reads it. 564 by 462 is 75
		// % of 752 by 616.
		EXPECT_EQ (direct.controller->editorZoom, 0.75);
		EXPECT_EQ (sizeOf (*editor).getWidth (), 564);
		EXPECT_EQ (sizeOf (*editor).getHeight (), 462);
	}
	{
		// A second editor of the same controller opens at the stored 75 %, with entry 1 marked.
		auto editor = openEditor (direct.controller);
		EXPECT_EQ (editor->getZoom (), 0.75);
		EXPECT_EQ (editor->getZoomMenu ()->getCurrentIndex (), 1);
	}
	// A zoom no entry has: kept as it is, the menu shows 100 %.
	direct.controller->editorZoom = 1.1;
	auto editor = openEditor (direct.controller);
	EXPECT_EQ (editor->getZoom (), 1.1);
	EXPECT_EQ (editor->getFrame ()->getZoom (), 1.1);
	EXPECT_EQ (editor->getZoomMenu ()->getCurrentIndex (), 2);
}

//------------------------------------------------------------------------
// Size requests as hosts answer them

/** A host's plug frame: keeps the size of its window and answers resizeView in its own way. */
class TestPlugFrame : public Host::HostOwned<IPlugFrame>
{
public:
	enum class Behaviour
	{
		kSkipsCurrentSize, // leaves a request equal to the view's current size alone, else resizes and calls onSize
		kNeverCallsOnSize  // resizes its window and accepts, but never tells the view
	};
	explicit TestPlugFrame (Behaviour behaviour) : behaviour (behaviour) {}

	// Records what the view reports as its size while it asks, then either skips or resizes the
	// window; only kSkipsCurrentSize calls onSize back. If the view changed its own size before
	// asking, the skipping host would see a request equal to the current size and ignore it.
	tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
	{
		if (!view || !newSize)
			return kInvalidArgument;
		ViewRect current {};
		view->getSize (&current);
		reportedDuringRequest.push_back (current);
		if (behaviour == Behaviour::kSkipsCurrentSize && current.getWidth () == newSize->getWidth () &&
		    current.getHeight () == newSize->getHeight ())
			return kResultTrue;
		window = *newSize;
		if (behaviour == Behaviour::kSkipsCurrentSize)
			view->onSize (newSize);
		return kResultTrue;
	}

	Behaviour behaviour;
	ViewRect window;
	std::vector<ViewRect> reportedDuringRequest; // what getSize said while each request was made
};

TEST (Editor, HostsThatSkipRedundantRequestsOrNeverCallOnSizeEndAtThePageSize)
{
	struct Case
	{
		double zoom;
		float contentScale;
		int32 synthWidth, synthHeight, gatesWidth, gatesHeight;
	} cases[] = {
	    {1.0, 1.f, 752, 616, 752, 633},
	    {1.5, 1.f, 1128, 924, 1128, 949},
	    {1.5, 2.f, 2256, 1848, 2256, 1899},
	};
	for (auto behaviour : {TestPlugFrame::Behaviour::kSkipsCurrentSize, TestPlugFrame::Behaviour::kNeverCallsOnSize})
		for (const Case& c : cases)
		{
			SCOPED_TRACE (::testing::Message ()
			              << (behaviour == TestPlugFrame::Behaviour::kSkipsCurrentSize ? "skips redundant requests"
			                                                                           : "never calls onSize")
			              << ", zoom " << c.zoom << ", content scale " << c.contentScale);
			DirectController<> direct;
			direct.controller->editorZoom = c.zoom;
			TestPlugFrame plugFrame (behaviour);
			auto editor = Steinberg::owned (new ZorvaniEditor (direct.controller));
			// The window starts at the editor's size, as a host would open it, before the frame is
			// attached.
			plugFrame.window = sizeOf (*editor);
			editor->setFrame (&plugFrame);
			ASSERT_TRUE (editor->openOffscreen ());
			editor->setContentScaleFactor (c.contentScale);
			editor->setPage (0);
			// By now the window must hold the synth page's size at this zoom and scale, whichever
			// way the host behaves.
			EXPECT_EQ (plugFrame.window.getWidth (), c.synthWidth);
			EXPECT_EQ (plugFrame.window.getHeight (), c.synthHeight);

			const ViewRect before = sizeOf (*editor);
			plugFrame.reportedDuringRequest.clear ();
			editor->setPage (1); // the gates tab
			// Exactly one request per page change, made while getSize still gives the old height.
			// Otherwise the skipping host would see its own target and ignore the request.
			ASSERT_EQ (plugFrame.reportedDuringRequest.size (), 1u);
			EXPECT_EQ (plugFrame.reportedDuringRequest[0].getHeight (), before.getHeight ())
			    << "the view still reports its old size while it asks";
			EXPECT_EQ (plugFrame.window.getWidth (), c.gatesWidth);
			EXPECT_EQ (plugFrame.window.getHeight (), c.gatesHeight) << "the slot row must fit";
			// The view's own size must end at the gates size with either host, so the view takes
			// the size itself when onSize never comes.
			EXPECT_EQ (sizeOf (*editor).getWidth (), c.gatesWidth);
			EXPECT_EQ (sizeOf (*editor).getHeight (), c.gatesHeight);

			// And back: the synth page's height again.
			editor->setPage (0);
			EXPECT_EQ (plugFrame.window.getHeight (), c.synthHeight);
			EXPECT_EQ (sizeOf (*editor).getHeight (), c.synthHeight);
			// The editor is closed and detached from plugFrame before that frame leaves scope at
			// the end of the iteration.
			editor->close ();
			editor->setFrame (nullptr);
		}
}

/** A host that refuses every size request: the view takes its size all the same. */
class RefusingPlugFrame : public TestPlugFrame
{
public:
	RefusingPlugFrame () : TestPlugFrame (Behaviour::kNeverCallsOnSize) {}
	// Every request is refused, and onSize never arrives.
	tresult PLUGIN_API resizeView (IPlugView*, ViewRect*) override { return kResultFalse; }
};

TEST (Editor, RefusedSizeRequestIsTakenAtOnce)
{
	DirectController<> direct;
	RefusingPlugFrame plugFrame;
	auto editor = Steinberg::owned (new ZorvaniEditor (direct.controller));
	editor->setFrame (&plugFrame);
	ASSERT_TRUE (editor->openOffscreen ());
	editor->setPage (1);
	// Even though the request was refused, the view and its frame take the gates page's 633 at
	// once.
	EXPECT_EQ (sizeOf (*editor).getHeight (), 633);
	EXPECT_EQ (editor->getFrame ()->getViewSize ().getHeight (), 633);
	editor->close ();
	editor->setFrame (nullptr);
}

//------------------------------------------------------------------------
// The user's zoom and page saved with the project

/** One session of a host's project: a processor and its controller, new instances. */
struct ProjectSession
{
	IPtr<ZorvaniProcessor> processor = Steinberg::owned (new ZorvaniProcessor);
	// Made with createEditor, so that createView builds the editor these tests open.
	IPtr<ZorvaniController> controller = Steinberg::owned (new ZorvaniController (&createEditor));

	ProjectSession ()
	{
		EXPECT_EQ (processor->initialize (Host::hostContext ()), kResultOk);
		EXPECT_EQ (controller->initialize (Host::hostContext ()), kResultOk);
	}
	// Terminated in the reverse order of initialisation.
	~ProjectSession ()
	{
		controller->terminate ();
		processor->terminate ();
	}

	/** What a host writes into its project: both states. */
	void save (MemoryStream& component, MemoryStream& own) const
	{
		EXPECT_EQ (processor->getState (&component), kResultOk);
		EXPECT_EQ (controller->getState (&own), kResultOk);
	}
	/** What a host does when it opens the project: the component state to both, then the controller's own. */
	void open (MemoryStream& component, MemoryStream* own)
	{
		// The component stream is rewound before each reader, because a read moves the stream's
		// position.
		component.seek (0, IBStream::kIBSeekSet, nullptr);
		EXPECT_EQ (processor->setState (&component), kResultOk);
		component.seek (0, IBStream::kIBSeekSet, nullptr);
		EXPECT_EQ (controller->setComponentState (&component), kResultOk);
		// own is null for projects that carry no controller state; the older-project test opens
		// one that way.
		if (own)
		{
			own->seek (0, IBStream::kIBSeekSet, nullptr);
			EXPECT_EQ (controller->setState (own), kResultOk);
		}
	}
	/** The editor the host asks for, built without a window. */
	IPtr<ZorvaniEditor> createEditorView () const
	{
		// The view comes back owned. The cast IPtr takes its own reference, so the editor outlives
		// view when this returns.
		IPtr<IPlugView> view = Steinberg::owned (controller->createView (ViewType::kEditor));
		IPtr<ZorvaniEditor> editor = dynamic_cast<ZorvaniEditor*> (view.get ());
		EXPECT_NE (editor, nullptr);
		if (editor)
		{
			EXPECT_TRUE (editor->openOffscreen ());
		}
		return editor;
	}
};

// Zoom and page are chosen through the editor, which is then closed, and both states are saved. A
// new session opening those streams must restore them: 150 % of 752 by 633 is 1128 by 949.
TEST (Editor, ZoomAndPageTheUserChoseSurviveASaveAndReopen)
{
	MemoryStream component, own;
	{
		ProjectSession first;
		auto editor = first.createEditorView ();
		editor->getZoomMenu ()->selectEntry (4); // 150 %
		editor->setPage (1);                     // the gates tab
		editor->close ();
		first.save (component, own);
	}
	ProjectSession reopened;
	reopened.open (component, &own);
	auto editor = reopened.createEditorView ();
	EXPECT_EQ (editor->getZoom (), 1.5);
	EXPECT_EQ (editor->getPage (), 1);
	EXPECT_EQ (editor->getZoomMenu ()->getCurrentIndex (), 4);
	EXPECT_EQ (editor->getFrame ()->getZoom (), 1.5);
	EXPECT_EQ (sizeOf (*editor).getWidth (), 1128);
	EXPECT_EQ (sizeOf (*editor).getHeight (), 949);

	// An editor that is open while the host opens another project follows it.
	MemoryStream otherComponent, otherOwn;
	{
		ProjectSession other;
		// The other project's zoom and page are set on its controller before it is saved.
		other.controller->editorZoom = 0.75;
		other.controller->editorPage = 0;
		other.save (otherComponent, otherOwn);
	}
	// Opening into the same session while its editor is open must move the editor too. 75 % of the
	// synth page's 616 is 462.
	reopened.open (otherComponent, &otherOwn);
	EXPECT_EQ (editor->getZoom (), 0.75);
	EXPECT_EQ (editor->getPage (), 0);
	EXPECT_EQ (sizeOf (*editor).getHeight (), 462);
}

/** The controller's own state as a host saves it: version, zoom, page. */
void writeOwnState (MemoryStream& stream, double zoom, int32 page)
{
	ProjectSession session;
	session.controller->editorZoom = zoom;
	session.controller->editorPage = page;
	ASSERT_EQ (session.controller->getState (&stream), kResultOk);
	// Rewound, so the caller reads the state from its start.
	stream.seek (0, IBStream::kIBSeekSet, nullptr);
}

TEST (Editor, ZoomMenuFollowsAZoomThatARestoredStateBrings)
{
	// As the stand-alone application opens a preset saved at 150 % on the gates page.
	MemoryStream own;
	writeOwnState (own, 1.5, 1);
	ProjectSession session;
	auto editor = session.createEditorView ();
	// Before the state arrives, the menu shows the 100 % a fresh controller starts with.
	ASSERT_EQ (editor->getZoomMenu ()->getDisplayString (), "100%");
	// The controller's own state alone must reach the open editor's zoom, page and marked menu
	// entry.
	ASSERT_EQ (session.controller->setState (&own), kResultOk);
	EXPECT_EQ (editor->getZoom (), 1.5);
	EXPECT_EQ (editor->getPage (), 1);
	EXPECT_EQ (editor->getZoomMenu ()->getCurrentIndex (), 4) << "the entry the list marks";
	EXPECT_EQ (editor->getZoomMenu ()->getDisplayString (), "150%");
}

/** A host's component handler that offers IComponentHandler2 and records what it is told. */
class DirtyRecordingHandler : public Host::HostOwned<IComponentHandler, IComponentHandler2>
{
public:
	tresult PLUGIN_API beginEdit (ParamID) override { return kResultOk; }
	tresult PLUGIN_API performEdit (ParamID, ParamValue) override
	{
		++performs;
		return kResultOk;
	}
	tresult PLUGIN_API endEdit (ParamID) override { return kResultOk; }
	tresult PLUGIN_API restartComponent (int32 flags) override
	{
		// The flags are OR-ed together, so any restart request made during a case remains visible.
		restartFlags |= flags;
		return kResultOk;
	}
	tresult PLUGIN_API setDirty (TBool state) override
	{
		// One entry per call, true when the project is marked modified.
		dirtyCalls.push_back (state != 0);
		return kResultOk;
	}
	// The editor-request and group-edit calls are not exercised and answer kNotImplemented.
	tresult PLUGIN_API requestOpenEditor (FIDString) override { return kNotImplemented; }
	tresult PLUGIN_API startGroupEdit () override { return kNotImplemented; }
	tresult PLUGIN_API finishGroupEdit () override { return kNotImplemented; }

	std::vector<bool> dirtyCalls;
	int performs = 0;
	int32 restartFlags = 0;
};

// A user's real change of zoom or page marks the project modified once each. Choosing what is
// already shown, or a content scale set by the host, marks nothing. None of these may count as a
// parameter edit or ask the host to restart.
TEST (Editor, ChoosingAnotherZoomOrPageMarksTheProjectModified)
{
	struct Case
	{
		const char* what;
		std::function<void (ZorvaniEditor&)> act;
		size_t dirtyCalls;
	} cases[] = {
	    {"the 150 % entry", [] (ZorvaniEditor& e) { e.getZoomMenu ()->selectEntry (4); }, 1},
	    {"the gates tab", [] (ZorvaniEditor& e) { e.setPage (1); }, 1},
	    {"zoom, then page", [] (ZorvaniEditor& e) { e.getZoomMenu ()->selectEntry (0), e.setPage (1); }, 2},
	    {"the entry shown already", [] (ZorvaniEditor& e) { e.getZoomMenu ()->selectEntry (2); }, 0},
	    {"the page shown already", [] (ZorvaniEditor& e) { e.setPage (0); }, 0},
	    {"a content scale of the host's", [] (ZorvaniEditor& e) { e.setContentScaleFactor (2.f); }, 0},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		ProjectSession session;
		DirtyRecordingHandler handler;
		ASSERT_EQ (session.controller->setComponentHandler (&handler), kResultOk);
		auto editor = session.createEditorView ();
		ASSERT_TRUE (handler.dirtyCalls.empty ()) << "opening the editor changes nothing";
		c.act (*editor);
		// A vector of c.dirtyCalls true values checks both the number of calls and that each call
		// passed true.
		EXPECT_EQ (handler.dirtyCalls, std::vector<bool> (c.dirtyCalls, true));
		EXPECT_EQ (handler.performs, 0) << "no parameter changed";
		EXPECT_EQ (handler.restartFlags, 0) << "hosts would re-read every parameter";
		editor->close ();
		session.controller->setComponentHandler (nullptr);
	}

	// A project opened, or another one, with the editor open: the host made the change itself.
	ProjectSession session;
	DirtyRecordingHandler handler;
	ASSERT_EQ (session.controller->setComponentHandler (&handler), kResultOk);
	auto editor = session.createEditorView ();
	MemoryStream own;
	writeOwnState (own, 0.75, 1);
	ASSERT_EQ (session.controller->setState (&own), kResultOk);
	EXPECT_EQ (editor->getPage (), 1);
	EXPECT_TRUE (handler.dirtyCalls.empty ());
	editor->close ();
	session.controller->setComponentHandler (nullptr);
}

TEST (Editor, ProjectWithoutTheControllerStateOpensWithTheZoomAndPageOfTheProcessorStream)
{
	// Projects saved before the controller had a state of its own carry zoom and page only in
	// the processor's stream.
	DeviceState older;
	// DeviceState carries the editor's zoom and page in the component stream. With no controller
	// state at all, the editor must take them from there.
	older.editorZoom = 1.25;
	older.editorPage = 1;
	MemoryStream component;
	ASSERT_TRUE (older.writeTo (&component));
	ProjectSession session;
	session.open (component, nullptr);
	auto editor = session.createEditorView ();
	EXPECT_EQ (editor->getZoom (), 1.25);
	EXPECT_EQ (editor->getPage (), 1);
}

TEST (Editor, ClosedEditorIgnoresNotificationsAndIsNoLongerAnObserver)
{
	DirectController<> direct;
	auto editor = openEditor (direct.controller);
	editor->close ();
	// After close the editor drops its frame and its controls, so getControl finds nothing.
	EXPECT_EQ (editor->getFrame (), nullptr);
	EXPECT_EQ (editor->getControl (chipParamId (0, kVolume)), nullptr);

	const ViewRect before = sizeOf (*editor);
	// The controller's stored page and zoom change, and the editor's notification methods are
	// called. A closed editor must keep page 0, zoom 1 and its size.
	direct.controller->editorPage = 1;
	direct.controller->editorZoom = 2.0;
	editor->componentStateRestored ();
	editor->parameterChanged (gateParamId (0, kGateMode), 1.0);
	EXPECT_EQ (editor->getPage (), 0);
	EXPECT_EQ (editor->getZoom (), 1.0);
	EXPECT_EQ (sizeOf (*editor).getWidth (), before.getWidth ());
	EXPECT_EQ (sizeOf (*editor).getHeight (), before.getHeight ());

	// Gone entirely: a controller that still held it would call freed memory here.
	editor = nullptr;
	// A parameter change and a state restore after the editor is released must both still succeed
	// on the controller.
	EXPECT_EQ (direct.controller->setParamNormalized (voiceParamId (0, kVoiceNoteChannel), 0.5), kResultOk);
	DeviceState state;
	MemoryStream stream;
	ASSERT_TRUE (state.writeTo (&stream));
	stream.seek (0, IBStream::kIBSeekSet, nullptr);
	EXPECT_EQ (direct.controller->setComponentState (&stream), kResultOk);
}

//------------------------------------------------------------------------
// Both pages drawn off screen

TEST (Editor, PagesDrawTheirColoursAndDimming)
{
	DirectController<> direct;
	// These are set before the editor opens, so it must draw them from the start. Chip 1's
	// envelope goes to A, gate 1B is in Clock mode, and the slot is 3/7, the fourth of eight
	// slots.
	direct.controller->setParamNormalized (chipParamId (0, kEnvToA), 1.0);
	direct.controller->setParamNormalized (gateParamId (1, kGateMode), 0.5);
	direct.controller->setParamNormalized (kSlotId, 3.0 / 7.0);
	auto editor = openEditor (direct.controller);
	UI::CFrame& frame = *editor->getFrame ();

	// The PNGs go to gtest's temporary folder for inspection by eye; the pixels checked below
	// decide the test.
	UI::OffscreenImage synth = UI::renderFrameToImage (frame);
	EXPECT_TRUE (UI::writeImageToPng (synth, ::testing::TempDir () + "zorvani_editor_synth_page.png"));
	editor->setPage (1);
	UI::OffscreenImage gates = UI::renderFrameToImage (frame);
	EXPECT_TRUE (UI::writeImageToPng (gates, ::testing::TempDir () + "zorvani_editor_gates_page.png"));

	// A tolerance of one per channel absorbs rounding in the blend; alpha is not compared.
	auto near = [] (const CColor& a, const CColor& b) {
		return std::abs (a.red - b.red) <= 1 && std::abs (a.green - b.green) <= 1 && std::abs (a.blue - b.blue) <= 1;
	};
	// Source over at the given alpha. Chip 2's dimmed Hold face is kControl over kPanel at 0.4:
	// red 42 + 0.4 * 16 = 48.4, rounded to 48.
	auto blend = [] (const CColor& over, const CColor& under, double alpha) {
		auto mix = [alpha] (int a, int b) { return static_cast<uint8_t> (std::lround (b + alpha * (a - b))); };
		return CColor (mix (over.red, under.red), mix (over.green, under.green), mix (over.blue, under.blue));
	};
	// Accent bars: strip i takes the colour of chip i / 3, on both pages.
	for (int i = 0; i < 12; ++i)
	{
		// x 46 + 60 i is the middle of strip i, 17 + 29. y 354 is one row into a voice strip's
		// accent bar (58 + 295 + 1), and 96 one row into a gate strip's (58 + 37 + 1).
		EXPECT_EQ (synth.getPixel (46 + 60 * i, 354), kChipColors[i / 3]) << "voice strip " << i;
		EXPECT_EQ (gates.getPixel (46 + 60 * i, 96), kChipColors[i / 3]) << "gate strip " << i;
	}
	// Probes are in page coordinates plus the header's 58. Chip 1's Hold switch at (8, 77) in a
	// panel at (12, 0) lands at (20, 135), so (24, 139) is inside it. x 76 on the gates page falls
	// in the gap between strips 1A and 1B, where chip 1's panel would show if the synth page were
	// drawn.
	struct Probe
	{
		const char* what;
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
	for (const Probe& p : probes)
		EXPECT_PRED2 (near, p.image.getPixel (p.x, p.y), p.color) << p.what;

	// Gate 1B in Clock mode: the knob track (shadow colour) shows in full only on Clk Div; the
	// others are drawn at alpha 0.35. Gate 1A in Voice mode: only AY Vc.
	auto trackPixels = [&] (int gate, int knob) {
		// A gate strip's knob sits 8 in from the strip's left, (58 - 42) / 2, and 50 + 72 * knob
		// below the strip's top at 37.
		int left = 17 + 60 * gate + 8, top = kHeaderHeight + 37 + 50 + 72 * knob, count = 0;
		for (int y = top; y < top + 42; ++y)
			for (int x = left; x < left + 42; ++x)
				count += gates.getPixel (x, y) == kControl ? 1 : 0;
		return count;
	};
	for (int knob = 0; knob < 6; ++knob)
	{
		// Gate 1B, strip 1, is in Clock mode, so only Clk Div (knob 1) counts. Gate 1A keeps Voice
		// mode, so only AY Vc (knob 0) counts.
		EXPECT_EQ (trackPixels (1, knob) > 0, knob == 1) << "gate 1B knob " << knob;
		EXPECT_EQ (trackPixels (0, knob) > 0, knob == 0) << "gate 1A knob " << knob;
	}
}

} // namespace
} // namespace Zorvani

namespace Zorvani {
namespace {

//------------------------------------------------------------------------
// The status line and the question before a slot is overwritten

/** A click on a push button as the pointer makes it: pressed and let go over it. */
void press (UI::CControl* button)
{
	// Pressed and released at the button's centre with the left button, so the release lands
	// inside the button as a real click's does.
	ASSERT_NE (button, nullptr);
	UI::CPoint centre = button->getViewSize ().getCenter ();
	UI::CButtonState left (UI::kLButton);
	button->onMouseDown (centre, left);
	button->onMouseUp (centre, left);
}

UI::CControl* controlTagged (UI::CViewContainer* container, int32 tag)
{
	// Depth first over every child, hidden pages included, returning the first control that
	// carries the tag.
	for (UI::CView* child : container->getChildren ())
	{
		if (auto* control = dynamic_cast<UI::CControl*> (child); control && control->getTag () == tag)
			return control;
		if (UI::CViewContainer* inner = child->asViewContainer ())
			if (UI::CControl* found = controlTagged (inner, tag))
				return found;
	}
	return nullptr;
}

TEST (EditorStatus, StatusLineConfirmsWhatWasSentWithTheTime)
{
	DirectController<> direct;
	auto editor = openEditor (direct.controller);
	UI::CFrame* frame = editor->getFrame ();
	// The status stays empty until something is sent.
	EXPECT_EQ (editor->getStatusText (), "");
	// Hours, minutes and seconds, then two spaces, before each message.
	const std::string time = "[0-2][0-9]:[0-5][0-9]:[0-6][0-9]  ";

	struct Step
	{
		const char* what;
		int32 tag;
		std::string status;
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
	// Choosing slot 3 leaves the status as it was, and LOAD names the slot. SAVE only asks its
	// question, and NO or YES answers it, clearing the question and leaving a status of its own.
	for (const Step& step : steps)
	{
		SCOPED_TRACE (step.what);
		press (controlTagged (frame, step.tag));
		EXPECT_TRUE (std::regex_match (editor->getStatusText (), std::regex (time + step.status)))
		    << editor->getStatusText ();
		EXPECT_EQ (editor->getSaveQuestion (), step.question);
	}
}

TEST (EditorStatus, StatusLineConfirmsPresetsSavedAndApplied)
{
	// User presets go to a folder under gtest's temporary directory. The folder is named through
	// the environment before the controller is made.
	const std::string userFolder = ::testing::TempDir () + "zorvani-status-user-presets";
	::setenv ("ZORVANI_USER_PRESETS", userFolder.c_str (), 1);
	DirectController<> direct;
	auto editor = openEditor (direct.controller);
	PresetBar* bar = editor->getPresetBar ();
	ASSERT_NE (bar, nullptr);
	const std::string time = "[0-2][0-9]:[0-5][0-9]:[0-6][0-9]  ";
	// Saving reports the preset's name. Stepping to the next preset applies it, whatever its name.
	ASSERT_TRUE (bar->save ("Status Check"));
	EXPECT_TRUE (std::regex_match (editor->getStatusText (), std::regex (time + "Saved the preset \"Status Check\"")))
	    << editor->getStatusText ();
	ASSERT_TRUE (bar->step (1));
	EXPECT_TRUE (std::regex_match (editor->getStatusText (), std::regex (time + "Applied the preset \".+\"")))
	    << editor->getStatusText ();
	editor->close ();
	// The saved preset, then its folder, are removed again.
	std::remove ((userFolder + "/Status Check.vstpreset").c_str ());
	std::remove (userFolder.c_str ());
}

} // namespace
} // namespace Zorvani

//------------------------------------------------------------------------
// The keyboard and the tooltips

namespace Zorvani {
namespace {

// A key event as the frame receives it: a virtual key, modifiers and the typed character, any of
// which may be zero.
UI::VstKeyCode keyOf (UI::VirtualKey virt, int32_t modifier = 0, char32_t character = 0)
{
	UI::VstKeyCode key;
	key.virt = virt;
	key.modifier = modifier;
	key.character = character;
	return key;
}

// A character typed with Control held, plus any further modifiers.
UI::VstKeyCode ctrl (char32_t character, int32_t more = 0)
{
	return keyOf (UI::kVirtualKeyNone, UI::kModifierControl | more, character);
}

// The frame's answer: 1 when the editor used the key, -1 when it leaves the key to the host.
int32_t press (ZorvaniEditor& editor, UI::VstKeyCode key) { return editor.getFrame ()->onKeyDown (key); }

// The parameter's text for its current value, with each UTF-16 unit narrowed to a char.
std::string valueText (EditController& controller, ParamID id)
{
	String128 text {};
	controller.getParamStringByValue (id, controller.getParamNormalized (id), text);
	std::string result;
	for (const char16* c = text; *c; ++c)
		result += static_cast<char> (*c);
	return result;
}

// Ctrl+Y means redo on Windows only. Control with Shift must reach redo or zoom in whether the
// character arrives shifted or not. Control with Alt, the way AltGr arrives, must never trigger a
// command.
TEST (EditorKeys, KeyCombinationsOfTheWholeEditor)
{
#if SMTG_OS_WINDOWS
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

// Zoom steps through the menu's entries, starting from 616 tall at 100 % on the synth page. At 200
// % and at 50 % a further step answers -1 and is left to the host, as is Ctrl+0 at 100 %.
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
		SCOPED_TRACE (step.zoom);
		EXPECT_EQ (press (*editor, step.key), step.handled);
		EXPECT_EQ (editor->getZoom (), step.zoom);
		EXPECT_EQ (direct.controller->editorZoom, step.zoom);
		// The menu's marked entry must hold the new zoom.
		EXPECT_EQ (kZoomFactors[editor->getZoomMenu ()->getCurrentIndex ()], step.zoom) << "the menu follows";
		EXPECT_EQ (sizeOf (*editor).getWidth (), step.width);
		EXPECT_EQ (sizeOf (*editor).getHeight (), step.height);
	}
	EXPECT_EQ (editor->getZoomMenu ()->getTooltipText (), "Zoom: 100%");
	editor->close ();
}

// From 1.1, between two entries, Ctrl+plus goes up to the next entry, 1.25, and Ctrl+minus down to
// the next, 1.0.
TEST (EditorKeys, AZoomBetweenTheEntriesStepsToTheNearestEntry)
{
	DirectController<> direct;
	direct.controller->editorZoom = 1.1;
	auto editor = openEditor (direct.controller);
	press (*editor, ctrl (U'+'));
	EXPECT_EQ (editor->getZoom (), 1.25);
	editor->close ();
	// Set again, because the first step stored 1.25 on the controller for the next editor.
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
	// With no history the keys belong to the host and are answered with -1.
	EXPECT_EQ (press (*editor, ctrl (U'z')), -1);
	EXPECT_EQ (press (*editor, ctrl (U'Z', UI::kModifierShift)), -1);

	// One gesture on chip 1's volume: Ctrl+Z takes it back, Ctrl+Shift+Z does it again.
	const ParamID volume = chipParamId (0, kVolume);
	const ParamValue before = direct.controller->getParamNormalized (volume);
	// A full gesture (begin, set, perform, end) forms one undo step.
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

// Both tabs come first, SEND ALL at 7 and the zoom menu at 8, then the second header row. Chip 1's
// first switch row follows, then its envelope and noise period knobs; the chain ends at the last
// voice's detune. Dimmed controls are passed by.
TEST (EditorKeys, TabVisitsTheHeaderThenEveryControlOfTheShownPage)
{
	DirectController<> direct;
	// Envelope and noise routed on chip 1, so that all of its knobs take input.
	direct.controller->setParamNormalized (chipParamId (0, kEnvToA), 1.0);
	direct.controller->setParamNormalized (chipParamId (0, kNoiseToA), 1.0);
	auto editor = openEditor (direct.controller);
	auto chain = editor->getFrame ()->getFocusChain ();
	ASSERT_GT (chain.size (), 24u);
	auto titleOf = [] (UI::CView* view) {
		auto* button = dynamic_cast<UI::CTextButton*> (view);
		return button ? button->getTitle () : std::string ("?");
	};
	EXPECT_EQ (titleOf (chain[0]), "SYNTH");
	EXPECT_EQ (titleOf (chain[1]), "GATES");
	EXPECT_EQ (chain[7], editor->getSendAllButton ());
	EXPECT_EQ (chain[8], editor->getZoomMenu ());
	// The header's second row (UNDO and REDO are dimmed with nothing to do, so passed by), then
	// chip 1's first row.
	const std::vector<std::string> rows {"A",      "A>B",   "B>A",   "RANDOMIZE", "1",    "2",  "3",
	                                     "4",      "WIRING", "Env>A", "Env>B",     "Env>C"};
	std::vector<std::string> titles;
	for (size_t i = 9; i < 9 + rows.size (); ++i)
		titles.push_back (titleOf (chain[i]));
	EXPECT_EQ (titles, rows);
	EXPECT_EQ (chain[9 + rows.size ()], editor->getControl (chipParamId (0, kEnvPeriod)));
	EXPECT_EQ (chain[10 + rows.size ()], editor->getControl (chipParamId (0, kNoisePeriod)));
	EXPECT_EQ (chain.back (), editor->getControl (voiceParamId (kNumVoices - 1, kDetune)));

	// Every control of the page that takes the mouse is reached, and nothing of the hidden page.
	for (int32 page : {0, 1})
	{
		editor->setPage (page);
		chain = editor->getFrame ()->getFocusChain ();
		// Each identifier below 3000 with an enabled control must appear once in the chain when
		// its page is shown and never when its page is hidden. Its value field must never appear.
		for (auto id = ParamID {0}; id < 3000; ++id)
		{
			UI::CControl* control = editor->getControl (id);
			if (!control || !control->getMouseEnabled ())
				continue;
			UI::CView* top = control;
			// Climbs to the frame's direct child, which is the page or the header control itself;
			// that child's visibility decides.
			while (top->getParentView () != editor->getFrame ())
				top = top->getParentView ();
			const bool onShownPage = top->isVisible ();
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

struct KnobKeyCase
{
	const char* what;
	ParamID id;
	double start;
	UI::VstKeyCode key;
	// An empty text asks for one step away from the shown value instead of a fixed text.
	const char* expectedText;
};

// Volume reads 50 at 0.5. Arrows move one step, Shift included, Page Up moves ten, and Home and
// End go to the ends. The note channel at 0.5 lies between two steps, so its expected text is
// derived from the text shown before the key.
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
		DirectController<> direct;
		direct.controller->setParamNormalized (c.id, c.start);
		const std::string before = valueText (*direct.controller, c.id);
		auto editor = openEditor (direct.controller);
		// Focus is set directly, where Tab or a click would leave it.
		editor->getFrame ()->setFocusView (editor->getControl (c.id));
		EXPECT_EQ (press (*editor, c.key), 1);
		const std::string after = valueText (*direct.controller, c.id);
		if (*c.expectedText)
			EXPECT_EQ (after, c.expectedText) << "from " << before;
		else
			EXPECT_EQ (std::stoi (after), std::stoi (before) + (c.key.virt == UI::kVirtualKeyUp ? 1 : -1));
		EXPECT_EQ (editor->getValueEdit (c.id)->getDisplayString (), after) << "the field follows";
		editor->close ();
	}
}

// A digit opens the knob's field with that digit as its text, and Return commits and sends focus
// back to the knob. Return alone opens the field with the value all selected. Escape drops what
// was typed.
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

	EXPECT_EQ (press (*editor, keyOf (UI::kVirtualKeyNone, 0, U'1')), 1);
	EXPECT_EQ (frame->getFocusView (), field);
	EXPECT_EQ (field->getEditText (), "1") << "the digit replaces the shown value";
	press (*editor, keyOf (UI::kVirtualKeyNone, 0, U'2'));
	press (*editor, keyOf (UI::kVirtualKeyReturn));
	EXPECT_EQ (valueText (*direct.controller, volume), "12");
	EXPECT_EQ (frame->getFocusView (), knob) << "back on the knob, for the next key";

	EXPECT_EQ (press (*editor, keyOf (UI::kVirtualKeyReturn)), 1);
	EXPECT_EQ (frame->getFocusView (), field);
	EXPECT_EQ (field->getEditText (), "12");
	EXPECT_TRUE (field->isAllSelected ()) << "what is typed replaces it";
	press (*editor, keyOf (UI::kVirtualKeyNone, 0, U'3'));
	press (*editor, keyOf (UI::kVirtualKeyEscape));
	EXPECT_EQ (valueText (*direct.controller, volume), "12");
	EXPECT_EQ (field->getDisplayString (), "12");
	EXPECT_EQ (frame->getFocusView (), knob);

	// A switch has no field: a digit is nobody's.
	frame->setFocusView (editor->getControl (chipParamId (0, kEnvToA)));
	EXPECT_EQ (press (*editor, keyOf (UI::kVirtualKeyNone, 0, U'4')), -1);
	editor->close ();
}

TEST (EditorKeys, SpaceClicksTheFocusedSwitchAndButton)
{
	DirectController<> direct;
	auto editor = openEditor (direct.controller);
	const ParamID envToB = chipParamId (1, kEnvToB);
	editor->getFrame ()->setFocusView (editor->getControl (envToB));
	// Space acts as a click: it toggles the focused switch, and the chip's controls follow. On a
	// focused tab it changes the page.
	press (*editor, keyOf (UI::kVirtualKeySpace));
	EXPECT_EQ (direct.controller->getParamNormalized (envToB), 1.0);
	EXPECT_TRUE (editor->getControl (chipParamId (1, kEnvHold))->getMouseEnabled ())
	    << "the chip's envelope controls follow as after a click";
	press (*editor, keyOf (UI::kVirtualKeySpace));
	EXPECT_EQ (direct.controller->getParamNormalized (envToB), 0.0);

	auto chain = editor->getFrame ()->getFocusChain ();
	editor->getFrame ()->setFocusView (chain[1]); // the GATES tab
	press (*editor, keyOf (UI::kVirtualKeySpace));
	EXPECT_EQ (editor->getPage (), 1);
	editor->close ();
}

// Each tooltip begins with the parameter's name and its current value text, units included. A
// knob's tooltip and its field's stay equal when the value changes.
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
		EXPECT_EQ (editor->getControl (c.id)->getTooltipText ().rfind (expected, 0), 0u)
		    << editor->getControl (c.id)->getTooltipText () << " expected " << expected;
	}
	EXPECT_NE (editor->getControl (length)->getTooltipText ().find (" ms"), std::string::npos)
	    << "with the parameter's units";

	// The caption and the field of a knob say the same, and follow a change of the value.
	direct.controller->setParamNormalized (noisePeriod, 1.0);
	editor->parameterChanged (noisePeriod, 1.0);
	const std::string now = "Chip 1 Noise Period: " + valueText (*direct.controller, noisePeriod);
	EXPECT_EQ (editor->getControl (noisePeriod)->getTooltipText (), now);
	EXPECT_EQ (editor->getValueEdit (noisePeriod)->getTooltipText (), now);

	// Every control of both pages and the header has one.
	for (int32 page : {0, 1})
	{
		editor->setPage (page);
		// The focus chain of each page stands for every control the user can reach on it.
		for (UI::CView* view : editor->getFrame ()->getFocusChain ())
			EXPECT_FALSE (view->getTooltipText ().empty ()) << "a control at " << view->getViewSize ().left << ","
			                                                << view->getViewSize ().top << " on page " << page;
	}
	editor->close ();
}

} // namespace
} // namespace Zorvani
