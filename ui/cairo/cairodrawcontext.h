// CDrawContext on a cairo context: used on screen (X11) and off screen (image surfaces).
#pragma once

#include "ui/drawcontextbase.h"

#include <cairo.h>
#include <vector>

namespace Zorvani::UI {

class CairoDrawContext : public StatefulDrawContext<DrawState>
{
public:
	// Does not take ownership of context; the caller keeps it alive while this object is in use.
	explicit CairoDrawContext (cairo_t* context);
	~CairoDrawContext () override;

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

	void drawCachedShape (const std::string& key, const CRect& bounds,
	                      const std::function<void (CDrawContext&)>& draw) override;

	void drawString (const std::string& text, const CRect& rect, CHoriTxtAlign align) override;
	CCoord getStringWidth (const std::string& text) override;
	CCoord getLineHeight () override;

private:
	void setSourceColor (const CColor& color);
	void applyShapeSettings ();
	void applyFont ();
	void addRoundRectPath (const CRect& rect, CCoord radius);
	void finishPath (CDrawStyle style);

	cairo_t* cr;
	std::vector<DrawState> savedStates;
};

} // namespace Zorvani::UI
