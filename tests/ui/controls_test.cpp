// Controls driven through the frame's mouse and keyboard entry points, as a window would.
#include "ui/pollrunloop.h"
#include "testsupport.h"

#include "ui/toolkit.h"

#include <cstdlib>
#include <gtest/gtest.h>

#include <functional>

namespace Zorvani::UI::Test {
namespace {

using Events = std::vector<std::string>;

// Each test gets a fresh 300 by 200 frame whose controls report every begin, value and end to the
// recording listener, so tests compare the whole event sequence.
class ControlTest : public ::testing::Test
{
protected:
	// The frame was made with new and is ended with forget rather than delete.
	~ControlTest () override { frame->forget (); }

	// Returns the view with its own type after giving it to the frame, so a test keeps a typed
	// pointer to what it added.
	template <typename T>
	T* add (T* view)
	{
		frame->addView (view);
		return view;
	}

	// Declared before the frame so it exists when the frame is built with its address; the
	// destructor body releases the frame while the listener still lives.
	RecordingListener listener;
	CFrame* frame = new CFrame (CRect (0, 0, 300, 200), &listener);
};

TEST_F (ControlTest, ValueIsClampedAndNormalisedOverTheRange)
{
	CControl control (CRect (0, 0, 10, 10));
	control.setMin (-10.f);
	control.setMax (10.f);
	// The range is -10..10, so 25 is clamped to the maximum, 10.
	control.setValue (25.f);
	EXPECT_EQ (control.getValue (), 10.f);
	// A normalised 0.25 maps to -10 + 0.25 × 20 = -5; a normalised -1 below it clamps to the
	// minimum.
	control.setValueNormalized (0.25f);
	EXPECT_EQ (control.getValue (), -5.f);
	EXPECT_EQ (control.getValueNormalized (), 0.25f);
	control.setValueNormalized (-1.f);
	EXPECT_EQ (control.getValue (), -10.f);
}

TEST_F (ControlTest, KickButtonReportsOneThenZeroInsideOneEdit)
{
	// A kick button holds 1 only while pressed, and both its values fall between one begin/end
	// pair.
	auto button = add (new CTextButton (CRect (10, 10, 60, 30), &listener, 30, "SEND", CTextButton::kKickStyle));
	CPoint inside (20, 20);
	frame->onMouseDown (inside, kLButton);
	EXPECT_EQ (button->getValue (), 1.f) << "held down";
	EXPECT_TRUE (button->isHighlighted ());
	frame->onMouseUp (inside, kLButton);
	EXPECT_EQ (listener.events,
	           (Events {"begin 30", "editor-begin 30", "value 30 1.00", "value 30 0.00", "end 30", "editor-end 30"}));
	EXPECT_EQ (button->getValue (), 0.f);
}

TEST_F (ControlTest, KickButtonReleasedOutsideReportsNoValue)
{
	auto button = add (new CTextButton (CRect (10, 10, 60, 30), &listener, 30, "SEND"));
	// The drag starts inside the 10..60 × 10..30 button and ends at (100, 100), outside it.
	drag (*frame, CPoint (20, 20), CPoint (100, 100));
	EXPECT_TRUE (listener.values ().empty ());
	EXPECT_EQ (listener.events.back (), "editor-end 30") << "the gesture still ends";
	EXPECT_EQ (button->getValue (), 0.f);
}

TEST_F (ControlTest, OnOffButtonTogglesOncePerClick)
{
	auto button = add (new CTextButton (CRect (10, 10, 60, 30), &listener, 5, "Env>A", CTextButton::kOnOffStyle));
	// Each full click toggles the value, and each toggle is reported once.
	click (*frame, CPoint (20, 20));
	EXPECT_EQ (button->getValue (), 1.f);
	click (*frame, CPoint (20, 20));
	EXPECT_EQ (button->getValue (), 0.f);
	EXPECT_EQ (listener.values (), (Events {"value 5 1.00", "value 5 0.00"}));
}

TEST_F (ControlTest, MouseDisabledOrHiddenControlsIgnoreClicks)
{
	auto disabled = add (new CTextButton (CRect (10, 10, 60, 30), &listener, 1, "", CTextButton::kOnOffStyle));
	disabled->setMouseEnabled (false);
	auto hidden = add (new CTextButton (CRect (10, 40, 60, 60), &listener, 2, "", CTextButton::kOnOffStyle));
	hidden->setVisible (false);
	// (20, 20) lies on the disabled button and (20, 50) on the hidden one; neither may even begin
	// an edit.
	click (*frame, CPoint (20, 20));
	click (*frame, CPoint (20, 50));
	EXPECT_TRUE (listener.events.empty ());
}

class KnobTest : public ControlTest
{
protected:
	// The default of 0.6 is what the reset gestures restore, kept apart from the starting value of
	// 0.25.
	KnobTest ()
	{
		knob->setValue (0.25f);
		knob->setDefaultValue (0.6f);
	}
	// A 42 by 42 knob at (100, 50); centre is its middle, 100 + 21 and 50 + 21.
	CKnob* knob = add (new CKnob (CRect (100, 50, 142, 92), &listener, 7));
	CPoint centre {121, 71};
};

TEST_F (KnobTest, DraggingUpRaisesTheValueInOneEdit)
{
	// Half the drag range upwards adds half the range.
	CPoint from = centre;
	frame->onMouseDown (from, kLButton);
	// A quarter of the drag range upwards adds 0.25, giving the 0.50 reported first.
	CPoint halfway (centre.x, centre.y - CKnob::kDragRange / 4.);
	frame->onMouseMoved (halfway, kLButton);
	// The 30 units sideways change nothing: the total climb of half the range gives 0.25 + 0.5 =
	// 0.75.
	CPoint end (centre.x + 30., centre.y - CKnob::kDragRange / 2.);
	frame->onMouseMoved (end, kLButton);
	frame->onMouseUp (end, kLButton);
	EXPECT_FLOAT_EQ (knob->getValue (), 0.75f);
	EXPECT_EQ (listener.events,
	           (Events {"begin 7", "editor-begin 7", "value 7 0.50", "value 7 0.75", "end 7", "editor-end 7"}));
}

// After a click the arrows go on from where the mouse left the knob; a button keeps no focus.
TEST_F (KnobTest, AClickGivesTheKnobTheKeyboardAndTheArrowsStepItThen)
{
	auto button = add (new CTextButton (CRect (10, 10, 60, 30), &listener, 1, "", CTextButton::kOnOffStyle));
	// A click without movement leaves the value at 0.25, so the up arrow then gives 0.25 + 0.1 =
	// 0.35.
	click (*frame, centre);
	EXPECT_EQ (frame->getFocusView (), knob);
	knob->setKeyIncrements (0.1f, 0.01f, 0.2f, 0.f);
	pressKey (*frame, kVirtualKeyUp);
	EXPECT_FLOAT_EQ (knob->getValue (), 0.35f);
	click (*frame, CPoint (20, 20));
	EXPECT_EQ (frame->getFocusView (), nullptr) << "the button took no focus, and the knob lost it";
	EXPECT_EQ (button->getValue (), 1.f);
}

TEST_F (KnobTest, DragStopsAtTheEndsOfTheRange)
{
	// Moving 1000 units either way goes far past the drag range, so the value stops at 0 below and
	// 1 above.
	drag (*frame, centre, CPoint (centre.x, centre.y + 1000.));
	EXPECT_EQ (knob->getValue (), 0.f);
	drag (*frame, centre, CPoint (centre.x, centre.y - 1000.));
	EXPECT_EQ (knob->getValue (), 1.f);
}

TEST_F (KnobTest, ShiftDragIsTenTimesFiner)
{
	// Unmodified, half the range would add 0.5; with Shift it adds a tenth of that, 0.05, giving
	// 0.3.
	drag (*frame, centre, CPoint (centre.x, centre.y - CKnob::kDragRange / 2.), kShift);
	EXPECT_FLOAT_EQ (knob->getValue (), 0.3f);
}

TEST_F (KnobTest, ResetGesturesRestoreTheDefaultInOneEdit)
{
	// Ctrl+click and double-click are each checked from the same starting value of 0.1 and with a
	// cleared event list.
	for (int32_t gesture : {static_cast<int32_t> (kControl), static_cast<int32_t> (kDoubleClick)})
	{
		knob->setValue (0.1f);
		listener.events.clear ();
		click (*frame, centre, gesture);
		EXPECT_FLOAT_EQ (knob->getValue (), 0.6f) << "gesture " << gesture;
		EXPECT_EQ (listener.events, (Events {"begin 7", "editor-begin 7", "value 7 0.60", "end 7", "editor-end 7"}));
	}
}

TEST_F (KnobTest, WheelStepsByTheWheelIncrement)
{
	// One wheel step adds 0.1 (0.25 to 0.35), and -2 takes off 0.2 (to 0.15): one value report per
	// wheel event.
	frame->onWheel (centre, kMouseWheelAxisY, 1.f, 0);
	EXPECT_FLOAT_EQ (knob->getValue (), 0.35f);
	frame->onWheel (centre, kMouseWheelAxisY, -2.f, 0);
	EXPECT_FLOAT_EQ (knob->getValue (), 0.15f);
	EXPECT_EQ (listener.values ().size (), 2u);
}

class TextEditTest : public ControlTest
{
protected:
	TextEditTest ()
	{
		// Shows the value as a rounded percentage: 0.5 becomes "50 %", and "%%" prints the percent
		// sign.
		field->setValueToStringFunction ([] (float value, char text[256], CParamDisplay*) {
			std::snprintf (text, 256, "%d %%", static_cast<int> (value * 100.f + 0.5f));
			return true;
		});
		// Records every text handed over for a commit in typed, then accepts only a number from 0
		// to 100 and stores it divided by 100.
		field->setStringToValueFunction ([this] (const char* text, float& value, CTextEdit*) {
			typed.push_back (text);
			char* end = nullptr;
			float number = std::strtof (text, &end);
			// end == text means strtof read no number at all, as with "x"; returning false rejects
			// the text.
			if (end == text || number < 0.f || number > 100.f)
				return false;
			value = number / 100.f;
			return true;
		});
		field->setValue (0.5f);
	}

