#include "ui/view.h"

#include "ui/frame.h"
#include "ui/viewcontainer.h"

#include <vector>

namespace Zorvani::UI {

CView::CView (const CRect& size) : viewSize (size) {}

CView::~CView () = default;

void CView::setViewSize (const CRect& rect, bool invalidate)
{
	if (rect == viewSize)
		return;
	if (invalidate)
		invalid ();
	viewSize = rect;
	if (invalidate)
		invalid ();
}

void CView::setTooltipText (const UTF8Text& text)
{
	if (tooltipText == text.str ())
		return;
	tooltipText = text.str ();
	if (auto frame = getFrame ())
		frame->onTooltipTextChanged (this);
}

void CView::setVisible (bool state)
{
	if (state == visible)
		return;
	if (!state)
		invalid ();
	visible = state;
	if (state)
		invalid ();
}

void CView::setAlphaValue (float alpha)
{
	if (alpha == alphaValue)
		return;
	alphaValue = alpha;
	invalid ();
}

CFrame* CView::getFrame () const
{
	const CView* view = this;
	while (view->parentView)
		view = view->parentView;
	return dynamic_cast<CFrame*> (const_cast<CView*> (view));
}

bool CView::attached (CView* parent)
{
	if (parentView)
		return false;
	parentView = parent;
	return true;
}

bool CView::removed (CView*)
{
	if (auto frame = getFrame ())
		frame->onViewRemoved (this);
	parentView = nullptr;
	return true;
}

CPoint& CView::localToFrame (CPoint& point) const
{
	for (auto view = parentView; view; view = view->parentView)
		if (auto container = view->asViewContainer ())
			point = container->contentToParent (point);
	return point;
}

CPoint& CView::frameToLocal (CPoint& point) const
{
	std::vector<CViewContainer*> chain;
	for (auto view = parentView; view; view = view->parentView)
		if (auto container = view->asViewContainer ())
			chain.push_back (container);
	for (auto it = chain.rbegin (); it != chain.rend (); ++it)
		point = (*it)->parentToContent (point);
	return point;
}

void CView::draw (CDrawContext*) { setDirty (false); }

void CView::invalidRect (const CRect& rect)
{
	if (!visible || !parentView)
		return;
	if (auto container = parentView->asViewContainer ())
		container->invalidChildRect (rect);
}

void CView::setDirty (bool state)
{
	dirty = state;
	if (state)
		invalid ();
}

CMouseEventResult CView::onMouseDown (CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }

CMouseEventResult CView::onMouseMoved (CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }

CMouseEventResult CView::onMouseUp (CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }

bool CView::onWheel (const CPoint&, const CMouseWheelAxis&, const float&, const CButtonState&) { return false; }

int32_t CView::onKeyDown (VstKeyCode&) { return -1; }

} // namespace Zorvani::UI
