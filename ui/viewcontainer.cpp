#include "ui/viewcontainer.h"

#include <algorithm>

namespace Zorvani::UI {

CViewContainer::CViewContainer (const CRect& size) : CView (size) {}

CViewContainer::~CViewContainer () { removeAll (); }

bool CViewContainer::addView (CView* view)
{
	if (!view || view->isAttached ())
		return false;
	children.push_back (view);
	view->attached (this);
	view->invalid ();
	return true;
}

bool CViewContainer::removeView (CView* view, bool withForget)
{
	auto it = std::find (children.begin (), children.end (), view);
	if (it == children.end ())
		return false;
	view->invalid ();
	if (mouseDownView == view)
		mouseDownView = nullptr;
	children.erase (it);
	view->removed (this);
	if (withForget)
		view->forget ();
	return true;
}

void CViewContainer::removeAll (bool withForget)
{
	while (!children.empty ())
		removeView (children.back (), withForget);
}

CView* CViewContainer::getView (size_t index) const { return index < children.size () ? children[index] : nullptr; }

bool CViewContainer::isChild (const CView* view) const
{
	return std::find (children.begin (), children.end (), view) != children.end ();
}

void CViewContainer::setBackgroundColor (const CColor& color)
{
	if (color == backgroundColor)
		return;
	backgroundColor = color;
	invalid ();
}

CView* CViewContainer::getViewAt (const CPoint& where, const GetViewOptions& options) const
{
	auto local = parentToContent (where);
	for (auto it = children.rbegin (); it != children.rend (); ++it)
	{
		CView* child = *it;
		if (!child->getMouseableArea ().pointInside (local))
			continue;
		if (!options.getIncludeInvisible () && !child->isVisible ())
			continue;
		if (options.getMouseEnabled () && !child->getMouseEnabled ())
			continue;
		if (options.getDeep ())
		{
			if (auto container = child->asViewContainer ())
			{
				// The topmost container under the point decides; what lies beneath it is covered.
				auto view = container->getViewAt (local, options);
				if (!view && options.getIncludeViewContainer ())
					return container;
				return view;
			}
		}
		return child;
	}
	return nullptr;
}

CPoint CViewContainer::contentToParent (const CPoint& point) const
{
	double scale = getContentScale ();
	return {point.x * scale + viewSize.left, point.y * scale + viewSize.top};
}

CPoint CViewContainer::parentToContent (const CPoint& point) const
{
	double scale = getContentScale ();
	return {(point.x - viewSize.left) / scale, (point.y - viewSize.top) / scale};
}

CRect CViewContainer::contentToParent (const CRect& rect) const
{
	auto topLeft = contentToParent (rect.getTopLeft ());
	auto bottomRight = contentToParent (CPoint (rect.right, rect.bottom));
	return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

void CViewContainer::draw (CDrawContext* context)
{
	drawBackground (context);
	DrawContextStateGuard guard (*context);
	context->translate (viewSize.left, viewSize.top);
	context->scale (getContentScale (), getContentScale ());
	drawChildren (context);
	setDirty (false);
}

void CViewContainer::drawBackground (CDrawContext* context)
{
	if (backgroundColor.alpha == 0)
		return;
	context->setDrawMode (kAliasing);
	context->setFillColor (backgroundColor);
	context->drawRect (viewSize, kDrawFilled);
}

void CViewContainer::drawChildren (CDrawContext* context)
{
	auto clip = context->getClipRect ();
	float alpha = context->getGlobalAlpha ();
	for (auto child : children)
	{
		if (!child->isVisible () || !child->getViewSize ().rectOverlap (clip))
			continue;
		DrawContextStateGuard guard (*context);
		context->setClipRect (child->getViewSize ());
		context->setGlobalAlpha (alpha * child->getAlphaValue ());
		child->draw (context);
	}
}

void CViewContainer::invalidChildRect (const CRect& rect)
{
	if (!isVisible ())
		return;
	auto inParent = contentToParent (rect);
	inParent.bound (viewSize);
	if (!inParent.isEmpty ())
		invalidRect (inParent);
}

CMouseEventResult CViewContainer::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	auto local = parentToContent (where);
	for (auto it = children.rbegin (); it != children.rend (); ++it)
	{
		CView* child = *it;
		if (!child->isVisible () || !child->getMouseEnabled () || !child->hitTest (local))
			continue;
		auto point = local;
		auto result = child->onMouseDown (point, buttons);
		if (result == kMouseEventHandled)
			mouseDownView = child;
		if (result == kMouseEventHandled || result == kMouseDownEventHandledButDontNeedMovedOrUpEvents)
			return result;
		// Not taken: the views beneath get their chance.
	}
	return kMouseEventNotHandled;
}

CMouseEventResult CViewContainer::onMouseMoved (CPoint& where, const CButtonState& buttons)
{
	if (!mouseDownView)
		return kMouseEventNotHandled;
	auto point = parentToContent (where);
	return mouseDownView->onMouseMoved (point, buttons);
}

CMouseEventResult CViewContainer::onMouseUp (CPoint& where, const CButtonState& buttons)
{
	if (!mouseDownView)
		return kMouseEventNotHandled;
	auto view = mouseDownView;
	mouseDownView = nullptr;
	auto point = parentToContent (where);
	SharedPointer<CView> keepAlive (view); // a listener may remove the view while it reacts
	return view->onMouseUp (point, buttons);
}

bool CViewContainer::onWheel (const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                              const CButtonState& buttons)
{
	auto local = parentToContent (where);
	for (auto it = children.rbegin (); it != children.rend (); ++it)
	{
		CView* child = *it;
		if (!child->isVisible () || !child->getMouseEnabled () || !child->hitTest (local))
			continue;
		if (child->onWheel (local, axis, distance, buttons))
			return true;
	}
	return false;
}

} // namespace Zorvani::UI
