// A push button or switch drawn as a rounded rectangle with a title.
#pragma once

#include "ui/control.h"
#include "ui/font.h"
#include "ui/gradient.h"

#include <string>

namespace Zorvani::UI {

class CTextButton : public CControl
{
public:
	enum Style
	{
		// Push button: the value is at its maximum while pressed; a release over the button
		// reports the maximum and then, back at the minimum, reports again.
		kKickStyle = 0,
		// Switch: each click toggles between minimum and maximum and reports the new value once.
		kOnOffStyle
	};

	CTextButton (const CRect& size, IControlListener* listener = nullptr, int32_t tag = -1,
	             const UTF8Text& title = nullptr, Style style = kKickStyle);

	void setTitle (const UTF8Text& newTitle);
	const std::string& getTitle () const { return title; }
	void setStyle (Style newStyle) { style = newStyle; }
	Style getStyle () const { return style; }
	void setFont (CFontDesc* newFont);
	CFontDesc* getFont () const { return font; }
	void setTextColor (const CColor& color);
	const CColor& getTextColor () const { return textColor; }
	void setTextColorHighlighted (const CColor& color);
	const CColor& getTextColorHighlighted () const { return textColorHighlighted; }
	// The face normally and while the value is at the maximum (pressed or on). Takes a reference.
	void setGradient (CGradient* gradient);
	CGradient* getGradient () const { return gradient; }
	void setGradientHighlighted (CGradient* gradient);
	CGradient* getGradientHighlighted () const { return gradientHighlighted; }
	void setFrameColor (const CColor& color);
	const CColor& getFrameColor () const { return frameColor; }
	void setFrameColorHighlighted (const CColor& color);
	const CColor& getFrameColorHighlighted () const { return frameColorHighlighted; }
	void setFrameWidth (CCoord width);
	CCoord getFrameWidth () const { return frameWidth; }
	void setRoundRadius (CCoord radius);
	CCoord getRoundRadius () const { return roundRadius; }
	void setTextAlignment (CHoriTxtAlign align);
	CHoriTxtAlign getTextAlignment () const { return textAlignment; }
	// Room between the title and the button's sides, beyond what the rounding and the frame take.
	void setTextMargin (CCoord margin) { textMargin = margin; }

	bool isHighlighted () const { return getValue () == getMax (); }

	void draw (CDrawContext* context) override;
	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseMoved (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseUp (CPoint& where, const CButtonState& buttons) override;
	// Space clicks the button: a push button is pressed and let go, a switch toggles.
	int32_t onKeyDown (VstKeyCode& keyCode) override;

private:
	float pressedValue () const;

	std::string title;
	Style style;
	SharedPointer<CFontDesc> font;
	CColor textColor {0, 0, 0, 255};
	CColor textColorHighlighted {255, 255, 255, 255};
	SharedPointer<CGradient> gradient;
	SharedPointer<CGradient> gradientHighlighted;
	CColor frameColor {0, 0, 0, 255};
	CColor frameColorHighlighted {0, 0, 0, 255};
	CCoord frameWidth = 1.;
	CCoord roundRadius = 6.;
	CCoord textMargin = 0.;
	CHoriTxtAlign textAlignment = kCenterText;
	float valueAtMouseDown = 0.f;
};

} // namespace Zorvani::UI
