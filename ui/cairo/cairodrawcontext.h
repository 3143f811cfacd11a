// CDrawContext on a cairo context: used on screen (X11) and off screen (image surfaces).
#pragma once

#include "ui/drawcontext.h"

#include <cairo.h>
#include <vector>

namespace Zorvani::UI {

class CairoDrawContext : public CDrawContext
{
public:
	// Does not take ownership of context; the caller keeps it alive while this object is in use.
	explicit CairoDrawContext (cairo_t* context);
	~CairoDrawContext () override;

	void saveGlobalState () override;
	void restoreGlobalState () override;

	void setLineWidth (CCoord width) override { state.lineWidth = width; }
	CCoord getLineWidth () const override { return state.lineWidth; }
	void setLineCap (CLineCap cap) override { state.lineCap = cap; }
	void setDrawMode (CDrawMode mode) override { state.drawMode = mode; }
	CDrawMode getDrawMode () const override { return state.drawMode; }
	void setFillColor (const CColor& color) override { state.fillColor = color; }
	CColor getFillColor () const override { return state.fillColor; }
	void setFrameColor (const CColor& color) override { state.frameColor = color; }
	CColor getFrameColor () const override { return state.frameColor; }
	void setFont (const CFontDesc* font) override;
	void setFontColor (const CColor& color) override { state.fontColor = color; }
	CColor getFontColor () const override { return state.fontColor; }
	void setGlobalAlpha (float alpha) override { state.globalAlpha = alpha; }
	float getGlobalAlpha () const override { return state.globalAlpha; }

	void translate (CCoord dx, CCoord dy) override;
	void scale (CCoord sx, CCoord sy) override;
	void setClipRect (const CRect& clip) override;
	CRect getClipRect () const override;

	void drawLine (const CPoint& start, const CPoint& end) override;
	void drawRect (const CRect& rect, CDrawStyle style) override;
	void drawRoundRect (const CRect& rect, CCoord radius, CDrawStyle style) override;
	void drawEllipse (const CRect& rect, CDrawStyle style) override;
	void drawArc (const CRect& rect, double startAngle, double endAngle, CDrawStyle style) override;
	void fillRoundRectGradient (const CRect& rect, CCoord radius, const CGradient& gradient, const CPoint& startPoint,
	                            const CPoint& endPoint) override;

	void drawCachedShape (const std::string& key, const CRect& bounds,
	                      const std::function<void (CDrawContext&)>& draw) override;

	void drawString (const std::string& text, const CRect& rect, CHoriTxtAlign align) override;
	CCoord getStringWidth (const std::string& text) override;
	CCoord getLineHeight () override;

private:
	struct State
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

	void setSourceColor (const CColor& color);
	void applyShapeSettings ();
	void applyFont ();
	void addRoundRectPath (const CRect& rect, CCoord radius);
	void finishPath (CDrawStyle style);

	cairo_t* cr;
	State state;
	std::vector<State> savedStates;
};

} // namespace Zorvani::UI