	// (50, 20) lies inside the 10..90 × 10..30 field.
	void clickField () { click (*frame, CPoint (50, 20)); }

	// Made as a value field is: no text, no background.
	CTextEdit* field = add (new CTextEdit (CRect (10, 10, 90, 30), &listener, 12, nullptr));
	// Stays empty unless a commit passed text to the string-to-value function, which tells a
	// commit from a cancel.
	std::vector<std::string> typed;
};

TEST_F (TextEditTest, ShowsTheFormattedValueAndEditsFromIt)
{
	EXPECT_EQ (field->getDisplayString (), "50 %");
	// Editing starts from the shown text with the cursor after its last character: "50 %" has 4.
	clickField ();
	ASSERT_TRUE (field->isInEditMode ());
	EXPECT_EQ (frame->getFocusView (), field);
	EXPECT_EQ (field->getEditText (), "50 %");
	EXPECT_EQ (field->getCursorPosition (), 4u);
}

TEST_F (TextEditTest, EnterCommitsThroughStringToValueThenNotifies)
{
	clickField ();
	// Four backspaces clear the four characters of "50 %", so only the typed digits are committed.
	for (int i = 0; i < 4; ++i)
		pressKey (*frame, kVirtualKeyBack);
	typeText (*frame, "75");
	pressKey (*frame, kVirtualKeyReturn);
	EXPECT_FALSE (field->isInEditMode ());
	EXPECT_EQ (frame->getFocusView (), nullptr);
	EXPECT_EQ (typed, (std::vector<std::string> {"75"}));
	EXPECT_FLOAT_EQ (field->getValue (), 0.75f);
	EXPECT_EQ (field->getDisplayString (), "75 %");
	EXPECT_EQ (listener.events, (Events {"begin 12", "editor-begin 12", "value 12 0.75", "end 12", "editor-end 12"}));
}

// A value that did not change is no change to report: the owner would send the old value again.
TEST_F (TextEditTest, RejectedTextKeepsTheValueAndReportsNoValue)
{
	// "x" is not a number, so the field keeps 0.5; Enter commits just as Return does.
	clickField ();
	for (int i = 0; i < 4; ++i)
		pressKey (*frame, kVirtualKeyBack);
	typeText (*frame, "x");
	pressKey (*frame, kVirtualKeyEnter);
	EXPECT_EQ (typed, (std::vector<std::string> {"x"}));
	EXPECT_FLOAT_EQ (field->getValue (), 0.5f);
	EXPECT_TRUE (listener.values ().empty ());
	EXPECT_EQ (listener.events, (Events {"begin 12", "editor-begin 12", "end 12", "editor-end 12"}));
}

TEST_F (TextEditTest, EscapeCancelsWithoutReporting)
{
	clickField ();
	// Escape drops the typed "9" before any commit, so typed stays empty and the shown text is the
	// old one.
	typeText (*frame, "9");
	pressKey (*frame, kVirtualKeyEscape);
	EXPECT_FALSE (field->isInEditMode ());
	EXPECT_TRUE (typed.empty ());
	EXPECT_TRUE (listener.values ().empty ());
	EXPECT_EQ (field->getDisplayString (), "50 %");
	EXPECT_EQ (listener.events, (Events {"begin 12", "editor-begin 12", "end 12", "editor-end 12"}));
}

TEST_F (TextEditTest, CursorKeysEditInTheMiddle)
{
	clickField ();
	// Starting from "50 %": Home and Delete leave "0 %", typing "2" gives "20 %" with the cursor
	// at 1, Right moves it to 2, and Backspace removes the "0", leaving "2 %" with the cursor at
	// 1.
	pressKey (*frame, kVirtualKeyHome);
	pressKey (*frame, kVirtualKeyDelete);
	typeText (*frame, "2");
	pressKey (*frame, kVirtualKeyRight);
	pressKey (*frame, kVirtualKeyBack);
	EXPECT_EQ (field->getEditText (), "2 %");
	EXPECT_EQ (field->getCursorPosition (), 1u);
}

TEST_F (TextEditTest, CtrlASelectsTheWholeTextThatTheNextEditReplaces)
{
	struct Case
	{
		const char* name;
		std::function<void ()> after; // what follows Ctrl+A
		const char* text;
	};
	// Each case names the step after Ctrl+A and the edit text expected once that step replaces or
	// ends the selection.
	const std::vector<Case> cases {
	    {"typing", [this] { typeText (*frame, "7"); }, "7"},
	    {"space", [this] { pressKey (*frame, kVirtualKeySpace); }, " "},
	    {"backspace", [this] { pressKey (*frame, kVirtualKeyBack); }, ""},
	    {"delete", [this] { pressKey (*frame, kVirtualKeyDelete); }, ""},
	    {"a cursor key ends the selection",
	     [this] {
		     // Left ends the selection and moves the cursor one place back from the end, so "x"
		     // lands before the "%" of "50 %".
		     pressKey (*frame, kVirtualKeyLeft);
		     typeText (*frame, "x");
	     },
	     "50 x%"},
	};
	for (const Case& c : cases)
	{
		clickField ();
		ASSERT_TRUE (field->isInEditMode ()) << c.name;
		// Ctrl+A is sent straight to onKeyDown as the character 'a' with the control modifier, and
		// is expected to be reported as handled.
		VstKeyCode ctrlA;
		ctrlA.character = U'a';
		ctrlA.modifier = kModifierControl;
		EXPECT_EQ (frame->onKeyDown (ctrlA), 1) << c.name;
		EXPECT_TRUE (field->isAllSelected ()) << c.name;
		c.after ();
		EXPECT_EQ (field->getEditText (), c.text) << c.name;
		EXPECT_FALSE (field->isAllSelected ()) << c.name;
		// Escape ends this edit, so the next case's click starts again from "50 %".
		pressKey (*frame, kVirtualKeyEscape);
	}
}

TEST_F (TextEditTest, ClickingElsewhereCommits)
{
	clickField ();
	for (int i = 0; i < 4; ++i)
		pressKey (*frame, kVirtualKeyBack);
	typeText (*frame, "0");
	// (250, 150) lies outside the field, and a click there commits "0", giving the value 0.
	click (*frame, CPoint (250, 150));
	EXPECT_FALSE (field->isInEditMode ());
	EXPECT_EQ (typed, (std::vector<std::string> {"0"}));
	EXPECT_EQ (field->getValue (), 0.f);
}

TEST_F (ControlTest, FieldRemovedWhileEditingEndsItsEditWithoutAValue)
{
	auto field = add (new CTextEdit (CRect (10, 10, 90, 30), &listener, 3, "abc"));
	click (*frame, CPoint (20, 20));
	typeText (*frame, "d");
	// Removing the field mid-edit closes its begin/end pair, clears the focus and reports no value
	// for the typed "d".
	frame->removeView (field);
	EXPECT_EQ (frame->getFocusView (), nullptr);
	EXPECT_EQ (listener.events, (Events {"begin 3", "editor-begin 3", "end 3", "editor-end 3"}));
}

TEST_F (ControlTest, PlainTextFieldCommitsItsText)
{
	auto field = add (new CTextEdit (CRect (10, 10, 90, 30), &listener, 3, "abc"));
	// With no string-to-value function, the click puts the cursor after "abc", and Return commits
	// the text itself and reports it once.
	click (*frame, CPoint (20, 20));
	typeText (*frame, "d");
	pressKey (*frame, kVirtualKeyReturn);
	EXPECT_EQ (field->getText (), "abcd");
	EXPECT_EQ (listener.values ().size (), 1u);
}

class OptionMenuTest : public ControlTest
{
protected:
	OptionMenuTest ()
	{
		for (auto title : {"50%", "75%", "100%", "125%"})
			menu->addEntry (title);
		// Selects "100%", the third of the four entries.
		menu->setCurrent (2, true);
		menu->setFont (kNormalFontSmall);
		menu->setBackColor (kPanel);
		menu->setFontColor (CColor (150, 156, 166));
		frame->setBackgroundColor (kBlackCColor);
	}

