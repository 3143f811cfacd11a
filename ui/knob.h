// A rotary control drawn as a corona (an arc that grows with the value) and a circular handle.
// Dragging up raises the value; Ctrl+click or a double click restores the default value.
#pragma once

#include "ui/control.h"

namespace Zorvani::UI {

class CKnob : public CControl
{
public:
	enum DrawStyle
	{
		kLegacyHandleLineDrawing = 0,
		kHandleCircleDrawing = 1 << 0,
		kCoronaDrawing = 1 << 1,
		kCoronaFromCenter = 1 << 2,
		kCoronaInverted = 1 << 3,
		kCoronaLineDashDot = 1 << 4,
		kCoronaOutline = 1 << 5,
		kCoronaLineCapButt = 1 << 6,
		kSkipHandleDrawing = 1 << 7
	};

	CKnob (const CRect& size, IControlListener* listener = nullptr, int32_t tag = -1,
	       int32_t drawStyle = kLegacyHandleLineDrawing);

	void setDrawStyle (int32_t style);
	int32_t getDrawStyle () const { return drawStyle; }
	void setCoronaColor (const CColor& color);
	const CColor& getCoronaColor () const { return coronaColor; }
	void setColorHandle (const CColor& color);
	const CColor& getColorHandle () const { return colorHandle; }
	void setColorShadowHandle (const CColor& color);
	const CColor& getColorShadowHandle () const { return colorShadowHandle; }
	// Distance between the view's edge and the corona.
	void setCoronaInset (CCoord inset);
	CCoord getCoronaInset () const { return coronaInset; }
	// Width of the corona arc.
	void setCoronaLineWidth (CCoord width);
	CCoord getCoronaLineWidth () const { return coronaLineWidth; }
	// How much wider than the corona, on each side, its outline track is drawn.
	void setCoronaOutlineWidthAdd (CCoord width);
	CCoord getCoronaOutlineWidthAdd () const { return coronaOutlineWidthAdd; }
	// Width of the handle's outline (and of the legacy handle line).
	void setHandleLineWidth (CCoord width);
	CCoord getHandleLineWidth () const { return handleLineWidth; }
	// Value change per wheel step, as a fraction of the range.
	void setWheelInc (float increment) { wheelInc = increment; }
	float getWheelInc () const { return wheelInc; }
	// Value change per arrow key (Shift: fine) and per Page Up or Page Down, as fractions of
	// the range. With a grid (a fraction of the range, 0 for none) a key goes from the grid
	// point nearest to the value to a grid point.
	void setKeyIncrements (float arrow, float fineArrow, float page, float grid = 0.f);
	float getKeyInc () const { return keyInc; }

	// Angle of the current value in degrees (0 to the right, clockwise).
	double valueToAngle (float normalized) const;
	static constexpr double kStartAngle = 135.;
	static constexpr double kRangeAngle = 270.;
	// Units of vertical mouse travel for the whole range; Shift makes the drag ten times finer.
	static constexpr CCoord kDragRange = 200.;

	void draw (CDrawContext* context) override;
	bool takesFocusOnClick () const override { return true; }
	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseMoved (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseUp (CPoint& where, const CButtonState& buttons) override;
	bool onWheel (const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
	              const CButtonState& buttons) override;
	// Arrows step the value (up and right raise it), Page Up and Down step further, Home and
	// End go to the ends; each key is one gesture.
	int32_t onKeyDown (VstKeyCode& keyCode) override;

private:
	CRect coronaRect () const;
	void drawCorona (CDrawContext& context);
	void drawHandle (CDrawContext& context);
	void changeValueBy (float normalizedDelta);
	float onKeyGrid (float normalized) const;

	int32_t drawStyle;
	CColor coronaColor {255, 255, 255, 255};
	CColor colorHandle {255, 255, 255, 255};
	CColor colorShadowHandle {64, 64, 64, 255};
	CCoord coronaInset = 0.;
	CCoord coronaLineWidth = 3.;
	CCoord coronaOutlineWidthAdd = 2.;
	CCoord handleLineWidth = 1.;
	float wheelInc = 0.1f;
	float keyInc = 0.05f;
	float fineKeyInc = 0.005f;
	float pageInc = 0.25f;
	float keyGrid = 0.f;
	CCoord dragStartY = 0.;
	float dragStartValue = 0.f;
};

} // namespace Zorvani::UI
