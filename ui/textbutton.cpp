#include "ui/textbutton.h"

namespace Zorvani::UI {
namespace {

// The library's own look for buttons whose faces the user does not set: light grey raised
// normally, dark grey while pressed or on.
SharedPointer<CGradient> defaultFace ()
{
	return owned (CGradient::create (0., 1., {220, 220, 220, 255}, {180, 180, 180, 255}));
}

SharedPointer<CGradient> defaultHighlightedFace ()
{
	return owned (CGradient::create (0., 1., {110, 110, 110, 255}, {70, 70, 70, 255}));
}

} // namespace

CTextButton::CTextButton (const CRect& size, IControlListener* listener, int32_t tag, const UTF8Text& buttonTitle,
                          Style buttonStyle)
: CControl (size, listener, tag), title (buttonTitle), style (buttonStyle), font (kNormalFontSmall),
  gradient (defaultFace ()), gradientHighlighted (defaultHighlightedFace ())
{}

void CTextButton::setTitle (const UTF8Text& newTitle)
{
	title = newTitle.str ();
	invalid ();
}

void CTextButton::setFont (CFontDesc* newFont)
{
	font = newFont;
	invalid ();
}

void CTextButton::setTextColor (const CColor& color)
{
	textColor = color;
	invalid ();
}

void CTextButton::setTextColorHighlighted (const CColor& color)
{
	textColorHighlighted = color;
	invalid ();
}

void CTextButton::setGradient (CGradient* newGradient)
{
	gradient = newGradient;
	invalid ();
}

void CTextButton::setGradientHighlighted (CGradient* newGradient)
{
	gradientHighlighted = newGradient;
	invalid ();
}

void CTextButton::setFrameColor (const CColor& color)
{
	frameColor = color;
	invalid ();
}

void CTextButton::setFrameColorHighlighted (const CColor& color)
{
	frameColorHighlighted = color;
	invalid ();
}

void CTextButton::setFrameWidth (CCoord width)
{
	frameWidth = width;
	invalid ();
}

void CTextButton::setRoundRadius (CCoord radius)
{
	roundRadius = radius;
	invalid ();
}

void CTextButton::setTextAlignment (CHoriTxtAlign align)
{
	textAlignment = align;
	invalid ();
}

void CTextButton::draw (CDrawContext* context)
{
	bool highlighted = isHighlighted ();
	const auto& face = highlighted ? gradientHighlighted : gradient;
	context->setDrawMode (kAntiAliasing);
	if (face)
		context->fillRoundRectGradient (viewSize, roundRadius, *face, CPoint (viewSize.left, viewSize.top),
		                                CPoint (viewSize.left, viewSize.bottom));
	if (frameWidth > 0.)
	{
		context->setLineWidth (frameWidth);
		context->setFrameColor (highlighted ? frameColorHighlighted : frameColor);
		context->drawRoundRect (viewSize, roundRadius, kDrawStroked);
	}
	if (!title.empty ())
	{
		CRect textRect (viewSize);
		textRect.inset (roundRadius / 2. + frameWidth + textMargin, 0.);
		context->setFont (font);
		context->setFontColor (highlighted ? textColorHighlighted : textColor);
		context->drawString (title, textRect, textAlignment);
	}
	setDirty (false);
}

float CTextButton::pressedValue () const
{
	if (style == kKickStyle)
		return getMax ();
	return valueAtMouseDown == getMax () ? getMin () : getMax ();
}

CMouseEventResult CTextButton::onMouseDown (CPoint&, const CButtonState& buttons)
{
	if (!buttons.isLeftButton ())
		return kMouseEventNotHandled;
	valueAtMouseDown = getValue ();
	beginEdit ();
	setValue (pressedValue ());
	invalid ();
	return kMouseEventHandled;
}

CMouseEventResult CTextButton::onMouseMoved (CPoint& where, const CButtonState&)
{
	if (!isEditing ())
		return kMouseEventNotHandled;
	// The button shows whether a release here would count.
	float shown = hitTest (where) ? pressedValue () : valueAtMouseDown;
	if (shown != getValue ())
	{
		setValue (shown);
		invalid ();
	}
	return kMouseEventHandled;
}

CMouseEventResult CTextButton::onMouseUp (CPoint& where, const CButtonState&)
{
	if (!isEditing ())
		return kMouseEventNotHandled;
	if (hitTest (where))
	{
		setValue (pressedValue ());
		valueChanged ();
		if (style == kKickStyle)
		{
			setValue (getMin ());
			valueChanged ();
		}
	}
	else
	{
		setValue (valueAtMouseDown);
	}
	invalid ();
	endEdit ();
	return kMouseEventHandled;
}

int32_t CTextButton::onKeyDown (VstKeyCode& keyCode)
{
	if (keyCode.virt != kVirtualKeySpace || (keyCode.modifier & (kModifierControl | kModifierAlternate)))
		return -1;
	if (isEditing ())
		return 1; // the mouse holds it
	valueAtMouseDown = getValue ();
	beginEdit ();
	setValue (pressedValue ());
	valueChanged ();
	if (style == kKickStyle)
	{
		setValue (getMin ());
		valueChanged ();
	}
	invalid ();
	endEdit ();
	return 1;
}

} // namespace Zorvani::UI