	// The pop-up opens right under the menu, one row per entry.
	CRect popupRow (int32_t row) const
	{
		// Rows share the pop-up's height minus a 1-unit border at the top and bottom; a pop-up 82
		// high, for example, gives four rows of 20.
		auto popup = frame->getModalView ()->getViewSize ();
		double rowHeight = (popup.getHeight () - 2.) / menu->getNbEntries ();
		return {popup.left + 1., popup.top + 1. + row * rowHeight, popup.right - 1.,
		        popup.top + 1. + (row + 1) * rowHeight};
	}

	static constexpr CColor kPanel {42, 45, 51, 255};
	// The menu ends at 32, so a pop-up opening below it has a top of at least 32.
	COptionMenu* menu = add (new COptionMenu (CRect (200, 10, 264, 32), &listener, 90));
};

TEST_F (OptionMenuTest, EntriesAndCurrentIndex)
{
	EXPECT_EQ (menu->getNbEntries (), 4);
	EXPECT_EQ (menu->getCurrentIndex (), 2);
	EXPECT_EQ (menu->getDisplayString (), "100%");
	// Index 2 of the four entries is two of three steps, hence 2/3.
	EXPECT_FLOAT_EQ (menu->getValueNormalized (), 2.f / 3.f);
	// An index past the last entry is refused and leaves the current one unchanged.
	EXPECT_FALSE (menu->setCurrent (7));
	EXPECT_EQ (menu->getCurrentIndex (), 2);
	menu->addSeparator ();
	menu->addEntry ("150%");
	// The separator becomes entry 4 and "150%" entry 5; with false, 4 picks "150%" because
	// separators are not counted, while true counts them and gives 5.
	menu->setCurrent (4, false);
	EXPECT_EQ (menu->getCurrentIndex (false), 4);
	EXPECT_EQ (menu->getCurrentIndex (true), 5);
	EXPECT_EQ (menu->getDisplayString (), "150%");
}

TEST_F (OptionMenuTest, ClickOpensAListAndAChosenEntryIsReportedOnce)
{
	click (*frame, CPoint (220, 20));
	ASSERT_NE (frame->getModalView (), nullptr);
	EXPECT_GE (frame->getModalView ()->getViewSize ().top, 32.) << "below the menu";
	EXPECT_TRUE (listener.events.empty ()) << "opening is not a change";

	auto image = renderFrameToImage (*frame);
	auto row = popupRow (3);
	// A pixel near the right edge of the last row must show the list's panel colour rather than
	// the black frame behind it.
	EXPECT_EQ (image.getPixel (static_cast<int> (row.right) - 2, static_cast<int> (row.top) + 2), kPanel)
	    << "the list is drawn on top";

	click (*frame, popupRow (1).getCenter ());
	EXPECT_EQ (frame->getModalView (), nullptr);
	EXPECT_EQ (menu->getCurrentIndex (), 1);
	// The reported value is the chosen index itself, 1, not its normalised 1/3.
	EXPECT_EQ (listener.events, (Events {"begin 90", "editor-begin 90", "value 90 1.00", "end 90", "editor-end 90"}));
}

TEST_F (OptionMenuTest, ClickOutsideOrEscapeClosesWithoutChange)
{
	click (*frame, CPoint (220, 20));
	// (10, 150) lies outside both the menu and its list.
	click (*frame, CPoint (10, 150));
	EXPECT_EQ (frame->getModalView (), nullptr);
	click (*frame, CPoint (220, 20));
	pressKey (*frame, kVirtualKeyEscape);
	EXPECT_EQ (frame->getModalView (), nullptr);
	EXPECT_EQ (menu->getCurrentIndex (), 2);
	EXPECT_TRUE (listener.events.empty ());
}

TEST_F (OptionMenuTest, KeyboardChoosesInTheOpenList)
{
	click (*frame, CPoint (220, 20));
	// Down moves from the current entry 2 to entry 3, and Return chooses it.
	pressKey (*frame, kVirtualKeyDown);
	pressKey (*frame, kVirtualKeyReturn);
	EXPECT_EQ (menu->getCurrentIndex (), 3);
	EXPECT_EQ (listener.values (), (Events {"value 90 3.00"}));
}

TEST_F (OptionMenuTest, ListStaysInsideTheFrameAtAnyZoom)
{
	// At zoom 2 the frame's mouse points are twice the content units, so tests double any content
	// position they click.
	frame->setZoom (2.);
	// The menu now ends at 170 in a frame 200 high, near the bottom edge.
	menu->setViewSize (CRect (250, 150, 300, 170));
	click (*frame, CPoint (540, 320)); // (270, 160) in content units
	ASSERT_NE (frame->getModalView (), nullptr);
	auto list = frame->getModalView ()->getViewSize ();
	EXPECT_LE (list.bottom, 150.) << "opens above when there is no room below";
	EXPECT_LE (list.right, 300.);
	// popupRow works in content units, so its centre is doubled for the zoomed frame.
	click (*frame, CPoint (popupRow (0).getCenter ().x * 2., popupRow (0).getCenter ().y * 2.));
	EXPECT_EQ (menu->getCurrentIndex (), 0);
}

TEST_F (ControlTest, TooltipAppearsAfterTheMouseRestsAndGoesOnClick)
{
	PollRunLoop loop;
	// The test drives this loop itself, so the tooltip timer fires only while runFor or runUntil
	// runs.
	frame->setRunLoop (&loop);
	// A delay well above the 10 ms looked at first: a busy machine (or wine's timers) may sleep
	// much longer than asked.
	frame->enableTooltips (true, 300);
	auto button = add (new CTextButton (CRect (10, 10, 60, 30), &listener, 1, "LOAD"));
	button->setTooltipText ("Nothing will be sent until this is fixed:\n  problem");
	CPoint over (20, 20);
	frame->onMouseMoved (over, 0);
	loop.runFor (10);
	EXPECT_EQ (frame->getShownTooltip (), "") << "not before the delay";
	// Waits up to 2000 ms for the 300 ms delay to pass and the tooltip to show.
	EXPECT_TRUE (loop.runUntil ([&] { return !frame->getShownTooltip ().empty (); }, 2000));
	EXPECT_EQ (frame->getShownTooltip (), button->getTooltipText ());

	auto image = renderFrameToImage (*frame);
	// The pointer rests at (20, 20), and the box is drawn below it at (22, 40).
	EXPECT_EQ (image.getPixel (22, 40), CColor (255, 255, 225)) << "the box under the pointer";

	CPoint down = over;
	frame->onMouseDown (down, kLButton);
	frame->onMouseUp (down, kLButton);
	EXPECT_EQ (frame->getShownTooltip (), "");
	// The frame must not keep a pointer to the loop once the loop leaves scope at the end of the
	// test.
	frame->setRunLoop (nullptr);
}

// A knob's tooltip must not hide the value being typed into the field beneath it.
TEST_F (ControlTest, ATooltipLeavesTheFieldBeingTypedIntoInView)
{
	PollRunLoop loop;
	frame->setRunLoop (&loop);
	frame->enableTooltips (true, 50);
	auto knob = add (new CKnob (CRect (100, 50, 142, 92), &listener, 7));
	knob->setTooltipText ("Chip 1 Volume: 50");
	auto field = add (new CTextEdit (CRect (100, 95, 142, 108), &listener, 8, "50"));
	field->setBackColor (CColor (0, 0, 0, 255));
	// (120, 100) lies inside the field, which then holds the keyboard focus.
	click (*frame, CPoint (120, 100));
	ASSERT_EQ (frame->getFocusView (), field);
	// 80 + 18 = 98, inside the field's rows 95..108.
	CPoint over (110, 80); // the box would open 18 units below: over the field
	frame->onMouseMoved (over, 0);
	ASSERT_TRUE (loop.runUntil ([&] { return !frame->getShownTooltip ().empty (); }, 2000));
	auto image = renderFrameToImage (*frame);
	// Samples the field every 4 units across and every 3 down; none may show the box colour.
	for (int x = 100; x < 142; x += 4)
		for (int y = 95; y < 108; y += 3)
			EXPECT_NE (image.getPixel (x, y), CColor (255, 255, 225)) << "the box covers the field at " << x << "," << y;
	// (114, 89) lies between the knob's bottom at 92 and the field's top at 95, so the box opened
	// above the field.
	EXPECT_EQ (image.getPixel (114, 89), CColor (255, 255, 225)) << "the box just above the field";
	frame->setRunLoop (nullptr);
}

} // namespace
} // namespace Zorvani::UI::Test
