/*
 * Draws a box and a line of text for a control: CParamDisplay turns its value into text, and
 * CTextLabel shows a fixed text that it can cut to fit with an ellipsis. Every setter stores its
 * value and calls invalid, so the next draw shows the change. draw paints the back, then the text
 * from the virtual getDisplayString, and marks the control clean. kNoDrawStyle skips both steps,
 * and kNoTextStyle skips only the text.
 */
#include "ui/paramdisplay.h"

#include <cstdio>

namespace Zorvani::UI {

CParamDisplay::CParamDisplay (const CRect& size, int32_t style)
: CControl (size), font (kNormalFontSmall), displayStyle (style)
{
	setTabStop (false); // a display shows a value and takes none
}

void CParamDisplay::setFont (CFontDesc* newFont)
{
	font = newFont;
	invalid ();
}

void CParamDisplay::setFontColor (const CColor& color)
{
	fontColor = color;
	invalid ();
}

void CParamDisplay::setBackColor (const CColor& color)
{
	backColor = color;
	invalid ();
}

void CParamDisplay::setFrameColor (const CColor& color)
{
	frameColor = color;
	invalid ();
}

void CParamDisplay::setHoriAlign (CHoriTxtAlign align)
{
	horiAlign = align;
	invalid ();
}

void CParamDisplay::setStyle (int32_t newStyle)
{
	displayStyle = newStyle;
	invalid ();
}

void CParamDisplay::setRoundRectRadius (CCoord radius)
{
	roundRectRadius = radius;
	invalid ();
}

void CParamDisplay::setFrameWidth (CCoord width)
{
	frameWidth = width;
	invalid ();
}

void CParamDisplay::setTextInset (const CPoint& inset)
{
	textInset = inset;
	invalid ();
}

void CParamDisplay::setValueToStringFunction (ValueToStringFunction function)
{
	valueToStringFunction = std::move (function);
	invalid ();
}

std::string CParamDisplay::valueToString (float value) const
{
	// The buffer is zeroed, so a function that returns true without writing anything leaves an
	// empty text.
	char text[256] = {};
	if (valueToStringFunction && valueToStringFunction (value, text, const_cast<CParamDisplay*> (this)))
		return text;
	// With no function, or when it returns false, the value is printed with two decimals: 0.5
	// gives "0.50".
	std::snprintf (text, sizeof (text), "%.2f", static_cast<double> (value));
	return text;
}

std::string CParamDisplay::getDisplayString () const { return valueToString (getValue ()); }

CRect CParamDisplay::textRect () const
{
	CRect rect (viewSize);
	rect.inset (textInset.x, textInset.y);
	return rect;
}

void CParamDisplay::drawBack (CDrawContext& context)
{
	// Only kRoundRectStyle uses the radius; with radius 0 a plain rectangle is drawn without
	// anti-aliasing.
	CCoord radius = (displayStyle & kRoundRectStyle) ? roundRectRadius : 0.;
	context.setDrawMode (radius > 0. ? kAntiAliasing : kAliasing);
	// A fully transparent colour skips the fill. The frame is likewise skipped when kNoFrame is
	// set, its colour is transparent or its width is 0.
	if (backColor.alpha != 0)
	{
		context.setFillColor (backColor);
		context.drawRoundRect (viewSize, radius, kDrawFilled);
	}
	if (!(displayStyle & kNoFrame) && frameColor.alpha != 0 && frameWidth > 0.)
	{
		context.setLineWidth (frameWidth);
		context.setFrameColor (frameColor);
		context.drawRoundRect (viewSize, radius, kDrawStroked);
	}
}

void CParamDisplay::drawPlatformText (CDrawContext& context, const std::string& text)
{
	if ((displayStyle & kNoTextStyle) || text.empty ())
		return;
	context.setDrawMode (kAntiAliasing);
	context.setFont (font);
	context.setFontColor (fontColor);
	context.drawString (text, textRect (), horiAlign);
}

void CParamDisplay::draw (CDrawContext* context)
{
	if (!(displayStyle & kNoDrawStyle))
	{
		drawBack (*context);
		drawPlatformText (*context, getDisplayString ());
	}
	setDirty (false);
}

CTextLabel::CTextLabel (const CRect& size, const UTF8Text& text, int32_t style)
: CParamDisplay (size, style), labelText (text)
{}

void CTextLabel::setText (const UTF8Text& newText)
{
	// Equal text returns early, without a redraw or a tooltip change.
	if (newText.str () == labelText)
		return;
	labelText = newText.str ();
	// While shortening, the tooltip follows the whole text, because the drawn text may be cut.
	if (shortenToFit)
		setTooltipText (labelText);
	invalid ();
}

void CTextLabel::setShortenToFit (bool state)
{
	shortenToFit = state;
	// Turning shortening off clears the tooltip.
	setTooltipText (state ? labelText : std::string ());
	invalid ();
}

void CTextLabel::draw (CDrawContext* context)
{
	// Without shortening, or with kNoDrawStyle, the base draw does everything and shows labelText
	// through getDisplayString.
	if (!shortenToFit || (getStyle () & kNoDrawStyle))
	{
		CParamDisplay::draw (context);
		return;
	}
	drawBack (*context);
	drawPlatformText (*context, fittedText (*context));
	setDirty (false);
}

// The longest start of the text, cut between two characters, that fits with the ellipsis.
std::string CTextLabel::fittedText (CDrawContext& context) const
{
	// The font is set before measuring, so the widths match the text that drawPlatformText draws
	// in the same font.
	context.setFont (getFont ());
	const CCoord room = textRect ().getWidth ();
	if (context.getStringWidth (labelText) <= room)
		return labelText;
	static const std::string kEllipsis = "\u2026";
	size_t fits = 0;
	for (size_t end = 1; end <= labelText.size (); ++end)
	{
		// A cut is tried only where a UTF-8 character starts, because a byte of the form 10xxxxxx
		// continues the previous one. For "aé" (bytes 61 C3 A9), end 2 falls inside é and is
		// skipped.
		const bool boundary = end == labelText.size () || (static_cast<unsigned char> (labelText[end]) & 0xC0) != 0x80;
		if (!boundary)
			continue;
		// The loop stops at the first prefix that overflows. If not even one character fits, fits
		// stays 0 and only the ellipsis is drawn.
		if (context.getStringWidth (labelText.substr (0, end) + kEllipsis) > room)
			break;
		fits = end;
	}
	return labelText.substr (0, fits) + kEllipsis;
}

std::string CTextLabel::getDisplayString () const { return labelText; }

} // namespace Zorvani::UI
