// CDrawContext on a Direct2D render target, with DirectWrite text: used on screen (a DC render
// target bound to the window's paint DC) and off screen (a WIC bitmap render target).
#pragma once

#include "ui/d2d/d2dresources.h"
#include "ui/drawcontextbase.h"

#include <vector>

namespace Zorvani::UI {

/** The Direct2D context's state: the transform and the clips it set on the target too. */
struct D2DDrawState : DrawState
{
	D2D1_MATRIX_3X2_F transform {1.f, 0.f, 0.f, 1.f, 0.f, 0.f};
	CRect deviceClip;       // in target pixels
	size_t pushedClips = 0; // axis-aligned clips pushed on the target
};

class D2DDrawContext : public StatefulDrawContext<D2DDrawState>
{
public:
	// target must be between BeginDraw and EndDraw for the whole life of this object, and run at
	// 96 dpi (one unit one pixel); the destructor undoes every clip and transform it set, so the
	// caller can end the drawing right after.
	D2DDrawContext (ID2D1RenderTarget* target, std::shared_ptr<Direct2DResources> resources);
	~D2DDrawContext () override;

	void saveGlobalState () override;
	void restoreGlobalState () override;

	void setFont (const CFontDesc* font) override;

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
	std::vector<D2DDrawState> savedStates;
};

} // namespace Zorvani::UI
