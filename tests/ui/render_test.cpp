// Off-screen drawing, checked pixel by pixel.
#include "testsupport.h"

#include "ui/knob.h"
#include "ui/paramdisplay.h"
#include "ui/textbutton.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>

namespace Zorvani::UI::Test {
namespace {

constexpr CColor kBackground {28, 30, 34, 255};
constexpr CColor kFace {58, 62, 70, 255};
constexpr CColor kAccent {232, 170, 60, 255};
constexpr CColor kBorder {70, 74, 82, 255};
constexpr CColor kGreen {0, 255, 0, 255};

class RenderTest : public ::testing::Test
{
protected:
	RenderTest () { frame->setBackgroundColor (kBackground); }
	~RenderTest () override { frame->forget (); }

	template <typename T>
	T* add (T* view, CViewContainer* container = nullptr)
	{
		(container ? container : frame)->addView (view);
		return view;
	}

	CFrame* frame = new CFrame (CRect (0, 0, 200, 120));
};

TEST_F (RenderTest, BackgroundFillsTheImageOfTheFrameSize)
{
	auto image = renderFrameToImage (*frame);
	ASSERT_EQ (image.width, 200);
	ASSERT_EQ (image.height, 120);
	EXPECT_EQ (countPixels (image, CRect (0, 0, 200, 120), [] (const CColor& c) { return c == kBackground; }),
	           200 * 120);
}

TEST_F (RenderTest, ZoomScalesImageAndContent)
{
	auto box = add (new CViewContainer (CRect (10, 20, 30, 40)));
	box->setBackgroundColor (kGreen);
	frame->setZoom (1.5);
	auto image = renderFrameToImage (*frame);
	EXPECT_EQ (image.width, 300);
	EXPECT_EQ (image.height, 180);
	// The box covers pixels 15..44 by 30..59 at 1.5.
	EXPECT_EQ (image.getPixel (15, 30), kGreen);
	EXPECT_EQ (image.getPixel (44, 59), kGreen);
	EXPECT_EQ (image.getPixel (14, 30), kBackground);
	EXPECT_EQ (image.getPixel (45, 59), kBackground);
	EXPECT_EQ (image.getPixel (44, 60), kBackground);
}

TEST_F (RenderTest, FlatFacedRoundedButtonShowsFaceFrameAndRoundCorners)
{
	auto button = add (new CTextButton (CRect (20, 20, 120, 60), nullptr, 1, ""));
	button->setGradient (flatFace (kFace));
	button->setGradientHighlighted (flatFace (kAccent));
	button->setFrameColor (kBorder);
	button->setFrameWidth (1);
	button->setRoundRadius (6);

	auto image = renderFrameToImage (*frame);
	EXPECT_EQ (image.getPixel (70, 40), kFace);
	EXPECT_EQ (image.getPixel (20, 40), kBorder) << "frame line inside the left edge";
	EXPECT_EQ (image.getPixel (70, 59), kBorder) << "frame line inside the bottom edge";
	EXPECT_EQ (image.getPixel (20, 20), kBackground) << "rounded corner";
	EXPECT_EQ (image.getPixel (119, 59), kBackground) << "rounded corner";

	button->setValue (1.f);
	EXPECT_EQ (renderFrameToImage (*frame).getPixel (70, 40), kAccent) << "on face at the maximum";
}

TEST_F (RenderTest, ButtonTitleUsesTheColourOfItsState)
{
	auto button = add (new CTextButton (CRect (0, 0, 100, 30), nullptr, 1, "SEND ALL"));
	button->setGradient (flatFace (kBlackCColor));
	button->setGradientHighlighted (flatFace (kBlackCColor));
	button->setTextColor (kGreen);
	button->setTextColorHighlighted (kAccent);
	button->setFont (kNormalFontVerySmall);
	// Antialiased glyphs of a small font are mostly partly covered pixels: count those that are
	// the text colour mixed with the black face, at least half strength.
	auto countColour = [&] (const CColor& colour) {
		return countPixels (renderFrameToImage (*frame), CRect (0, 0, 100, 30), [&] (const CColor& c) {
			double strength = double (c.red + c.green + c.blue) / (colour.red + colour.green + colour.blue);
			return strength > 0.5 && std::abs (c.red - strength * colour.red) < 20 &&
			       std::abs (c.green - strength * colour.green) < 20 && std::abs (c.blue - strength * colour.blue) < 20;
		});
	};
	EXPECT_GT (countColour (kGreen), 15);
	EXPECT_EQ (countColour (kAccent), 0);
	button->setValue (1.f);
	EXPECT_EQ (countColour (kGreen), 0);
	EXPECT_GT (countColour (kAccent), 15);
}

struct TextCase
{
	CHoriTxtAlign align;
	double minimumCentreX;
	double maximumCentreX;
};

void PrintTo (const TextCase& c, std::ostream* os) { *os << "alignment " << c.align; }

class LabelTextTest : public RenderTest, public ::testing::WithParamInterface<TextCase>
{};

// The text is drawn in the font colour, only inside the label, on the side its alignment says.
TEST_P (LabelTextTest, TextLiesInsideTheLabelOnItsAlignedSide)
{
	auto label = add (new CTextLabel (CRect (10, 40, 190, 60), "HHHH"));
	auto font = makeOwned<CFontDesc> (*kNormalFontSmall);
	font->setSize (12);
	label->setFont (font);
	label->setFontColor (kGreen);
	label->setBackColor (kTransparentCColor);
	label->setFrameColor (kTransparentCColor);
	label->setStyle (kNoFrame);
	label->setHoriAlign (GetParam ().align);

	auto image = renderFrameToImage (*frame);
	auto green = [] (const CColor& c) { return c.green > 200 && c.red < 60 && c.blue < 60; };
	int inside = countPixels (image, CRect (10, 40, 190, 60), green);
	EXPECT_GT (inside, 40);
	EXPECT_EQ (countPixels (image, CRect (0, 0, 200, 120), green), inside) << "nothing outside";
	double sumX = 0.;
	for (int y = 40; y < 60; ++y)
		for (int x = 10; x < 190; ++x)
			if (green (image.getPixel (x, y)))
				sumX += x;
	double centreX = sumX / inside;
	EXPECT_GE (centreX, GetParam ().minimumCentreX);
	EXPECT_LE (centreX, GetParam ().maximumCentreX);
}

INSTANTIATE_TEST_SUITE_P (Alignments, LabelTextTest,
                          ::testing::Values (TextCase {kLeftText, 10., 50.}, TextCase {kCenterText, 90., 110.},
                                             TextCase {kRightText, 150., 190.}));

struct CoronaCase
{
	float value;
	double angle; // where to look, degrees clockwise from the right
	CColor expected;
};

void PrintTo (const CoronaCase& c, std::ostream* os) { *os << "value " << c.value << " at " << c.angle << " degrees"; }

class KnobCoronaTest : public RenderTest, public ::testing::WithParamInterface<CoronaCase>
{};

constexpr CColor kCorona {255, 0, 0, 255};
constexpr CColor kTrack {0, 0, 255, 255};

// The corona runs clockwise from the lower left (135 degrees) through the top to the lower right
// (45 degrees) as the value grows, over an outline track in the handle shadow colour.
TEST_P (KnobCoronaTest, CoronaCoversTheArcUpToTheValue)
{
	auto knob = add (new CKnob (CRect (50, 10, 110, 70), nullptr, 1, nullptr, nullptr, CPoint (0, 0), 0));
	knob->setDrawStyle (CKnob::kCoronaDrawing | CKnob::kCoronaOutline | CKnob::kCoronaLineCapButt |
	                    CKnob::kSkipHandleDrawing);
	knob->setCoronaColor (kCorona);
	knob->setColorShadowHandle (kTrack);
	knob->setCoronaInset (2);
	knob->setCoronaLineWidth (4);
	knob->setCoronaOutlineWidthAdd (1);
	knob->setValue (GetParam ().value);

	// The centre line of the corona: radius 30 - inset 2 - half of (4 + 2 x 1) = 25.
	double radians = GetParam ().angle * M_PI / 180.;
	int x = static_cast<int> (std::lround (80. + 25. * std::cos (radians)));
	int y = static_cast<int> (std::lround (40. + 25. * std::sin (radians)));
	EXPECT_TRUE (sameColor (renderFrameToImage (*frame).getPixel (x, y), GetParam ().expected, 30))
	    << "at " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P (ValuesAndAngles, KnobCoronaTest,
                          ::testing::Values (CoronaCase {0.f, 180., kTrack}, CoronaCase {1.f, 180., kCorona},
                                             CoronaCase {0.5f, 200., kCorona}, CoronaCase {0.5f, 340., kTrack},
                                             CoronaCase {1.f, 10., kCorona}, CoronaCase {1.f, 90., kBackground}));

TEST_F (RenderTest, AlphaValueDimsAViewAndEverythingInIt)
{
	frame->setBackgroundColor (kBlackCColor);
	auto outer = add (new CViewContainer (CRect (0, 0, 100, 100)));
	outer->setBackgroundColor (kWhiteCColor);
	outer->setAlphaValue (0.5f);
	auto inner = add (new CViewContainer (CRect (10, 10, 20, 20)), outer);
	inner->setBackgroundColor (kWhiteCColor);
	inner->setAlphaValue (0.5f);

	auto image = renderFrameToImage (*frame);
	EXPECT_TRUE (sameColor (image.getPixel (50, 50), CColor (128, 128, 128), 1));
	// The inner box is drawn at 0.25 over the outer box's 0.5 grey.
	EXPECT_TRUE (sameColor (image.getPixel (15, 15), CColor (159, 159, 159), 2));
	EXPECT_EQ (image.getPixel (150, 50), kBlackCColor);
}

TEST_F (RenderTest, InvisibleViewsAreNotDrawn)
{
	auto box = add (new CViewContainer (CRect (0, 0, 50, 50)));
	box->setBackgroundColor (kGreen);
	box->setVisible (false);
	EXPECT_EQ (renderFrameToImage (*frame).getPixel (25, 25), kBackground);
	box->setVisible (true);
	EXPECT_EQ (renderFrameToImage (*frame).getPixel (25, 25), kGreen);
}

TEST_F (RenderTest, InvalidatingAViewMarksItsZoomedPixels)
{
	auto box = add (new CViewContainer (CRect (10, 10, 60, 30)));
	auto child = add (new CView (CRect (5, 5, 15, 15)), box);
	frame->setZoom (2.);
	renderFrameToImage (*frame);
	EXPECT_TRUE (frame->getDirtyRegion ().empty ()) << "drawing takes the dirty region";
	child->invalid ();
	ASSERT_EQ (frame->getDirtyRegion ().size (), 1u);
	EXPECT_EQ (frame->getDirtyRegion ().front (), CRect (30, 30, 50, 50));
}

TEST_F (RenderTest, PngFileHoldsTheRenderedFrame)
{
	auto box = add (new CViewContainer (CRect (0, 0, 10, 10)));
	box->setBackgroundColor (kGreen);
	frame->setZoom (0.5);
	std::string path = ::testing::TempDir () + "zorvani_ui_render_test.png";
	ASSERT_TRUE (renderFrameToPng (*frame, path));
	auto image = readImageFromPng (path);
	EXPECT_EQ (image.width, 100);
	EXPECT_EQ (image.height, 60);
	EXPECT_EQ (image.getPixel (0, 0), kGreen) << "green box in the top left corner";
	EXPECT_EQ (image.getPixel (10, 10), kBackground);
	std::remove (path.c_str ());
}

} // namespace
} // namespace Zorvani::UI::Test
