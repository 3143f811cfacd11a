// What every back end's draw context does alike: it keeps the pen, the colours, the font and
// the opacity that its drawing calls read, saved and restored with the rest of its state, and
// lays text out in lines the same way.
#pragma once

#include "ui/drawcontext.h"

#include <sstream>
#include <string>
#include <vector>

namespace Zorvani::UI {

struct DrawState
{
	CCoord lineWidth = 1.;
	CLineCap lineCap = kLineCapButt;
	CDrawMode drawMode = kAntiAliasing;
	CColor fillColor = kWhiteCColor;
	CColor frameColor = kBlackCColor;
	CColor fontColor = kBlackCColor;
	CFontDesc font;
	float globalAlpha = 1.f;
};

/** State: DrawState, or a back end's own that derives from it. */
template <typename State>
class StatefulDrawContext : public CDrawContext
{
public:
	void setLineWidth (CCoord width) override { state.lineWidth = width; }
	CCoord getLineWidth () const override { return state.lineWidth; }
	void setLineCap (CLineCap cap) override { state.lineCap = cap; }
	void setDrawMode (CDrawMode mode) override { state.drawMode = mode; }
	CDrawMode getDrawMode () const override { return state.drawMode; }
	void setFillColor (const CColor& color) override { state.fillColor = color; }
	CColor getFillColor () const override { return state.fillColor; }
	void setFrameColor (const CColor& color) override { state.frameColor = color; }
	CColor getFrameColor () const override { return state.frameColor; }
	void setFontColor (const CColor& color) override { state.fontColor = color; }
	CColor getFontColor () const override { return state.fontColor; }
	void setGlobalAlpha (float alpha) override { state.globalAlpha = alpha; }
	float getGlobalAlpha () const override { return state.globalAlpha; }

protected:
	State state;
};

/** The lines a multi-line text is drawn as: no text is one empty line, a final newline adds none. */
inline std::vector<std::string> splitLines (const std::string& text)
{
	std::vector<std::string> lines;
	std::istringstream stream (text);
	std::string line;
	while (std::getline (stream, line))
		lines.push_back (line);
	if (lines.empty ())
		lines.emplace_back ();
	return lines;
}

/** Where a line of width starts in rect. */
inline CCoord alignedTextLeft (const CRect& rect, CCoord width, CHoriTxtAlign align)
{
	if (align == kCenterText)
		return rect.left + (rect.getWidth () - width) / 2.;
	return align == kRightText ? rect.right - width : rect.left;
}

} // namespace Zorvani::UI
