#include "ui/d2d/d2ddrawcontext.h"

#include <algorithm>
#include <cmath>

namespace Zorvani::UI {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesToRadians = kPi / 180.;
constexpr float kUnboundedLayout = 100000.f;

D2D1_POINT_2F point (double x, double y) { return D2D1::Point2F (static_cast<float> (x), static_cast<float> (y)); }

D2D1_RECT_F toD2D (const CRect& r)
{
	return D2D1::RectF (static_cast<float> (r.left), static_cast<float> (r.top), static_cast<float> (r.right),
	                    static_cast<float> (r.bottom));
}

D2D1_CAP_STYLE toD2D (CLineCap cap)
{
	switch (cap)
	{
		case kLineCapRound: return D2D1_CAP_STYLE_ROUND;
		case kLineCapSquare: return D2D1_CAP_STYLE_SQUARE;
		default: return D2D1_CAP_STYLE_FLAT;
	}
}

D2D1_COLOR_F toD2D (const CColor& color, float alpha)
{
	return D2D1::ColorF (color.red / 255.f, color.green / 255.f, color.blue / 255.f, color.alpha / 255.f * alpha);
}

CPoint apply (const D2D1_MATRIX_3X2_F& m, double x, double y)
{
	return {x * m._11 + y * m._21 + m._31, x * m._12 + y * m._22 + m._32};
}

// The bounding box of rect after m.
CRect transformBounds (const D2D1_MATRIX_3X2_F& m, const CRect& rect)
{
	CPoint corners[] = {apply (m, rect.left, rect.top), apply (m, rect.right, rect.top),
	                    apply (m, rect.left, rect.bottom), apply (m, rect.right, rect.bottom)};
	CRect bounds (corners[0].x, corners[0].y, corners[0].x, corners[0].y);
	for (const auto& c : corners)
	{
		bounds.left = std::min (bounds.left, c.x);
		bounds.top = std::min (bounds.top, c.y);
		bounds.right = std::max (bounds.right, c.x);
		bounds.bottom = std::max (bounds.bottom, c.y);
	}
	return bounds;
}

D2D1_MATRIX_3X2_F inverse (const D2D1_MATRIX_3X2_F& m)
{
	double det = static_cast<double> (m._11) * m._22 - static_cast<double> (m._12) * m._21;
	if (det == 0.)
		return m;
	D2D1_MATRIX_3X2_F r;
	r._11 = static_cast<float> (m._22 / det);
	r._12 = static_cast<float> (-m._12 / det);
	r._21 = static_cast<float> (-m._21 / det);
	r._22 = static_cast<float> (m._11 / det);
	r._31 = static_cast<float> (-(m._31 * r._11 + m._32 * r._21));
	r._32 = static_cast<float> (-(m._31 * r._12 + m._32 * r._22));
	return r;
}

// Appends the arc of the ellipse (centre, rx, ry) from angle start to end (radians, clockwise
// with y down) as cubic Bezier segments of at most a quarter turn each; the figure's current
// point must be the arc's start. Arcs are built here rather than with AddArc, which wine's
// Direct2D leaves unimplemented (nothing is drawn), while its Bezier segments draw everywhere.
void addArc (ID2D1GeometrySink* sink, CPoint centre, double rx, double ry, double start, double end)
{
	double sweep = end - start;
	int segments = std::max (1, static_cast<int> (std::ceil (std::abs (sweep) / (kPi / 2.) - 1e-9)));
	double step = sweep / segments;
	double k = 4. / 3. * std::tan (step / 4.); // control distance of a circular arc
	auto map = [&] (double x, double y) { return point (centre.x + x * rx, centre.y + y * ry); };
	for (int i = 0; i < segments; ++i)
	{
		double a0 = start + i * step;
		double a1 = a0 + step;
		D2D1_BEZIER_SEGMENT segment;
		segment.point1 = map (std::cos (a0) - k * std::sin (a0), std::sin (a0) + k * std::cos (a0));
		segment.point2 = map (std::cos (a1) + k * std::sin (a1), std::sin (a1) - k * std::cos (a1));
		segment.point3 = map (std::cos (a1), std::sin (a1));
		sink->AddBezier (segment);
	}
}

} // namespace

