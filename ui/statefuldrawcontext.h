// What every back end's draw context keeps alike: the pen, the colours, the font and the
// opacity that its drawing calls read, saved and restored with the rest of its state.
#pragma once

#include "ui/drawcontext.h"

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

} // namespace Zorvani::UI
