#include "ui/control.h"

#include "ui/frame.h"

#include <algorithm>

namespace Zorvani::UI {

CControl::CControl (const CRect& size, IControlListener* listener, int32_t tag)
: CView (size), valueListener (listener), controlTag (tag)
{
	setTabStop (true);
}

void CControl::setValue (float newValue)
{
	currentValue = newValue;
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
	return range == 0.f ? 0.f : (currentValue - minValue) / range;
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
	currentValue = std::clamp (currentValue, std::min (minValue, maxValue), std::max (minValue, maxValue));
}

void CControl::beginEdit ()
{
	if (editDepth++ > 0)
		return;
	if (valueListener)
		valueListener->controlBeginEdit (this);
	if (auto frame = getFrame ())
		if (auto editor = frame->getEditor ())
			editor->beginEdit (controlTag);
}

void CControl::endEdit ()
{
	if (editDepth == 0 || --editDepth > 0)
		return;
	if (valueListener)
		valueListener->controlEndEdit (this);
	if (auto frame = getFrame ())
		if (auto editor = frame->getEditor ())
			editor->endEdit (controlTag);
}

void CControl::valueChanged ()
{
	if (valueListener)
		valueListener->valueChanged (this);
}

} // namespace Zorvani::UI