D2DDrawContext::D2DDrawContext (ID2D1RenderTarget* renderTarget, std::shared_ptr<Direct2DResources> shared)
: target (renderTarget), resources (std::move (shared))
{
	auto size = target->GetSize ();
	state.deviceClip = CRect (0., 0., size.width, size.height);
	target->GetTransform (&state.transform);
	target->CreateSolidColorBrush (D2D1::ColorF (0.f, 0.f, 0.f, 1.f), &brush);
}

D2DDrawContext::~D2DDrawContext ()
{
	while (!savedStates.empty ())
		restoreGlobalState ();
	for (; state.pushedClips > 0; --state.pushedClips)
		target->PopAxisAlignedClip ();
	applyTransform ();
}

void D2DDrawContext::saveGlobalState () { savedStates.push_back (state); }

void D2DDrawContext::restoreGlobalState ()
{
	if (savedStates.empty ())
		return;
	for (auto pushed = state.pushedClips; pushed > savedStates.back ().pushedClips; --pushed)
		target->PopAxisAlignedClip ();
	state = savedStates.back ();
	savedStates.pop_back ();
	applyTransform ();
}

void D2DDrawContext::setFont (const CFontDesc* font)
{
	if (font)
		state.font = *font;
}

void D2DDrawContext::translate (CCoord dx, CCoord dy)
{
	auto& m = state.transform;
	m._31 = static_cast<float> (dx * m._11 + dy * m._21 + m._31);
	m._32 = static_cast<float> (dx * m._12 + dy * m._22 + m._32);
	applyTransform ();
}

void D2DDrawContext::scale (CCoord sx, CCoord sy)
{
	auto& m = state.transform;
	m._11 = static_cast<float> (m._11 * sx);
	m._12 = static_cast<float> (m._12 * sx);
	m._21 = static_cast<float> (m._21 * sy);
	m._22 = static_cast<float> (m._22 * sy);
	applyTransform ();
}

void D2DDrawContext::applyTransform () { target->SetTransform (state.transform); }

// The clip is pushed in target pixels, already narrowed to the clip in force, with hard edges:
// clips are whole pixels wherever the toolkit sets them.
void D2DDrawContext::setClipRect (const CRect& clip)
{
	state.deviceClip.bound (transformBounds (state.transform, clip));
	target->SetTransform (D2D1::Matrix3x2F::Identity ());
	target->PushAxisAlignedClip (toD2D (state.deviceClip), D2D1_ANTIALIAS_MODE_ALIASED);
	applyTransform ();
	++state.pushedClips;
}

CRect D2DDrawContext::getClipRect () const { return transformBounds (inverse (state.transform), state.deviceClip); }

ID2D1SolidColorBrush* D2DDrawContext::brushFor (const CColor& color)
{
	brush->SetColor (toD2D (color, state.globalAlpha));
	return brush.Get ();
}

ID2D1StrokeStyle* D2DDrawContext::strokeStyle ()
{
	auto& style = strokeStyles[state.lineCap];
	if (!style)
	{
		auto cap = toD2D (state.lineCap);
		// Miter joins with cairo's limit of 10, so both back ends draw the same corners.
		resources->getFactory ()->CreateStrokeStyle (
		    D2D1::StrokeStyleProperties (cap, cap, cap, D2D1_LINE_JOIN_MITER, 10.f), nullptr, 0, &style);
	}
	return style.Get ();
}

