#include "ui/knob.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Zorvani::UI {
namespace {

constexpr double kDegreesToRadians = M_PI / 180.;

CPoint pointOnCircle (const CPoint& centre, double radius, double angleDegrees)
{
	return {centre.x + radius * std::cos (angleDegrees * kDegreesToRadians),
	        centre.y + radius * std::sin (angleDegrees * kDegreesToRadians)};
}

CRect circleRect (const CPoint& centre, double radius)
{
	return {centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius};
}

} // namespace

CKnob::CKnob (const CRect& size, IControlListener* listener, int32_t tag, int32_t style)
: CControl (size, listener, tag), drawStyle (style)
{}

void CKnob::setDrawStyle (int32_t style)
{
	drawStyle = style;
	invalid ();
}

void CKnob::setCoronaColor (const CColor& color)
{
	coronaColor = color;
	invalid ();
}

void CKnob::setColorHandle (const CColor& color)
{
	colorHandle = color;
	invalid ();
}

void CKnob::setColorShadowHandle (const CColor& color)
{
	colorShadowHandle = color;
	invalid ();
}

void CKnob::setCoronaInset (CCoord inset)
{
	coronaInset = inset;
	invalid ();
}

void CKnob::setCoronaLineWidth (CCoord width)
{
	coronaLineWidth = width;
	invalid ();
}

void CKnob::setCoronaOutlineWidthAdd (CCoord width)
{
	coronaOutlineWidthAdd = width;
	invalid ();
}

void CKnob::setHandleLineWidth (CCoord width)
{
	handleLineWidth = width;
	invalid ();
}

double CKnob::valueToAngle (float normalized) const { return kStartAngle + kRangeAngle * normalized; }

// The circle on which the corona's centre line runs: the view's square, inset so that the
// widest stroke (the outline track) stays inside the view.
CRect CKnob::coronaRect () const
{
	double side = std::min (viewSize.getWidth (), viewSize.getHeight ());
	double outer = side / 2. - coronaInset;
	double stroke = coronaLineWidth + ((drawStyle & kCoronaOutline) ? 2. * coronaOutlineWidthAdd : 0.);
	return circleRect (viewSize.getCenter (), std::max (outer - stroke / 2., 1.));
}

void CKnob::drawCorona (CDrawContext& context)
{
	auto rect = coronaRect ();
	context.setLineCap ((drawStyle & kCoronaLineCapButt) ? kLineCapButt : kLineCapRound);
	if (drawStyle & kCoronaOutline)
	{
		// The track looks the same on every knob of a size and colour, whatever its value.
		const double trackWidth = coronaLineWidth + 2. * coronaOutlineWidthAdd;
		const bool buttCaps = (drawStyle & kCoronaLineCapButt) != 0;
		char key[160];
		std::snprintf (key, sizeof (key), "knob track %.17g %.17g %.17g %.17g %.17g %d %d %d %d %d",
		               rect.left - viewSize.left, rect.top - viewSize.top, rect.getWidth (), rect.getHeight (),
		               trackWidth, colorShadowHandle.red, colorShadowHandle.green, colorShadowHandle.blue,
		               colorShadowHandle.alpha, buttCaps ? 1 : 0);
		context.drawCachedShape (key, viewSize, [&] (CDrawContext& track) {
			track.setDrawMode (kAntiAliasing);
			track.setLineCap (buttCaps ? kLineCapButt : kLineCapRound);
			track.setFrameColor (colorShadowHandle);
			track.setLineWidth (trackWidth);
			track.drawArc (rect, kStartAngle, kStartAngle + kRangeAngle, kDrawStroked);
		});
	}
	float shown = getValueNormalized ();
	if (drawStyle & kCoronaInverted)
		shown = 1.f - shown;
	double from = (drawStyle & kCoronaFromCenter) ? valueToAngle (0.5f) : kStartAngle;
	double to = valueToAngle (shown);
	if (to == from)
		return;
	context.setFrameColor (coronaColor);
	context.setLineWidth (coronaLineWidth);
	context.drawArc (rect, std::min (from, to), std::max (from, to), kDrawStroked);
}

