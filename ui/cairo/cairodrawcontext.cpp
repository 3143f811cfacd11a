#include "ui/cairo/cairodrawcontext.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

namespace Zorvani::UI {
namespace {

constexpr double kDegreesToRadians = M_PI / 180.;
constexpr double kCurveTolerance = 0.25;

cairo_line_cap_t toCairo (CLineCap cap)
{
	switch (cap)
	{
		case kLineCapRound: return CAIRO_LINE_CAP_ROUND;
		case kLineCapSquare: return CAIRO_LINE_CAP_SQUARE;
		default: return CAIRO_LINE_CAP_BUTT;
	}
}

// Pixels of shapes that are drawn alike many times (the track of every knob), by key. A full
// redraw of the editor strokes forty-eight such arcs with antialiasing, the largest part of its
// cost, which is paid once per scale this way. Kept for the process's life: a few dozen small
// images cover every zoom, and the whole cache goes when it grows beyond that.
class ShapeCache
{
public:
	~ShapeCache () { clear (); }

	cairo_surface_t* find (const std::string& key)
	{
		auto found = entries.find (key);
		return found == entries.end () ? nullptr : found->second;
	}
	void add (const std::string& key, cairo_surface_t* surface)
	{
		if (entries.size () >= kMaxEntries)
			clear ();
		entries.emplace (key, surface);
	}
	std::mutex& getMutex () { return mutex; }

private:
	static constexpr size_t kMaxEntries = 64;
	void clear ()
	{
		for (auto& entry : entries)
			cairo_surface_destroy (entry.second);
		entries.clear ();
	}
	std::map<std::string, cairo_surface_t*> entries;
	std::mutex mutex;
};

ShapeCache& shapeCache ()
{
	static ShapeCache cache;
	return cache;
}

// Larger shapes are drawn directly: they are no knob parts, and would cost memory.
constexpr int kMaxCachedSide = 1024;

} // namespace

CairoDrawContext::CairoDrawContext (cairo_t* context) : cr (context)
{
	cairo_save (cr);
	// Curves become lines within a quarter of a pixel of the true curve (cairo's default is a
	// tenth): no eye tells them apart, and the knobs' arcs get a third fewer edges to fill.
	cairo_set_tolerance (cr, kCurveTolerance);
}

CairoDrawContext::~CairoDrawContext ()
{
	while (!savedStates.empty ())
		restoreGlobalState ();
	cairo_restore (cr);
}

void CairoDrawContext::saveGlobalState ()
{
	cairo_save (cr);
	savedStates.push_back (state);
}

void CairoDrawContext::restoreGlobalState ()
{
	if (savedStates.empty ())
		return;
	cairo_restore (cr);
	state = savedStates.back ();
	savedStates.pop_back ();
}

void CairoDrawContext::setFont (const CFontDesc* font)
{
	if (font)
		state.font = *font;
}

void CairoDrawContext::translate (CCoord dx, CCoord dy) { cairo_translate (cr, dx, dy); }

void CairoDrawContext::scale (CCoord sx, CCoord sy) { cairo_scale (cr, sx, sy); }

void CairoDrawContext::setClipRect (const CRect& clip)
{
	cairo_rectangle (cr, clip.left, clip.top, clip.getWidth (), clip.getHeight ());
	cairo_clip (cr);
}

CRect CairoDrawContext::getClipRect () const
{
	double x1, y1, x2, y2;
	cairo_clip_extents (cr, &x1, &y1, &x2, &y2);
	return {x1, y1, x2, y2};
}

void CairoDrawContext::setSourceColor (const CColor& color)
{
	cairo_set_source_rgba (cr, color.red / 255., color.green / 255., color.blue / 255.,
	                       color.alpha / 255. * state.globalAlpha);
}

void CairoDrawContext::applyShapeSettings ()
{
	cairo_set_antialias (cr, state.drawMode == kAliasing ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
	cairo_set_line_width (cr, state.lineWidth);
	cairo_set_line_cap (cr, toCairo (state.lineCap));
}

void CairoDrawContext::finishPath (CDrawStyle style)
{
	applyShapeSettings ();
	if (style != kDrawStroked)
	{
		setSourceColor (state.fillColor);
		if (style == kDrawFilledAndStroked)
			cairo_fill_preserve (cr);
		else
			cairo_fill (cr);
	}
	if (style != kDrawFilled)
	{
		setSourceColor (state.frameColor);
		cairo_stroke (cr);
	}
}

void CairoDrawContext::drawLine (const CPoint& start, const CPoint& end)
{
	cairo_move_to (cr, start.x, start.y);
	cairo_line_to (cr, end.x, end.y);
	finishPath (kDrawStroked);
}

void CairoDrawContext::drawRect (const CRect& rect, CDrawStyle style) { drawRoundRect (rect, 0., style); }

// Frames are drawn inside the rectangle (the path is inset by half the line width) so a view's
// frame is never cut off by its own clip rectangle.
void CairoDrawContext::addRoundRectPath (const CRect& rect, CCoord radius)
{
	CRect r (rect);
	radius = std::max (0., std::min (radius, std::min (r.getWidth (), r.getHeight ()) / 2.));
	if (radius == 0.)
	{
		cairo_rectangle (cr, r.left, r.top, r.getWidth (), r.getHeight ());
		return;
	}
	cairo_new_sub_path (cr);
	cairo_arc (cr, r.right - radius, r.top + radius, radius, -M_PI / 2., 0.);
	cairo_arc (cr, r.right - radius, r.bottom - radius, radius, 0., M_PI / 2.);
	cairo_arc (cr, r.left + radius, r.bottom - radius, radius, M_PI / 2., M_PI);
	cairo_arc (cr, r.left + radius, r.top + radius, radius, M_PI, 1.5 * M_PI);
	cairo_close_path (cr);
}

void CairoDrawContext::drawRoundRect (const CRect& rect, CCoord radius, CDrawStyle style)
{
	if (style != kDrawStroked)
	{
		addRoundRectPath (rect, radius);
		finishPath (kDrawFilled);
	}
	if (style != kDrawFilled)
	{
		CRect inner (rect);
		inner.inset (state.lineWidth / 2., state.lineWidth / 2.);
		addRoundRectPath (inner, radius - state.lineWidth / 2.);
		finishPath (kDrawStroked);
	}
}

void CairoDrawContext::drawEllipse (const CRect& rect, CDrawStyle style) { drawArc (rect, 0., 360., style); }

void CairoDrawContext::drawArc (const CRect& rect, double startAngle, double endAngle, CDrawStyle style)
{
	if (rect.getWidth () <= 0. || rect.getHeight () <= 0.)
		return;
	auto centre = rect.getCenter ();
	bool fullCircle = std::abs (endAngle - startAngle) >= 360.;
	cairo_new_path (cr);
	if (style != kDrawStroked && !fullCircle)
		cairo_move_to (cr, centre.x, centre.y);
	cairo_save (cr);
	cairo_translate (cr, centre.x, centre.y);
	cairo_scale (cr, rect.getWidth () / 2., rect.getHeight () / 2.);
	cairo_arc (cr, 0., 0., 1., startAngle * kDegreesToRadians, endAngle * kDegreesToRadians);
	cairo_restore (cr); // the stroke width must not be scaled with the ellipse
	if (style != kDrawStroked && !fullCircle)
		cairo_close_path (cr);
	finishPath (style);
}

void CairoDrawContext::fillRoundRectGradient (const CRect& rect, CCoord radius, const CGradient& gradient,
                                              const CPoint& startPoint, const CPoint& endPoint)
{
	auto pattern = cairo_pattern_create_linear (startPoint.x, startPoint.y, endPoint.x, endPoint.y);
	for (const auto& stop : gradient.getColorStops ())
		cairo_pattern_add_color_stop_rgba (pattern, stop.start, stop.color.red / 255., stop.color.green / 255.,
		                                   stop.color.blue / 255., stop.color.alpha / 255. * state.globalAlpha);
	applyShapeSettings ();
	addRoundRectPath (rect, radius);
	cairo_set_source (cr, pattern);
	cairo_fill (cr);
	cairo_pattern_destroy (pattern);
}

void CairoDrawContext::applyFont ()
{
	// The toy API resolves the family through fontconfig, so "Arial" gets the installed
	// metric-compatible face (Liberation Sans on Debian).
	const auto& font = state.font;
	cairo_select_font_face (cr, font.getName ().c_str (),
	                        (font.getStyle () & kItalicFace) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
	                        (font.getStyle () & kBoldFace) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
	cairo_set_font_size (cr, font.getSize ());
}

void CairoDrawContext::drawCachedShape (const std::string& key, const CRect& bounds,
                                        const std::function<void (CDrawContext&)>& draw)
{
	cairo_matrix_t matrix;
	cairo_get_matrix (cr, &matrix);
	double left = bounds.left, top = bounds.top, right = bounds.right, bottom = bounds.bottom;
	cairo_user_to_device (cr, &left, &top);
	cairo_user_to_device (cr, &right, &bottom);
	const double pixelLeft = std::floor (left), pixelTop = std::floor (top);
	const double width = std::ceil (right - pixelLeft), height = std::ceil (bottom - pixelTop);
	// Only a context that scales and moves (no rotation, no mirror) puts the same pixels anywhere.
	if (matrix.xy != 0. || matrix.yx != 0. || matrix.xx <= 0. || matrix.yy <= 0. || width < 1. || height < 1. ||
	    width > kMaxCachedSide || height > kMaxCachedSide)
	{
		draw (*this);
		return;
	}
	// The same shape at another scale or another fraction of a pixel has other pixels.
	char placement[128];
	std::snprintf (placement, sizeof (placement), "|%.17g %.17g|%.17g %.17g", matrix.xx, matrix.yy, left - pixelLeft,
	               top - pixelTop);
	const std::string fullKey = key + placement;

	std::lock_guard<std::mutex> lock (shapeCache ().getMutex ());
	cairo_surface_t* pixels = shapeCache ().find (fullKey);
	if (!pixels)
	{
		pixels = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, static_cast<int> (width), static_cast<int> (height));
		cairo_t* shapeContext = cairo_create (pixels);
		cairo_translate (shapeContext, left - pixelLeft, top - pixelTop);
		cairo_scale (shapeContext, matrix.xx, matrix.yy);
		cairo_translate (shapeContext, -bounds.left, -bounds.top);
		{
			CairoDrawContext shape (shapeContext);
			draw (shape);
		}
		cairo_destroy (shapeContext);
		cairo_surface_flush (pixels);
		shapeCache ().add (fullKey, pixels);
	}
	cairo_save (cr);
	cairo_identity_matrix (cr);
	cairo_set_source_surface (cr, pixels, pixelLeft, pixelTop);
	cairo_paint_with_alpha (cr, state.globalAlpha);
	cairo_restore (cr);
}

CCoord CairoDrawContext::getLineHeight ()
{
	applyFont ();
	cairo_font_extents_t extents;
	cairo_font_extents (cr, &extents);
	return extents.height;
}

CCoord CairoDrawContext::getStringWidth (const std::string& text)
{
	applyFont ();
	cairo_text_extents_t extents;
	cairo_text_extents (cr, text.c_str (), &extents);
	return extents.x_advance;
}

void CairoDrawContext::drawString (const std::string& text, const CRect& rect, CHoriTxtAlign align)
{
	applyFont ();
	cairo_font_extents_t font;
	cairo_font_extents (cr, &font);
	auto lines = splitLines (text);
	double lineHeight = font.height;
	double top = rect.getCenter ().y - lineHeight * static_cast<double> (lines.size ()) / 2.;
	setSourceColor (state.fontColor);
	for (const auto& line : lines)
	{
		double width = getStringWidth (line);
		double x = alignedTextLeft (rect, width, align);
		double baseline = top + (lineHeight + font.ascent - font.descent) / 2.;
		cairo_move_to (cr, x, baseline);
		cairo_show_text (cr, line.c_str ());
		top += lineHeight;
	}
	cairo_new_path (cr);
}

} // namespace Zorvani::UI
