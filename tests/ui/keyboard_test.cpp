// The keyboard through the frame's key entry point, as a window delivers it: the focus order of
// Tab, the focus ring, what the focused control does with a key and where the other keys go.
#include "testsupport.h"

#include "ui/pollrunloop.h"
#include "ui/toolkit.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace Zorvani::UI::Test {
namespace {

using Events = std::vector<std::string>;

VstKeyCode keyOf (VirtualKey virt, int32_t modifier = 0, char32_t character = 0)
{
	VstKeyCode key;
	key.virt = virt;
	key.modifier = modifier;
	key.character = character;
	return key;
}

int32_t send (CFrame& frame, VstKeyCode key) { return frame.onKeyDown (key); }

class RecordingHook : public IKeyboardHook
{
public:
	int32_t onKeyDown (const VstKeyCode& key, CFrame&) override
	{
		keys.push_back (key);
		return answer;
	}
	std::vector<VstKeyCode> keys;
	int32_t answer = -1;
};

// A tree shaped like an editor's: the pages are added before the header row above them, two
// panels lie side by side, and labels, a hidden page and a disabled control lie in between.
class FocusOrderTest : public ::testing::Test
{
protected:
	FocusOrderTest ()
	{
		auto page = new CViewContainer (CRect (0, 40, 400, 300));
		frame->addView (page);
		auto hiddenPage = new CViewContainer (CRect (0, 40, 400, 300));
		hiddenPage->setVisible (false);
		frame->addView (hiddenPage);
		hiddenPage->addView (named ("hidden", new CTextButton (CRect (10, 10, 50, 30), &listener, 9, "H")));

		auto right = new CViewContainer (CRect (200, 0, 390, 100));
		auto left = new CViewContainer (CRect (10, 0, 190, 100));
		page->addView (right); // added first, read second
		page->addView (left);
		left->addView (new CTextLabel (CRect (0, 0, 180, 15), "LEFT"));
		left->addView (named ("left knob", new CKnob (CRect (100, 20, 140, 60), &listener, 3)));
		left->addView (named ("left switch", new CTextButton (CRect (10, 20, 60, 40), &listener, 2, "S")));
		auto disabled = named ("disabled", new CTextButton (CRect (10, 60, 60, 80), &listener, 4, "D"));
		disabled->setMouseEnabled (false);
		left->addView (disabled);
		right->addView (named ("right field", new CTextEdit (CRect (10, 20, 80, 35), &listener, 5, "x")));
		page->addView (named ("below", new CTextButton (CRect (10, 200, 60, 220), &listener, 6, "B")));

		frame->addView (named ("menu", new COptionMenu (CRect (300, 10, 380, 30), &listener, 7)));
		frame->addView (named ("tab", new CTextButton (CRect (10, 10, 60, 30), &listener, 1, "TAB")));
	}
	~FocusOrderTest () override { frame->forget (); }

	template <typename T>
	T* named (const std::string& name, T* view)
	{
		names[view] = name;
		return view;
	}
	std::string focusName () const
	{
		auto found = names.find (frame->getFocusView ());
		return found == names.end () ? "none" : found->second;
	}

