// The platform's draw context on its own (cairo on Linux, Direct2D on Windows), on a 40 x 40
// image that starts black.
#include "testcanvas.h"
#include "testsupport.h"

#include "ui/paramdisplay.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace Zorvani::UI::Test {
namespace {

constexpr CColor kRed {255, 0, 0, 255};
constexpr CColor kBlue {0, 0, 255, 255};

class DrawContextTest : public ::testing::Test
{
protected:
	DrawContextTest ()
	{
		context->setFillColor (kBlackCColor);
		context->drawRect (CRect (0, 0, 40, 40), kDrawFilled);
		context->setFillColor (kRed);
		context->setFrameColor (kBlue);
	}

	// Reads the image once per call: take a snapshot for many pixels.
	CColor pixel (int x, int y) { return canvas.snapshot ().getPixel (x, y); }

	int countBlends ()
	{
		auto image = canvas.snapshot ();
		return countPixels (image, CRect (0, 0, 40, 40),
		                    [] (const CColor& c) { return c != kRed && c != kBlackCColor; });
	}

	TestCanvas canvas {40, 40};
	CDrawContext* context = &canvas.context ();
};

TEST_F (DrawContextTest, AliasedModeLeavesNoBlendedEdges)
{
	context->setDrawMode (kAliasing);
	context->drawRect (CRect (10.3, 10.3, 20.6, 20.6), kDrawFilled);
	context->drawEllipse (CRect (22.5, 22.5, 37.5, 37.5), kDrawFilled);
	EXPECT_EQ (countBlends (), 0);
	if (!TestCanvas::antialiasesShapes ())
		return;
	context->setDrawMode (kAntiAliasing);
	context->drawRect (CRect (1.5, 1.5, 5.5, 5.5), kDrawFilled);
	EXPECT_GT (countBlends (), 0);
}

TEST_F (DrawContextTest, FramesLieInsideTheirRectangle)
{
	context->setLineWidth (2);
	context->drawRect (CRect (10, 10, 20, 20), kDrawStroked);
	struct Case
	{
		int x, y;
		CColor expected;
	} cases[] = {{9, 15, kBlackCColor}, {10, 15, kBlue}, {11, 15, kBlue},        {12, 15, kBlackCColor},
	             {18, 15, kBlue},       {19, 15, kBlue}, {20, 15, kBlackCColor}, {15, 19, kBlue}};
	auto image = canvas.snapshot ();
	for (const auto& c : cases)
		EXPECT_EQ (image.getPixel (c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST_F (DrawContextTest, FilledArcIsAPieSliceClockwiseFromTheRight)
{
	context->drawArc (CRect (0, 0, 40, 40), 0., 90., kDrawFilled);
	EXPECT_EQ (pixel (30, 28), kRed) << "lower right quarter";
	EXPECT_EQ (pixel (10, 28), kBlackCColor);
	EXPECT_EQ (pixel (30, 10), kBlackCColor);
}

TEST_F (DrawContextTest, StrokedEllipseAndLine)
{
	context->setLineWidth (2);
	context->drawEllipse (CRect (0, 0, 40, 40), kDrawStroked);
	EXPECT_EQ (pixel (20, 0), kBlue);
	EXPECT_EQ (pixel (20, 20), kBlackCColor);
	context->drawLine (CPoint (5, 30), CPoint (35, 30));
	EXPECT_EQ (pixel (20, 29), kBlue);
	EXPECT_EQ (pixel (20, 30), kBlue);
	EXPECT_EQ (pixel (20, 32), kBlackCColor);
}

TEST_F (DrawContextTest, ClipTransformAndAlphaAreUndoneByRestore)
{
	context->saveGlobalState ();
	context->translate (10, 10);
	context->scale (2, 2);
	context->setClipRect (CRect (0, 0, 5, 10)); // pixels 10..19 x 10..29
	context->setGlobalAlpha (0.5f);
	EXPECT_EQ (context->getClipRect (), CRect (0, 0, 5, 10));
	context->drawRect (CRect (0, 0, 20, 20), kDrawFilled);
	context->restoreGlobalState ();
	EXPECT_TRUE (sameColor (pixel (15, 25), CColor (128, 0, 0), 1));
	EXPECT_EQ (pixel (25, 15), kBlackCColor) << "clipped";
	EXPECT_EQ (pixel (5, 5), kBlackCColor) << "translated";

	context->drawRect (CRect (30, 30, 32, 32), kDrawFilled);
	EXPECT_EQ (pixel (31, 31), kRed) << "full alpha, no transform again";
	EXPECT_EQ (context->getGlobalAlpha (), 1.f);
}

TEST_F (DrawContextTest, GradientRunsBetweenItsPoints)
{
	auto gradient = owned (CGradient::create (0., 1., kRed, kBlue));
	context->fillRoundRectGradient (CRect (0, 0, 40, 40), 0., *gradient, CPoint (0, 0), CPoint (0, 40));
	EXPECT_TRUE (sameColor (pixel (20, 0), kRed, 8));
	EXPECT_TRUE (sameColor (pixel (20, 39), kBlue, 8));
	EXPECT_TRUE (sameColor (pixel (20, 20), gradient->colorAt (0.5125), 2));
}

TEST_F (DrawContextTest, ArialIsTheInstalledMetricCompatibleFace)
{
	// Arial is Liberation Sans here (fontconfig's alias on Linux, the prefix's font replacement
	// under wine), which has Arial's advance widths: a different fallback would change every
	// text layout.
	CFontDesc arial ("Arial", 11);
	CFontDesc liberation ("Liberation Sans", 11);
	context->setFont (&arial);
	double arialWidth = context->getStringWidth ("SEND ALL 100%");
	context->setFont (&liberation);
	EXPECT_DOUBLE_EQ (arialWidth, context->getStringWidth ("SEND ALL 100%"));
	CFontDesc other ("DejaVu Sans Mono", 11);
	context->setFont (&other);
	EXPECT_NE (arialWidth, context->getStringWidth ("SEND ALL 100%"));
}

TEST_F (DrawContextTest, EachTextLineGetsItsOwnRow)
{
	context->setFontColor (kWhiteCColor);
	context->setFont (kNormalFontSmall);
	context->drawString ("A\nB", CRect (0, 0, 40, 40), kCenterText);
	auto image = canvas.snapshot ();
	auto litRows = [&] (int top, int bottom) {
		int rows = 0;
		for (int y = top; y < bottom; ++y)
			for (int x = 0; x < 40; ++x)
				if (image.getPixel (x, y).green > 128)
				{
					++rows;
					break;
				}
		return rows;
	};
	EXPECT_GT (litRows (7, 20), 4);
	EXPECT_GT (litRows (20, 33), 4);
	EXPECT_EQ (litRows (19, 21), 0) << "a gap between the lines";
}

// A status line longer than its place ends in "…" where it is cut, never inside a character, and
// its tooltip holds the whole line.
TEST_F (DrawContextTest, ALabelShortenedToFitEndsInAnEllipsisAndItsTooltipHoldsAll)
{
	const std::string ellipsis = "\u2026";
	auto label = owned (new CTextLabel (CRect (0, 0, 60, 12)));
	label->setFont (kNormalFontSmall);
	label->setShortenToFit (true);
	for (const std::string text : {"ab", "cannot read the preset: a damaged preset (cut short or overwritten)",
	                               "\u00eb\u00eb\u00eb\u00eb\u00eb\u00eb\u00eb\u00eb\u00eb\u00eb\u00eb\u00eb\u00eb\u00eb\u00eb\u00eb\u00eb\u00eb"})
	{
		SCOPED_TRACE (text);
		label->setText (text.c_str ());
		EXPECT_EQ (label->getTooltipText (), text);
		const std::string shown = label->fittedText (*context);
		context->setFont (kNormalFontSmall);
		if (context->getStringWidth (text) <= 60)
		{
			EXPECT_EQ (shown, text);
			continue;
		}
		ASSERT_GT (shown.size (), ellipsis.size ());
		const std::string start = shown.substr (0, shown.size () - ellipsis.size ());
		EXPECT_EQ (shown.substr (start.size ()), ellipsis);
		EXPECT_EQ (text.compare (0, start.size (), start), 0) << "not the text's start";
		EXPECT_LE (context->getStringWidth (shown), 60.);
		const bool twoByteCharacters = (static_cast<unsigned char> (text[0]) & 0x80) != 0;
		const size_t next = twoByteCharacters ? 2 : 1;
		EXPECT_GT (context->getStringWidth (text.substr (0, start.size () + next) + ellipsis), 60.) << "cut too soon";
		if (twoByteCharacters)
		{
			EXPECT_EQ (start.size () % 2, 0u) << "cut inside a character";
		}
	}
}

// A shape kept by the context is painted with the pixels drawing it directly gives: at any scale
// and fraction of a pixel, at the global alpha, and again from what was kept. Each case draws on
// two canvases of its own, one directly and one through the cache (twice, the second time from
// the kept pixels), and compares them.
TEST (DrawContextCache, CachedShapeLooksAsDrawnDirectly)
{
	struct Case
	{
		double scale;
		CPoint offset; // in the scaled coordinates
		float alpha;
	} cases[] = {
	    {1., {0., 0.}, 1.f},      {2., {3., 1.}, 1.f},        {1.25, {0.8, 0.6}, 1.f},
	    {0.75, {1.4, 2.2}, 0.4f}, {1.75, {0.25, 0.5}, 0.35f}, {0.5, {0.5, 0.5}, 1.f},
	};
	const CRect bounds (4, 6, 30, 32);
	auto arc = [&bounds] (CDrawContext& context) {
		context.setDrawMode (kAntiAliasing);
		context.setLineCap (kLineCapButt);
		context.setFrameColor (kBlue);
		context.setLineWidth (5.);
		CRect circle (bounds);
		circle.inset (4., 4.);
		context.drawArc (circle, 135., 405., kDrawStroked);
	};
	auto draw = [&] (TestCanvas& canvas, const Case& c, bool cached) {
		CDrawContext& context = canvas.context ();
		context.setFillColor (kRed);
		context.drawRect (CRect (0, 0, 40, 40), kDrawFilled);
		DrawContextStateGuard guard (context);
		context.translate (c.offset.x, c.offset.y);
		context.scale (c.scale, c.scale);
		context.setGlobalAlpha (c.alpha);
		if (cached)
			context.drawCachedShape ("test arc", bounds, arc);
		else
			arc (context);
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (::testing::Message ()
		              << "scale " << c.scale << " at " << c.offset.x << "," << c.offset.y << " alpha " << c.alpha);
		TestCanvas direct (40, 40);
		draw (direct, c, false);
		const OffscreenImage expected = direct.snapshot ();
		for (int round = 0; round < 2; ++round)
		{
			TestCanvas viaCache (40, 40);
			draw (viaCache, c, true);
			const OffscreenImage image = viaCache.snapshot ();
			int largest = 0;
			for (int y = 0; y < 40; ++y)
				for (int x = 0; x < 40; ++x)
				{
					const CColor a = expected.getPixel (x, y), b = image.getPixel (x, y);
					largest = std::max (
					    {largest, std::abs (a.red - b.red), std::abs (a.green - b.green), std::abs (a.blue - b.blue)});
				}
			// The kept pixels are rounded to 8 bits before the alpha applies: a few steps at an edge.
			EXPECT_LE (largest, 4) << (round == 0 ? "drawn into the cache" : "painted from the cache");
		}
	}
}

} // namespace
} // namespace Zorvani::UI::Test
