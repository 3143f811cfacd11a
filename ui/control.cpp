#include "ui/control.h"

#include "ui/frame.h"

#include <algorithm>

namespace Zorvani::UI {

CControl::CControl (const CRect& size, IControlListener* listener, int32_t tag)
: CView (size), listener (listener), tag (tag)
{
}

void CControl::setValue (float newValue)
{
	value = newValue;
	bounceValue ();
}

void CControl::setValueNormalized (float normalized)
{
	normalized = std::clamp (normalized, 0.f, 1.f);
	setValue (minValue + normalized * getRange ());
}

float CControl::getValueNormalized () const
{
	float range = getRange ();
	return range == 0.f ? 0.f : (value - minValue) / range;
}

void CControl::setMin (float newMin)
{
	minValue = newMin;
	bounceValue ();
}

void CControl::setMax (float newMax)
{
	maxValue = newMax;
	bounceValue ();
}

void CControl::bounceValue ()
{
	value = std::clamp (value, std::min (minValue, maxValue), std::max (minValue, maxValue));
}

void CControl::beginEdit ()
{
	if (editDepth++ > 0)
		return;
	if (listener)
		listener->controlBeginEdit (this);
	if (auto frame = getFrame ())
		if (auto editor = frame->getEditor ())
			editor->beginEdit (tag);
}

void CControl::endEdit ()
{
	if (editDepth == 0 || --editDepth > 0)
		return;
	if (listener)
		listener->controlEndEdit (this);
	if (auto frame = getFrame ())
		if (auto editor = frame->getEditor ())
			editor->endEdit (tag);
}

void CControl::valueChanged ()
{
	if (listener)
		listener->valueChanged (this);
}

void CControl::draw (CDrawContext* context)
{
	CView::draw (context);
}

} // namespace Zorvani::UI
