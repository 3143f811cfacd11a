// A view that holds other views. Children are kept in the order they were added; the last added
// is drawn last and is the topmost for the mouse.
#pragma once

#include "ui/view.h"

#include <vector>

namespace Zorvani::UI {

// Options of getViewAt, combined like GetViewOptions ().deep ().mouseEnabled ().
class GetViewOptions
{
public:
	GetViewOptions& deep (bool state = true) { return set (kDeep, state); }
	GetViewOptions& mouseEnabled (bool state = true) { return set (kMouseEnabled, state); }
	GetViewOptions& includeViewContainer (bool state = true) { return set (kIncludeViewContainer, state); }
	GetViewOptions& includeInvisible (bool state = true) { return set (kIncludeInvisible, state); }
	bool getDeep () const { return flags & kDeep; }
	bool getMouseEnabled () const { return flags & kMouseEnabled; }
	bool getIncludeViewContainer () const { return flags & kIncludeViewContainer; }
	bool getIncludeInvisible () const { return flags & kIncludeInvisible; }

private:
	enum : uint32_t
	{
		kDeep = 1 << 0,
		kMouseEnabled = 1 << 1,
		kIncludeViewContainer = 1 << 2,
		kIncludeInvisible = 1 << 3
	};
	GetViewOptions& set (uint32_t flag, bool state)
	{
		flags = state ? (flags | flag) : (flags & ~flag);
		return *this;
	}
	uint32_t flags = 0;
};

class CViewContainer : public CView
{
public:
	explicit CViewContainer (const CRect& size);
	~CViewContainer () override;

	// Takes over the caller's reference to view.
	bool addView (CView* view);
	// Removes view; with withForget its reference is dropped (which usually deletes it).
	bool removeView (CView* view, bool withForget = true);
	void removeAll (bool withForget = true);
	size_t getNbViews () const { return children.size (); }
	CView* getView (size_t index) const;
	const std::vector<CView*>& getChildren () const { return children; }
	bool isChild (const CView* view) const;

	void setBackgroundColor (const CColor& color);
	const CColor& getBackgroundColor () const { return backgroundColor; }

	// The view under where (in this container's parent coordinates): the topmost child that
	// contains it, skipping invisible children and, with mouseEnabled, children that do not take
	// the mouse. With deep the search goes on inside a child container and the answer is what
	// that search finds, or the container itself only with includeViewContainer.
	virtual CView* getViewAt (const CPoint& where, const GetViewOptions& options = {}) const;

	// Conversion between this container's content coordinates (those of its children) and the
	// coordinates of its parent.
	CPoint contentToParent (const CPoint& point) const;
	CPoint parentToContent (const CPoint& point) const;
	CRect contentToParent (const CRect& rect) const;
	// Scale from content to parent coordinates: 1 for containers, the zoom for the frame.
	virtual double getContentScale () const { return 1.; }

	CViewContainer* asViewContainer () override { return this; }

	void draw (CDrawContext* context) override;
	// Marks a rectangle given in content coordinates for redrawing.
	virtual void invalidChildRect (const CRect& rect);

	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseMoved (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseUp (CPoint& where, const CButtonState& buttons) override;
	bool onWheel (const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
	              const CButtonState& buttons) override;

protected:
	void drawBackground (CDrawContext* context);
	void drawChildren (CDrawContext* context);
	// The child that takes the current mouse gesture (the one that handled the mouse down).
	CView* mouseDownView = nullptr;

private:
	std::vector<CView*> children;
	CColor backgroundColor {0, 0, 0, 0};
};

} // namespace Zorvani::UI