void CKnob::drawHandle (CDrawContext& context)
{
	auto centre = viewSize.getCenter ();
	double inner = coronaRect ().getWidth () / 2. - coronaLineWidth / 2. -
	               ((drawStyle & kCoronaOutline) ? coronaOutlineWidthAdd : 0.);
	if (!(drawStyle & kCoronaDrawing))
		inner = std::min (viewSize.getWidth (), viewSize.getHeight ()) / 2. - coronaInset;
	double angle = valueToAngle (getValueNormalized ());
	context.setLineCap (kLineCapRound);
	context.setLineWidth (handleLineWidth);
	context.setFrameColor (colorShadowHandle);
	if (drawStyle & kHandleCircleDrawing)
	{
		double handleRadius = std::max (inner * 0.2, 1.5);
		auto at = pointOnCircle (centre, inner - handleRadius - 2. - handleLineWidth, angle);
		context.setFillColor (colorHandle);
		context.drawEllipse (circleRect (at, handleRadius), kDrawFilledAndStroked);
		return;
	}
	// A line from near the centre to the edge, with its shadow one unit beside it.
	auto from = pointOnCircle (centre, inner * 0.3, angle);
	auto to = pointOnCircle (centre, inner - 2., angle);
	context.drawLine (CPoint (from.x + 1., from.y + 1.), CPoint (to.x + 1., to.y + 1.));
	context.setFrameColor (colorHandle);
	context.drawLine (from, to);
}

void CKnob::draw (CDrawContext* context)
{
	context->setDrawMode (kAntiAliasing);
	if (drawStyle & kCoronaDrawing)
		drawCorona (*context);
	if (!(drawStyle & kSkipHandleDrawing))
		drawHandle (*context);
	setDirty (false);
}

void CKnob::changeValueBy (float normalizedDelta)
{
	float old = getValue ();
	setValueNormalized (getValueNormalized () + normalizedDelta);
	if (getValue () == old)
		return;
	invalid ();
	valueChanged ();
}

CMouseEventResult CKnob::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	if (!buttons.isLeftButton ())
		return kMouseEventNotHandled;
	if (buttons.has (kControl) || buttons.isDoubleClick ())
	{
		beginEdit ();
		setValue (getDefaultValue ());
		invalid ();
		valueChanged ();
		endEdit ();
		return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
	}
	beginEdit ();
	dragStartY = where.y;
	dragStartValue = getValueNormalized ();
	return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseMoved (CPoint& where, const CButtonState& buttons)
{
	if (!isEditing ())
		return kMouseEventNotHandled;
	double fine = buttons.has (kShift) ? 0.1 : 1.;
	float target = static_cast<float> (dragStartValue + (dragStartY - where.y) / kDragRange * fine);
	changeValueBy (std::clamp (target, 0.f, 1.f) - getValueNormalized ());
	if (fine != 1.)
	{
		// Fine mode counts from here on, so switching Shift does not make the value jump.
		dragStartY = where.y;
		dragStartValue = getValueNormalized ();
	}
	return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseUp (CPoint&, const CButtonState&)
{
	if (!isEditing ())
		return kMouseEventNotHandled;
	endEdit ();
	return kMouseEventHandled;
}

bool CKnob::onWheel (const CPoint&, const CMouseWheelAxis& axis, const float& distance, const CButtonState& buttons)
{
	if (axis != kMouseWheelAxisY || distance == 0.f)
		return false;
	float step = wheelInc * (buttons.has (kShift) ? 0.1f : 1.f);
	beginEdit ();
	changeValueBy (distance * step);
	endEdit ();
	return true;
}

void CKnob::setKeyIncrements (float arrow, float fineArrow, float page, float grid)
{
	keyInc = arrow;
	fineKeyInc = fineArrow;
	pageInc = page;
	keyGrid = grid;
}

float CKnob::onKeyGrid (float normalized) const
{
	return keyGrid > 0.f ? std::round (normalized / keyGrid) * keyGrid : normalized;
}

int32_t CKnob::onKeyDown (VstKeyCode& keyCode)
{
	if (keyCode.modifier & (kModifierControl | kModifierAlternate))
		return -1;
	const bool fine = (keyCode.modifier & kModifierShift) != 0;
	const float arrow = fine ? fineKeyInc : keyInc;
	const float page = fine ? fineKeyInc * 10.f : pageInc;
	float delta = 0.f;
	switch (keyCode.virt)
	{
		case kVirtualKeyUp:
		case kVirtualKeyRight: delta = arrow; break;
		case kVirtualKeyDown:
		case kVirtualKeyLeft: delta = -arrow; break;
		case kVirtualKeyPageUp: delta = page; break;
		case kVirtualKeyPageDown: delta = -page; break;
		case kVirtualKeyHome: delta = -1.f; break;
		case kVirtualKeyEnd: delta = 1.f; break;
		default: return -1;
	}
	const float from = getValueNormalized ();
	beginEdit ();
	changeValueBy (onKeyGrid (std::clamp (onKeyGrid (from) + delta, 0.f, 1.f)) - from);
	endEdit ();
	return 1;
}

} // namespace Zorvani::UI