	RecordingListener listener;
	CFrame* frame = new CFrame (CRect (0, 0, 400, 300), &listener);
	std::map<const CView*, std::string> names;
};

TEST_F (FocusOrderTest, TabVisitsTheControlsInReadingOrderAndWrapsBothWays)
{
	const Events order {"tab", "menu", "left switch", "left knob", "right field", "below"};
	Events forwards, backwards;
	for (size_t i = 0; i < order.size () + 1; ++i)
	{
		EXPECT_EQ (send (*frame, keyOf (kVirtualKeyTab)), 1);
		forwards.push_back (focusName ());
	}
	Events expectedForwards = order;
	expectedForwards.push_back ("tab");
	EXPECT_EQ (forwards, expectedForwards);

	for (size_t i = 0; i < order.size (); ++i)
	{
		send (*frame, keyOf (kVirtualKeyTab, kModifierShift));
		backwards.push_back (focusName ());
	}
	EXPECT_EQ (backwards, (Events {"below", "right field", "left knob", "left switch", "menu", "tab"}));
}

TEST_F (FocusOrderTest, ShiftTabFromNoFocusStartsAtTheLastControl)
{
	send (*frame, keyOf (kVirtualKeyTab, kModifierShift));
	EXPECT_EQ (focusName (), "below");
}

TEST_F (FocusOrderTest, AFieldReachedByTabEditsAndTheNextTabCommitsIt)
{
	for (int i = 0; i < 5; ++i)
		send (*frame, keyOf (kVirtualKeyTab));
	auto field = dynamic_cast<CTextEdit*> (frame->getFocusView ());
	ASSERT_NE (field, nullptr);
	EXPECT_TRUE (field->isInEditMode ());
	typeText (*frame, "y");
	send (*frame, keyOf (kVirtualKeyTab));
	EXPECT_EQ (focusName (), "below");
	EXPECT_FALSE (field->isInEditMode ());
	EXPECT_EQ (field->getText (), "xy");
}

TEST_F (FocusOrderTest, KeysNoViewUsesGoToTheHookAndEscapeThenDropsTheFocus)
{
	RecordingHook hook;
	frame->setKeyboardHook (&hook);
	send (*frame, keyOf (kVirtualKeyTab));
	ASSERT_EQ (focusName (), "tab");
	EXPECT_EQ (send (*frame, keyOf (kVirtualKeyNone, kModifierControl, U'z')), -1);
	EXPECT_EQ (send (*frame, keyOf (kVirtualKeyTab, kModifierControl)), -1) << "Ctrl+Tab is not Tab";
	EXPECT_EQ (focusName (), "tab");
	EXPECT_EQ (send (*frame, keyOf (kVirtualKeySpace)), 1) << "the button's own";
	EXPECT_EQ (hook.keys.size (), 2u);

	hook.answer = 1;
	EXPECT_EQ (send (*frame, keyOf (kVirtualKeyEscape)), 1);
	EXPECT_EQ (focusName (), "tab") << "the hook took Escape";
	hook.answer = -1;
	EXPECT_EQ (send (*frame, keyOf (kVirtualKeyEscape)), 1);
	EXPECT_EQ (focusName (), "none");
	EXPECT_EQ (send (*frame, keyOf (kVirtualKeyEscape)), -1) << "nothing left to leave";
	frame->setKeyboardHook (nullptr);
}

TEST_F (FocusOrderTest, FocusRingMarksTheFocusedControlAtAnyZoom)
{
	frame->setBackgroundColor (CColor (0, 0, 0));
	frame->setFocusRingColor (CColor (0, 200, 255));
	auto ringAt = [&] (double x, double y) {
		return sameColor (renderFrameToImage (*frame).getPixel (static_cast<int> (x), static_cast<int> (y)),
		                  CColor (0, 200, 255));
	};
	// The tab button spans 10..60 x 10..30: the ring fills the two units around it.
	EXPECT_FALSE (ringAt (35, 8.5)) << "no ring before Tab";
	send (*frame, keyOf (kVirtualKeyTab));
	EXPECT_TRUE (ringAt (35, 8.5));
	EXPECT_TRUE (ringAt (8.5, 20));
	EXPECT_TRUE (ringAt (61.5, 20));
	EXPECT_TRUE (ringAt (35, 31.5));
	EXPECT_FALSE (ringAt (35, 20)) << "the ring leaves the control's face alone";
	frame->setZoom (2.);
	EXPECT_TRUE (ringAt (70, 17.5));
	frame->setZoom (1.);
	send (*frame, keyOf (kVirtualKeyTab));
	EXPECT_FALSE (ringAt (35, 8.5)) << "the ring moved on";
	EXPECT_TRUE (ringAt (340, 8.5));
}

TEST_F (FocusOrderTest, AFieldOpenedForAControlHandsTheFocusBackOnEscapeAndEnter)
{
	auto knob = frame->getFocusChain ()[3];
	auto field = dynamic_cast<CTextEdit*> (frame->getFocusChain ()[4]);
	ASSERT_NE (field, nullptr);
	for (VirtualKey ending : {kVirtualKeyEscape, kVirtualKeyReturn})
	{
		frame->setFocusView (field, knob);
		ASSERT_TRUE (field->isInEditMode ());
		send (*frame, keyOf (ending));
		EXPECT_EQ (frame->getFocusView (), knob);
		EXPECT_FALSE (field->isInEditMode ());
	}
	EXPECT_EQ (field->getText (), "x");
	field->setTabStop (false); // a knob's value field, which Tab passes by
	frame->setFocusView (field, knob);
	send (*frame, keyOf (kVirtualKeyTab));
	EXPECT_EQ (focusName (), "below") << "Tab goes on from the control the field belongs to";
}

struct KnobKeyCase
{
	const char* name;
	VirtualKey key;
	int32_t modifier;
	float start;
	float expected;
};

class KnobKeyTest : public ::testing::TestWithParam<KnobKeyCase>
{};

TEST_P (KnobKeyTest, KeyStepsTheFocusedKnobInOneEdit)
{
	const auto& c = GetParam ();
	RecordingListener listener;
	auto frame = owned (new CFrame (CRect (0, 0, 100, 100), &listener));
	auto knob = new CKnob (CRect (10, 10, 50, 50), &listener, 3);
	knob->setKeyIncrements (0.1f, 0.01f, 0.25f);
	knob->setValue (c.start);
	frame->addView (knob);
	send (*frame, keyOf (kVirtualKeyTab));
	ASSERT_EQ (frame->getFocusView (), knob);
	EXPECT_EQ (send (*frame, keyOf (c.key, c.modifier)), 1);
	EXPECT_NEAR (knob->getValue (), c.expected, 1e-6);
	ASSERT_FALSE (listener.events.empty ());
	EXPECT_EQ (listener.events.front (), "begin 3");
	EXPECT_EQ (listener.events.back (), "editor-end 3");
	EXPECT_EQ (listener.values ().size (), c.expected == c.start ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P (Keys, KnobKeyTest,
                          ::testing::Values (KnobKeyCase {"Up", kVirtualKeyUp, 0, 0.5f, 0.6f},
                                             KnobKeyCase {"Right", kVirtualKeyRight, 0, 0.5f, 0.6f},
                                             KnobKeyCase {"Down", kVirtualKeyDown, 0, 0.5f, 0.4f},
                                             KnobKeyCase {"Left", kVirtualKeyLeft, 0, 0.5f, 0.4f},
                                             KnobKeyCase {"ShiftUp", kVirtualKeyUp, kModifierShift, 0.5f, 0.51f},
                                             KnobKeyCase {"ShiftDown", kVirtualKeyDown, kModifierShift, 0.5f, 0.49f},
                                             KnobKeyCase {"PageUp", kVirtualKeyPageUp, 0, 0.5f, 0.75f},
                                             KnobKeyCase {"PageDown", kVirtualKeyPageDown, 0, 0.5f, 0.25f},
                                             KnobKeyCase {"PageUpStopsAtTheTop", kVirtualKeyPageUp, 0, 0.9f, 1.f},
                                             KnobKeyCase {"DownAtTheBottomStays", kVirtualKeyDown, 0, 0.f, 0.f},
                                             KnobKeyCase {"Home", kVirtualKeyHome, 0, 0.5f, 0.f},
                                             KnobKeyCase {"End", kVirtualKeyEnd, 0, 0.5f, 1.f}),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (KnobKeys, KeysWithCtrlOrOthersAreLeftToTheFrame)
{
	CKnob knob (CRect (0, 0, 40, 40));
	knob.setValue (0.5f);
	for (auto key : {keyOf (kVirtualKeyUp, kModifierControl), keyOf (kVirtualKeyReturn),
	                 keyOf (kVirtualKeyNone, 0, U'5'), keyOf (kVirtualKeySpace)})
		EXPECT_EQ (knob.onKeyDown (key), -1);
	EXPECT_EQ (knob.getValue (), 0.5f);
}

TEST (ButtonKeys, SpacePressesAPushButtonAndTogglesASwitch)
{
	RecordingListener listener;
	auto frame = owned (new CFrame (CRect (0, 0, 200, 100), &listener));
	auto push = new CTextButton (CRect (10, 10, 60, 30), &listener, 30, "SEND", CTextButton::kKickStyle);
	auto toggle = new CTextButton (CRect (70, 10, 120, 30), &listener, 31, "ON", CTextButton::kOnOffStyle);
	frame->addView (push);
	frame->addView (toggle);
	send (*frame, keyOf (kVirtualKeyTab));
	EXPECT_EQ (send (*frame, keyOf (kVirtualKeySpace)), 1);
	EXPECT_EQ (listener.events,
	           (Events {"begin 30", "editor-begin 30", "value 30 1.00", "value 30 0.00", "end 30", "editor-end 30"}));
	EXPECT_EQ (push->getValue (), 0.f);
	EXPECT_EQ (send (*frame, keyOf (kVirtualKeyReturn)), -1) << "Space presses, Enter does not";

	send (*frame, keyOf (kVirtualKeyTab));
	listener.events.clear ();
	send (*frame, keyOf (kVirtualKeySpace));
	send (*frame, keyOf (kVirtualKeySpace));
	EXPECT_EQ (listener.values (), (Events {"value 31 1.00", "value 31 0.00"}));
}

TEST (MenuKeys, ArrowsHomeAndEndChooseEntriesPastSeparators)
{
	RecordingListener listener;
	auto frame = owned (new CFrame (CRect (0, 0, 200, 100), &listener));
	auto menu = new COptionMenu (CRect (10, 10, 90, 30), &listener, 90);
	menu->addEntry ("50%");
	menu->addSeparator ();
	menu->addEntry ("100%");
	menu->addEntry ("200%");
	menu->setCurrent (0);
	frame->addView (menu);
	send (*frame, keyOf (kVirtualKeyTab));
	struct Step
	{
		VirtualKey key;
		int32_t expected;
	} steps[] = {{kVirtualKeyDown, 2}, {kVirtualKeyDown, 3}, {kVirtualKeyDown, 3}, {kVirtualKeyUp, 2},
	             {kVirtualKeyUp, 0},   {kVirtualKeyUp, 0},   {kVirtualKeyEnd, 3},  {kVirtualKeyHome, 0}};
	for (const Step& step : steps)
	{
		EXPECT_EQ (send (*frame, keyOf (step.key)), 1);
		EXPECT_EQ (menu->getCurrentIndex (true), step.expected) << "after key " << step.key;
	}
	EXPECT_EQ (listener.values (), (Events {"value 90 2.00", "value 90 3.00", "value 90 2.00", "value 90 0.00",
	                                        "value 90 3.00", "value 90 0.00"}));
}

TEST (TooltipText, AShownTooltipFollowsItsViewsTextAndGoesWithTheView)
{
	PollRunLoop loop;
	RecordingListener listener;
	auto frame = owned (new CFrame (CRect (0, 0, 200, 100), &listener));
	frame->setRunLoop (&loop);
	frame->enableTooltips (true, 50);
	auto knob = new CKnob (CRect (10, 10, 50, 50), &listener, 3);
	knob->setTooltipText ("Chip 1 Noise Period: 3");
	frame->addView (knob);
	CPoint over (30, 30);
	frame->onMouseMoved (over, 0);
	ASSERT_TRUE (loop.runUntil ([&] { return !frame->getShownTooltip ().empty (); }, 2000));
	knob->setTooltipText ("Chip 1 Noise Period: 4");
	EXPECT_EQ (frame->getShownTooltip (), "Chip 1 Noise Period: 4");
	knob->setTooltipText ("");
	EXPECT_EQ (frame->getShownTooltip (), "");

	knob->setTooltipText ("Chip 1 Noise Period: 5");
	CPoint elsewhere (31, 30);
	frame->onMouseMoved (elsewhere, 0);
	ASSERT_TRUE (loop.runUntil ([&] { return !frame->getShownTooltip ().empty (); }, 2000));
	frame->removeView (knob);
	EXPECT_EQ (frame->getShownTooltip (), "") << "no tooltip of a view that is gone";
	frame->setRunLoop (nullptr);
}

} // namespace
} // namespace Zorvani::UI::Test
