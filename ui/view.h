// The base of everything on screen: a rectangle in its parent's coordinates that draws itself
// and may take mouse and keyboard input.
#pragma once

#include "ui/drawcontext.h"
#include "ui/events.h"
#include "ui/geometry.h"
#include "ui/referencecounted.h"
#include "ui/utf8text.h"

#include <string>

namespace Zorvani::UI {

class CFrame;
class CViewContainer;

class CView : public CBaseObject
{
public:
	explicit CView (const CRect& size);
	~CView () override;

	// Size and position, in the coordinates of the parent container.
	const CRect& getViewSize () const { return viewSize; }
	virtual void setViewSize (const CRect& rect, bool invalidate = true);
	CCoord getWidth () const { return viewSize.getWidth (); }
	CCoord getHeight () const { return viewSize.getHeight (); }
	// The area that takes the mouse; the view rectangle unless a subclass says otherwise.
	virtual CRect getMouseableArea () const { return viewSize; }
	virtual bool hitTest (const CPoint& where) const { return getMouseableArea ().pointInside (where); }

	virtual void setVisible (bool state);
	bool isVisible () const { return visible; }
	// Everything the view draws is multiplied by this alpha (0..1).
	virtual void setAlphaValue (float alpha);
	float getAlphaValue () const { return alphaValue; }
	virtual void setMouseEnabled (bool state) { mouseEnabled = state; }
	bool getMouseEnabled () const { return mouseEnabled; }
	// A tooltip shown for this view follows a new text at once (a value that changes under it).
	void setTooltipText (const UTF8Text& text);
	const std::string& getTooltipText () const { return tooltipText; }
	virtual bool wantsFocus () const { return false; }
	// Whether Tab stops at this view: controls do, labels do not.
	void setTabStop (bool state) { tabStop = state; }
	bool isTabStop () const { return tabStop; }
	// Whether a click gives this view the keyboard: a view that the keys go on adjusting after
	// the mouse (a knob) does; a button, which a click has already done its work with, does not.
	virtual bool takesFocusOnClick () const { return false; }

	// Tree. A view belongs to the container it is added to.
	CView* getParentView () const { return parentView; }
	CFrame* getFrame () const;
	bool isAttached () const { return parentView != nullptr; }
	virtual bool attached (CView* parent);
	virtual bool removed (CView* parent);
	virtual CViewContainer* asViewContainer () { return nullptr; }

	// Converts a point from this view's (its parent's) coordinates to frame coordinates (window
	// pixels, the frame's zoom applied) and back.
	CPoint& localToFrame (CPoint& point) const;
	CPoint& frameToLocal (CPoint& point) const;

	// Drawing. invalid() marks the whole view for redrawing; draw is called with the context's
	// coordinates set to those of the parent container and the clip set to the view.
	virtual void draw (CDrawContext* context);
	void invalid () { invalidRect (viewSize); }
	virtual void invalidRect (const CRect& rect);
	void setDirty (bool state = true);
	bool isDirty () const { return dirty; }

	// Input. Points are in the parent's coordinates, like the view rectangle.
	virtual CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons);
	virtual CMouseEventResult onMouseMoved (CPoint& where, const CButtonState& buttons);
	virtual CMouseEventResult onMouseUp (CPoint& where, const CButtonState& buttons);
	// distance is positive when the wheel turns up (away from the user).
	virtual bool onWheel (const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
	                      const CButtonState& buttons);
	// Returns 1 when handled, -1 otherwise.
	virtual int32_t onKeyDown (VstKeyCode& keyCode);
	virtual void takeFocus () {}
	virtual void looseFocus () {}
	// The view leaves the tree while it has the focus: it ends what taking the focus started,
	// without acting on it (nobody is left to receive the result).
	virtual void dropFocus () { looseFocus (); }

protected:
	CRect viewSize;

private:
	CView* parentView = nullptr;
	std::string tooltipText;
	float alphaValue = 1.f;
	bool visible = true;
	bool mouseEnabled = true;
	bool tabStop = false;
	bool dirty = false;
};

} // namespace Zorvani::UI
