// Points, rectangles and colours of the view toolkit.
#pragma once

#include <algorithm>
#include <cstdint>

namespace Zorvani::UI {

using CCoord = double;

struct CPoint
{
	CCoord x = 0.;
	CCoord y = 0.;

	constexpr CPoint () = default;
	constexpr CPoint (CCoord px, CCoord py) : x (px), y (py) {}

	CPoint& offset (CCoord dx, CCoord dy)
	{
		x += dx;
		y += dy;
		return *this;
	}
	CPoint& offset (const CPoint& delta) { return offset (delta.x, delta.y); }
	bool operator== (const CPoint& other) const { return x == other.x && y == other.y; }
	bool operator!= (const CPoint& other) const { return !(*this == other); }
};

// Edges are doubles; a rectangle contains its left and top edge but not its right and bottom edge.
struct CRect
{
	CCoord left = 0.;
	CCoord top = 0.;
	CCoord right = 0.;
	CCoord bottom = 0.;

	constexpr CRect () = default;
	constexpr CRect (CCoord l, CCoord t, CCoord r, CCoord b) : left (l), top (t), right (r), bottom (b) {}

	CCoord getWidth () const { return right - left; }
	CCoord getHeight () const { return bottom - top; }
	CPoint getTopLeft () const { return {left, top}; }
	CPoint getCenter () const { return {left + getWidth () / 2., top + getHeight () / 2.}; }
	bool isEmpty () const { return right <= left || bottom <= top; }

	CRect& setWidth (CCoord width)
	{
		right = left + width;
		return *this;
	}
	CRect& setHeight (CCoord height)
	{
		bottom = top + height;
		return *this;
	}
	CRect& offset (CCoord dx, CCoord dy)
	{
		left += dx;
		right += dx;
		top += dy;
		bottom += dy;
		return *this;
	}
	CRect& offset (const CPoint& delta) { return offset (delta.x, delta.y); }
	CRect& moveTo (const CPoint& topLeft) { return offset (topLeft.x - left, topLeft.y - top); }
	CRect& inset (CCoord dx, CCoord dy)
	{
		left += dx;
		right -= dx;
		top += dy;
		bottom -= dy;
		return *this;
	}
	CRect& extend (CCoord dx, CCoord dy) { return inset (-dx, -dy); }
	CRect& scale (CCoord factor)
	{
		left *= factor;
		top *= factor;
		right *= factor;
		bottom *= factor;
		return *this;
	}

	bool pointInside (const CPoint& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
	bool rectOverlap (const CRect& other) const
	{
		return !isEmpty () && !other.isEmpty () && left < other.right && other.left < right && top < other.bottom &&
		       other.top < bottom;
	}
	// Keeps the part that lies inside other; an empty result has zero width or height.
	CRect& bound (const CRect& other)
	{
		left = std::max (left, other.left);
		top = std::max (top, other.top);
		right = std::max (left, std::min (right, other.right));
		bottom = std::max (top, std::min (bottom, other.bottom));
		return *this;
	}
	CRect& unite (const CRect& other)
	{
		if (other.isEmpty ())
			return *this;
		if (isEmpty ())
			return *this = other;
		left = std::min (left, other.left);
		top = std::min (top, other.top);
		right = std::max (right, other.right);
		bottom = std::max (bottom, other.bottom);
		return *this;
	}

	bool operator== (const CRect& o) const
	{
		return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
	}
	bool operator!= (const CRect& o) const { return !(*this == o); }
};

struct CColor
{
	uint8_t red = 255;
	uint8_t green = 255;
	uint8_t blue = 255;
	uint8_t alpha = 255;

	constexpr CColor () = default;
	constexpr CColor (uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) : red (r), green (g), blue (b), alpha (a) {}

	bool operator== (const CColor& o) const
	{
		return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
	}
	bool operator!= (const CColor& o) const { return !(*this == o); }
};

inline constexpr CColor kTransparentCColor {255, 255, 255, 0};
inline constexpr CColor kBlackCColor {0, 0, 0, 255};
inline constexpr CColor kWhiteCColor {255, 255, 255, 255};
inline constexpr CColor kGreyCColor {127, 127, 127, 255};

enum CHoriTxtAlign
{
	kLeftText = 0,
	kCenterText,
	kRightText
};

} // namespace Zorvani::UI