void D2DDrawContext::applyAntialiasing ()
{
	target->SetAntialiasMode (state.drawMode == kAliasing ? D2D1_ANTIALIAS_MODE_ALIASED
	                                                      : D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
}

void D2DDrawContext::fillAndStroke (ID2D1Geometry* fillShape, ID2D1Geometry* strokeShape, CDrawStyle style)
{
	applyAntialiasing ();
	if (style != kDrawStroked && fillShape)
		target->FillGeometry (fillShape, brushFor (state.fillColor));
	if (style != kDrawFilled && strokeShape)
		target->DrawGeometry (strokeShape, brushFor (state.frameColor), static_cast<float> (state.lineWidth),
		                      strokeStyle ());
}

void D2DDrawContext::drawLine (const CPoint& start, const CPoint& end)
{
	applyAntialiasing ();
	target->DrawLine (point (start.x, start.y), point (end.x, end.y), brushFor (state.frameColor),
	                  static_cast<float> (state.lineWidth), strokeStyle ());
}

void D2DDrawContext::drawRect (const CRect& rect, CDrawStyle style) { drawRoundRect (rect, 0., style); }

// A rounded rectangle from lines and quarter arcs; the radius is limited to half the shorter side.
ComPtr<ID2D1PathGeometry> D2DDrawContext::roundRectGeometry (const CRect& r, CCoord radius)
{
	ComPtr<ID2D1PathGeometry> path;
	ComPtr<ID2D1GeometrySink> sink;
	if (FAILED (resources->getFactory ()->CreatePathGeometry (&path)) || FAILED (path->Open (&sink)))
		return nullptr;
	radius = std::max (0., std::min (radius, std::min (r.getWidth (), r.getHeight ()) / 2.));
	sink->BeginFigure (point (r.left + radius, r.top), D2D1_FIGURE_BEGIN_FILLED);
	sink->AddLine (point (r.right - radius, r.top));
	addArc (sink.Get (), CPoint (r.right - radius, r.top + radius), radius, radius, -kPi / 2., 0.);
	sink->AddLine (point (r.right, r.bottom - radius));
	addArc (sink.Get (), CPoint (r.right - radius, r.bottom - radius), radius, radius, 0., kPi / 2.);
	sink->AddLine (point (r.left + radius, r.bottom));
	addArc (sink.Get (), CPoint (r.left + radius, r.bottom - radius), radius, radius, kPi / 2., kPi);
	sink->AddLine (point (r.left, r.top + radius));
	addArc (sink.Get (), CPoint (r.left + radius, r.top + radius), radius, radius, kPi, 1.5 * kPi);
	sink->EndFigure (D2D1_FIGURE_END_CLOSED);
	if (FAILED (sink->Close ()))
		return nullptr;
	return path;
}

// Frames are drawn inside the rectangle (the outline is inset by half the line width) so a view's
// frame is never cut off by its own clip rectangle.
void D2DDrawContext::drawRoundRect (const CRect& rect, CCoord radius, CDrawStyle style)
{
	applyAntialiasing ();
	if (style != kDrawStroked)
	{
		if (radius <= 0.)
			target->FillRectangle (toD2D (rect), brushFor (state.fillColor));
		else if (auto shape = roundRectGeometry (rect, radius))
			target->FillGeometry (shape.Get (), brushFor (state.fillColor));
	}
	if (style != kDrawFilled)
	{
		CRect inner (rect);
		inner.inset (state.lineWidth / 2., state.lineWidth / 2.);
		auto innerRadius = radius - state.lineWidth / 2.;
		auto width = static_cast<float> (state.lineWidth);
		if (innerRadius <= 0.)
			target->DrawRectangle (toD2D (inner), brushFor (state.frameColor), width, strokeStyle ());
		else if (auto shape = roundRectGeometry (inner, innerRadius))
			target->DrawGeometry (shape.Get (), brushFor (state.frameColor), width, strokeStyle ());
	}
}

void D2DDrawContext::drawEllipse (const CRect& rect, CDrawStyle style) { drawArc (rect, 0., 360., style); }

void D2DDrawContext::drawArc (const CRect& rect, double startAngle, double endAngle, CDrawStyle style)
{
	if (rect.getWidth () <= 0. || rect.getHeight () <= 0.)
		return;
	auto centre = rect.getCenter ();
	double rx = rect.getWidth () / 2.;
	double ry = rect.getHeight () / 2.;
	bool fullCircle = std::abs (endAngle - startAngle) >= 360.;
	bool pie = style != kDrawStroked && !fullCircle;
	double start = startAngle * kDegreesToRadians;
	double end = fullCircle ? start + 2. * kPi : endAngle * kDegreesToRadians;

	ComPtr<ID2D1PathGeometry> path;
	ComPtr<ID2D1GeometrySink> sink;
	if (FAILED (resources->getFactory ()->CreatePathGeometry (&path)) || FAILED (path->Open (&sink)))
		return;
	auto arcStart = point (centre.x + std::cos (start) * rx, centre.y + std::sin (start) * ry);
	sink->BeginFigure (pie ? point (centre.x, centre.y) : arcStart, D2D1_FIGURE_BEGIN_FILLED);
	if (pie)
		sink->AddLine (arcStart);
	addArc (sink.Get (), centre, rx, ry, start, end);
	sink->EndFigure (pie || fullCircle ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
	if (FAILED (sink->Close ()))
		return;
	fillAndStroke (path.Get (), path.Get (), style);
}

void D2DDrawContext::fillRoundRectGradient (const CRect& rect, CCoord radius, const CGradient& gradient,
                                            const CPoint& startPoint, const CPoint& endPoint)
{
	std::vector<D2D1_GRADIENT_STOP> stops;
	for (const auto& stop : gradient.getColorStops ())
		stops.push_back ({static_cast<float> (stop.start), toD2D (stop.color, 1.f)});
	if (stops.empty ())
		return;
	ComPtr<ID2D1GradientStopCollection> collection;
	ComPtr<ID2D1LinearGradientBrush> gradientBrush;
	if (FAILED (target->CreateGradientStopCollection (stops.data (), static_cast<UINT32> (stops.size ()),
	                                                  D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP, &collection)) ||
	    FAILED (target->CreateLinearGradientBrush (
	        D2D1::LinearGradientBrushProperties (point (startPoint.x, startPoint.y), point (endPoint.x, endPoint.y)),
	        D2D1::BrushProperties (state.globalAlpha), collection.Get (), &gradientBrush)))
		return;
	applyAntialiasing ();
	if (radius <= 0.)
		target->FillRectangle (toD2D (rect), gradientBrush.Get ());
	else if (auto shape = roundRectGeometry (rect, radius))
		target->FillGeometry (shape.Get (), gradientBrush.Get ());
}

ComPtr<IDWriteTextLayout> D2DDrawContext::layoutFor (const std::wstring& text)
{
	ComPtr<IDWriteTextLayout> layout;
	auto format = resources->getTextFormat (state.font);
	if (!format ||
	    FAILED (resources->getWriteFactory ()->CreateTextLayout (text.c_str (), static_cast<UINT32> (text.size ()),
	                                                             format, kUnboundedLayout, kUnboundedLayout, &layout)))
		return nullptr;
	return layout;
}

CCoord D2DDrawContext::getLineHeight () { return resources->getLineMetrics (state.font).lineHeight (); }

CCoord D2DDrawContext::getStringWidth (const std::string& text)
{
	auto layout = layoutFor (toWide (text));
	DWRITE_TEXT_METRICS metrics {};
	if (!layout || FAILED (layout->GetMetrics (&metrics)))
		return 0.;
	return metrics.widthIncludingTrailingWhitespace;
}

// Each line's baseline sits where the line box of the font's ascent, descent and gap, centred in
// its row, puts it; the rows together are centred in rect.
void D2DDrawContext::drawString (const std::string& text, const CRect& rect, CHoriTxtAlign align)
{
	auto font = resources->getLineMetrics (state.font);
	auto lines = splitLines (text);
	double lineHeight = font.lineHeight ();
	double top = rect.getCenter ().y - lineHeight * static_cast<double> (lines.size ()) / 2.;
	for (const auto& line : lines)
	{
		auto layout = layoutFor (toWide (line));
		DWRITE_TEXT_METRICS metrics {};
		DWRITE_LINE_METRICS lineMetrics {};
		UINT32 lineCount = 0;
		if (layout && SUCCEEDED (layout->GetMetrics (&metrics)) &&
		    SUCCEEDED (layout->GetLineMetrics (&lineMetrics, 1, &lineCount)) && lineCount == 1)
		{
			double width = metrics.widthIncludingTrailingWhitespace;
			double x = alignedTextLeft (rect, width, align);
			double baseline = top + (lineHeight + font.ascent - font.descent) / 2.;
			target->DrawTextLayout (point (x, baseline - lineMetrics.baseline), layout.Get (),
			                        brushFor (state.fontColor));
		}
		top += lineHeight;
	}
}

} // namespace Zorvani::UI
