// The view tree: hit testing, coordinates, ownership and removal.
#include "testsupport.h"

#include "ui/paramdisplay.h"
#include "ui/textbutton.h"
#include "ui/textedit.h"

#include <gtest/gtest.h>

namespace Zorvani::UI::Test {
namespace {

// frame 200 x 200
//   panel (0, 0, 100, 100), mouse enabled
//     button (10, 10, 50, 50)
//     cover (30, 30, 50, 50), mouse disabled, on top of the button's lower right
//     label (60, 60, 90, 90), mouse disabled
//   lower (0, 100, 100, 200)
//   hidden (0, 100, 100, 200), invisible, on top of lower
//   offPanel (100, 0, 200, 100), mouse disabled container
//     inner (10, 10, 50, 50) inside offPanel
class ViewTreeTest : public ::testing::Test
{
protected:
	ViewTreeTest ()
	{
		frame->addView (panel);
		panel->addView (button);
		panel->addView (cover);
		cover->setMouseEnabled (false);
		panel->addView (label);
		label->setMouseEnabled (false);
		frame->addView (lower);
		frame->addView (hidden);
		hidden->setVisible (false);
		frame->addView (offPanel);
		offPanel->setMouseEnabled (false);
		offPanel->addView (inner);
	}
	~ViewTreeTest () override { frame->forget (); }

	CFrame* frame = new CFrame (CRect (0, 0, 200, 200));
	CViewContainer* panel = new CViewContainer (CRect (0, 0, 100, 100));
	CTextButton* button = new CTextButton (CRect (10, 10, 50, 50));
	CView* cover = new CView (CRect (30, 30, 50, 50));
	CTextLabel* label = new CTextLabel (CRect (60, 60, 90, 90), "label");
	CView* lower = new CView (CRect (0, 100, 100, 200));
	CView* hidden = new CView (CRect (0, 100, 100, 200));
	CViewContainer* offPanel = new CViewContainer (CRect (100, 0, 200, 100));
	CView* inner = new CView (CRect (10, 10, 50, 50));
};

TEST_F (ViewTreeTest, GetViewAtFollowsTheOptions)
{
	auto deep = [] { return GetViewOptions ().deep (); };
	auto clickable = [] { return GetViewOptions ().deep ().mouseEnabled (); };
	struct Case
	{
		CPoint where;
		GetViewOptions options;
		CView* expected;
		const char* why;
	};
	const Case cases[] = {
	    {{20, 20}, clickable (), button, "a control inside a panel"},
	    {{20, 20}, GetViewOptions (), panel, "without deep the direct child answers"},
	    {{40, 40}, deep (), cover, "topmost child wins"},
	    {{40, 40}, clickable (), button, "a mouse-disabled view lets the one beneath answer"},
	    {{70, 70}, deep (), label, "labels are found when the mouse does not matter"},
	    {{70, 70}, clickable (), nullptr, "the panel covers it: nothing clickable there"},
	    {{70, 70}, clickable ().includeViewContainer (), panel, "the container itself on request"},
	    {{20, 150}, deep (), lower, "invisible views are skipped"},
	    {{20, 150}, deep ().includeInvisible (), hidden, "unless asked for"},
	    {{120, 20}, deep (), inner, "inside a mouse-disabled container"},
	    {{120, 20}, clickable (), nullptr, "a mouse-disabled container hides its children"},
	    {{99.5, 199.5}, deep (), lower, "last pixel inside"},
	    {{100, 199}, deep (), nullptr, "right edge is outside"},
	};
	for (const auto& c : cases)
		EXPECT_EQ (frame->getViewAt (c.where, c.options), c.expected) << c.why;
}

TEST_F (ViewTreeTest, FrameCoordinatesAreZoomedPixels)
{
	frame->setZoom (2.);
	EXPECT_EQ (frame->getViewSize (), CRect (0, 0, 400, 400));
	EXPECT_EQ (frame->getContentSize (), CRect (0, 0, 200, 200));
	EXPECT_EQ (frame->getViewAt (CPoint (40, 40), GetViewOptions ().deep ().mouseEnabled ()), button);

	offPanel->setViewSize (CRect (100, 10, 200, 110));
	CPoint centre = inner->getViewSize ().getCenter (); // (30, 30) in offPanel
	inner->localToFrame (centre);
	EXPECT_EQ (centre, CPoint (260, 80));
	inner->frameToLocal (centre);
	EXPECT_EQ (centre, CPoint (30, 30));
}

TEST (FrameSizeTest, HostRoundingKeepsTheContentSizeAndRealResizesChangeIt)
{
	auto frame = owned (new CFrame (CRect (0, 0, 752, 609)));
	frame->setZoom (0.75);
	EXPECT_EQ (frame->getViewSize (), CRect (0, 0, 564, 456.75));
	frame->setSize (564, 456); // the host's whole pixels
	frame->setZoom (1.);
	EXPECT_EQ (frame->getViewSize (), CRect (0, 0, 752, 609));
	frame->setSize (800, 700);
	frame->setZoom (2.);
	EXPECT_EQ (frame->getContentSize (), CRect (0, 0, 800, 700));
	EXPECT_EQ (frame->getViewSize (), CRect (0, 0, 1600, 1400));
}

TEST_F (ViewTreeTest, ChildrenKeepAddOrderAndGoWithTheirContainer)
{
	ASSERT_EQ (frame->getNbViews (), 4u);
	EXPECT_EQ (frame->getView (0), panel);
	EXPECT_EQ (frame->getView (3), offPanel);
	EXPECT_EQ (button->getFrame (), frame);
	EXPECT_EQ (button->getParentView (), panel);

	// A view kept alive by someone else survives removal and is detached.
	button->remember ();
	EXPECT_TRUE (panel->removeView (button));
	EXPECT_EQ (button->getNbReference (), 1);
	EXPECT_EQ (button->getFrame (), nullptr);
	EXPECT_FALSE (panel->isChild (button));
	button->forget ();
	// The rest is released with the frame; the leak checker verifies it.
}

TEST_F (ViewTreeTest, RemovingTheFocusedFieldClearsTheFocus)
{
	auto field = new CTextEdit (CRect (60, 10, 90, 30));
	panel->addView (field);
	click (*frame, CPoint (70, 20));
	ASSERT_EQ (frame->getFocusView (), field);
	frame->removeView (panel);
	EXPECT_EQ (frame->getFocusView (), nullptr);
}

TEST_F (ViewTreeTest, HidingAViewInvalidatesWhereItWas)
{
	frame->takeDirtyRegion ();
	label->setVisible (false);
	ASSERT_EQ (frame->getDirtyRegion ().size (), 1u);
	EXPECT_EQ (frame->getDirtyRegion ().front (), CRect (60, 60, 90, 90));
	frame->takeDirtyRegion ();
	label->invalid ();
	EXPECT_TRUE (frame->getDirtyRegion ().empty ()) << "an invisible view needs no redraw";
}

} // namespace
} // namespace Zorvani::UI::Test
