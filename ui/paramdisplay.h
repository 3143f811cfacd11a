// Controls that show a value or a text in a box: CParamDisplay shows the value, CTextLabel a
// fixed text.
#pragma once

#include "ui/control.h"
#include "ui/font.h"

#include <functional>
#include <string>

namespace Zorvani::UI {

// Style flags of CParamDisplay and its subclasses.
enum CParamDisplayStyle : int32_t
{
	kNoTextStyle = 1 << 11,   // no text
	kNoDrawStyle = 1 << 12,   // draws nothing at all
	kNoFrame = 1 << 13,       // no frame line
	kRoundRectStyle = 1 << 14 // rounded box
};

class CParamDisplay : public CControl
{
public:
	// Fills utf8String (256 bytes) with the text for value; false falls back to a number.
	using ValueToStringFunction = std::function<bool (float value, char utf8String[256], CParamDisplay* display)>;

	CParamDisplay (const CRect& size, int32_t style = 0);

	void setFont (CFontDesc* newFont);
	CFontDesc* getFont () const { return font; }
	void setFontColor (const CColor& color);
	const CColor& getFontColor () const { return fontColor; }
	void setBackColor (const CColor& color);
	const CColor& getBackColor () const { return backColor; }
	void setFrameColor (const CColor& color);
	const CColor& getFrameColor () const { return frameColor; }
	void setHoriAlign (CHoriTxtAlign align);
	CHoriTxtAlign getHoriAlign () const { return horiAlign; }
	void setStyle (int32_t newStyle);
	int32_t getStyle () const { return displayStyle; }
	void setRoundRectRadius (CCoord radius);
	void setFrameWidth (CCoord width);
	// Horizontal and vertical distance between the box and its text.
	void setTextInset (const CPoint& inset);
	const CPoint& getTextInset () const { return textInset; }

	void setValueToStringFunction (ValueToStringFunction function);
	bool hasValueToStringFunction () const { return static_cast<bool> (valueToStringFunction); }
	// The text the control shows now.
	virtual std::string getDisplayString () const;
	// The text for value through the value-to-string function, or the value as a number.
	std::string valueToString (float value) const;

	void draw (CDrawContext* context) override;

protected:
	void drawBack (CDrawContext& context);
	void drawPlatformText (CDrawContext& context, const std::string& text);
	CRect textRect () const;

private:
	SharedPointer<CFontDesc> font;
	CColor fontColor {255, 255, 255, 255};
	CColor backColor {0, 0, 0, 255};
	CColor frameColor {0, 0, 0, 255};
	CHoriTxtAlign horiAlign = kCenterText;
	int32_t displayStyle;
	CCoord roundRectRadius = 6.;
	CCoord frameWidth = 1.;
	CPoint textInset {0., 0.};
	ValueToStringFunction valueToStringFunction;
};

class CTextLabel : public CParamDisplay
{
public:
	CTextLabel (const CRect& size, const UTF8Text& text = nullptr, int32_t style = 0);

	void setText (const UTF8Text& newText);
	const std::string& getText () const { return labelText; }
	std::string getDisplayString () const override;

	// A line that may outgrow its place (a status line): text that does not fit ends in "…"
	// where it is cut, and the tooltip holds the whole of it.
	void setShortenToFit (bool state);
	void draw (CDrawContext* context) override;
	// What draw shows in the context's font: the text, or its start and "…".
	std::string fittedText (CDrawContext& context) const;

private:
	std::string labelText;
	bool shortenToFit = false;
};

} // namespace Zorvani::UI
