// CDrawContext on a Direct2D render target, with DirectWrite text: used on screen (a DC render
// target bound to the window's paint DC) and off screen (a WIC bitmap render target).
#pragma once

#include "ui/d2d/d2dresources.h"
#include "ui/drawcontext.h"

#include <vector>

namespace Zorvani::UI {

class D2DDrawContext : public CDrawContext
{
public:
	// target must be between BeginDraw and EndDraw for the whole life of this object, and run at
	// 96 dpi (one unit one pixel); the destructor undoes every clip and transform it set, so the
	// caller can end the drawing right after.
	D2DDrawContext (ID2D1RenderTarget* target, std::shared_ptr<Direct2DResources> resources);
	~D2DDrawContext () override;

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
		D2D1_MATRIX_3X2_F transform {1.f, 0.f, 0.f, 1.f, 0.f, 0.f};
		CRect deviceClip;       // in target pixels
		size_t pushedClips = 0; // axis-aligned clips pushed on the target
	};

	ID2D1SolidColorBrush* brushFor (const CColor& color);
	ID2D1StrokeStyle* strokeStyle ();
	void applyAntialiasing ();
	void applyTransform ();
	void fillAndStroke (ID2D1Geometry* fillShape, ID2D1Geometry* strokeShape, CDrawStyle style);
	ComPtr<ID2D1PathGeometry> roundRectGeometry (const CRect& rect, CCoord radius);
	ComPtr<IDWriteTextLayout> layoutFor (const std::wstring& text);

	ID2D1RenderTarget* target;
	std::shared_ptr<Direct2DResources> resources;
	ComPtr<ID2D1SolidColorBrush> brush;
	ComPtr<ID2D1StrokeStyle> strokeStyles[3]; // by CLineCap
	State state;
	std::vector<State> savedStates;
};

} // namespace Zorvani::UI
