// The one drawing interface of the toolkit. Views draw only through it, so another platform
// back end needs nothing but a new implementation of this class.
#pragma once

#include "ui/font.h"
#include "ui/geometry.h"
#include "ui/gradient.h"

#include <functional>
#include <string>

namespace Zorvani::UI {

enum CDrawStyle
{
	kDrawStroked = 0,
	kDrawFilled,
	kDrawFilledAndStroked
};

enum CDrawMode
{
	kAntiAliasing = 0,
	kAliasing // no antialiasing: sharp edges for cell graphics
};

enum CLineCap
{
	kLineCapButt = 0,
	kLineCapRound,
	kLineCapSquare
};

class CDrawContext
{
public:
	virtual ~CDrawContext () = default;

	// State. saveGlobalState/restoreGlobalState bracket every change a caller wants undone,
	// including clipping, transforms and global alpha.
	virtual void saveGlobalState () = 0;
	virtual void restoreGlobalState () = 0;

	virtual void setLineWidth (CCoord width) = 0;
	virtual CCoord getLineWidth () const = 0;
	virtual void setLineCap (CLineCap cap) = 0;
	virtual void setDrawMode (CDrawMode mode) = 0;
	virtual CDrawMode getDrawMode () const = 0;
	virtual void setFillColor (const CColor& color) = 0;
	virtual CColor getFillColor () const = 0;
	virtual void setFrameColor (const CColor& color) = 0;
	virtual CColor getFrameColor () const = 0;
	virtual void setFont (const CFontDesc* font) = 0;
	virtual void setFontColor (const CColor& color) = 0;
	virtual CColor getFontColor () const = 0;
	// Multiplies the alpha of everything drawn afterwards (0..1).
	virtual void setGlobalAlpha (float alpha) = 0;
	virtual float getGlobalAlpha () const = 0;

	// Coordinates. translate and scale act on everything drawn afterwards; the clip rectangle is
	// given in the current coordinates and only ever narrows the clip in force.
	virtual void translate (CCoord dx, CCoord dy) = 0;
	virtual void scale (CCoord sx, CCoord sy) = 0;
	virtual void setClipRect (const CRect& clip) = 0;
	virtual CRect getClipRect () const = 0;

	// Shapes. Angles are in degrees, 0 pointing right, growing clockwise (y points down).
	virtual void drawLine (const CPoint& start, const CPoint& end) = 0;
	virtual void drawRect (const CRect& rect, CDrawStyle style = kDrawStroked) = 0;
	virtual void drawRoundRect (const CRect& rect, CCoord radius, CDrawStyle style = kDrawStroked) = 0;
	virtual void drawEllipse (const CRect& rect, CDrawStyle style = kDrawStroked) = 0;
	// Stroked: the arc of the ellipse in rect. Filled: the pie slice from the centre.
	virtual void drawArc (const CRect& rect, double startAngle, double endAngle, CDrawStyle style = kDrawStroked) = 0;
	// Fills a rounded rectangle with gradient running from startPoint to endPoint.
	virtual void fillRoundRectGradient (const CRect& rect, CCoord radius, const CGradient& gradient,
	                                    const CPoint& startPoint, const CPoint& endPoint) = 0;

	// Draws what draw draws inside bounds, where everything that decides the pixels is named by
	// key. A context may keep those pixels and paint them again wherever the same key is drawn
	// at the same scale and sub-pixel position, at the global alpha in force (draw itself then
	// sees a context of its own, at full alpha).
	virtual void drawCachedShape (const std::string& /*key*/, const CRect& /*bounds*/,
	                              const std::function<void (CDrawContext&)>& draw)
	{
		draw (*this);
	}

	// Text (UTF-8), one line per '\n', vertically centred in rect, in the font and font colour.
	virtual void drawString (const std::string& text, const CRect& rect, CHoriTxtAlign align = kCenterText) = 0;
	virtual CCoord getStringWidth (const std::string& text) = 0;
	// Distance between two text lines in the current font.
	virtual CCoord getLineHeight () = 0;
};

// Saves the state on construction and restores it when it goes out of scope.
class DrawContextStateGuard
{
public:
	explicit DrawContextStateGuard (CDrawContext& guarded) : context (guarded) { context.saveGlobalState (); }
	~DrawContextStateGuard () { context.restoreGlobalState (); }
	DrawContextStateGuard (const DrawContextStateGuard&) = delete;
	DrawContextStateGuard& operator= (const DrawContextStateGuard&) = delete;

private:
	CDrawContext& context;
};

} // namespace Zorvani::UI
