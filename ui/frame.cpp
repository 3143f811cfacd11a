#include "ui/frame.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace Zorvani::UI {
namespace {

constexpr size_t kMaxDirtyRects = 16;
constexpr CColor kTooltipBackground {255, 255, 225, 255};
constexpr CColor kTooltipFrame {60, 60, 60, 255};
constexpr CColor kTooltipText {20, 20, 20, 255};
constexpr CCoord kTooltipPadding = 4.;
constexpr CCoord kTooltipOffsetY = 18.; // below the pointer, clear of the cursor image
constexpr CCoord kFocusRingWidth = 2.;
constexpr CCoord kFocusRingOffset = 2.; // outside the view, so that it never hides its content

bool isShownInTree (const CView* view)
{
	for (auto v = view; v; v = v->getParentView ())
		if (!v->isVisible ())
			return false;
	return true;
}

} // namespace

CFrame::CFrame (const CRect& size, IEditorInterface* editorInterface)
: CViewContainer (size), editor (editorInterface), contentSize (0., 0., size.getWidth (), size.getHeight ())
{}

CFrame::~CFrame ()
{
	close ();
	closeModalView ();
	removeAll (); // while this is still a frame, so that a focused view can end its edit
}

bool CFrame::open (void* parent, PlatformType type, IPlatformRunLoop* loop)
{
	if (platformWindow)
		return false;
	if (loop)
		setRunLoop (loop);
	if (!runLoop)
		return false;
	platformWindow = createPlatformWindow (*this, parent, type, *runLoop);
	if (!platformWindow)
		return false;
	invalid ();
	return true;
}

void CFrame::close ()
{
	platformWindow.reset ();
	setRunLoop (nullptr); // the host's run loop may go away once the window is closed
}

void CFrame::setRunLoop (IPlatformRunLoop* loop)
{
	stopWaitingForTooltip ();
	runLoop = loop;
}

bool CFrame::setZoom (double zoomFactor)
{
	if (zoomFactor <= 0.)
		return false;
	if (zoomFactor == zoom)
		return true;
	zoom = zoomFactor;
	resizeTo (CRect (0., 0., contentSize.getWidth () * zoom, contentSize.getHeight () * zoom));
	invalid ();
	return true;
}

bool CFrame::setSize (CCoord width, CCoord height)
{
	if (width <= 0. || height <= 0.)
		return false;
	setViewSize (CRect (0., 0., width, height));
	return true;
}

// A host answers a size request with whole pixels. A pixel size within one pixel of the zoomed
// content size keeps the content size, so that rounding never shrinks the content step by step
// as the zoom goes back and forth.
void CFrame::setViewSize (const CRect& rect, bool invalidate)
{
	auto keepOrResize = [this] (CCoord pixels, CCoord content) {
		return std::abs (pixels - content * zoom) < 1. ? content : pixels / zoom;
	};
	contentSize = CRect (0., 0., keepOrResize (rect.getWidth (), contentSize.getWidth ()),
	                     keepOrResize (rect.getHeight (), contentSize.getHeight ()));
	resizeTo (rect, invalidate);
}

void CFrame::resizeTo (const CRect& rect, bool invalidate)
{
	CViewContainer::setViewSize (rect, invalidate);
	if (platformWindow)
		platformWindow->setSize (static_cast<int> (rect.getWidth ()), static_cast<int> (rect.getHeight ()));
}

void CFrame::enableTooltips (bool state, uint32_t delayMs)
{
	tooltip.enabled = state;
	tooltip.delayMs = delayMs;
	stopWaitingForTooltip ();
	if (!state)
		hideTooltip ();
}

void CFrame::setFocusView (CView* view) { setFocusView (view, nullptr); }

void CFrame::setFocusView (CView* view, CView* returnTo)
{
	focusReturn = returnTo;
	if (view == focusView)
		return;
	invalidFocusRing ();
	auto old = focusView;
	focusView = view;
	if (old)
		old->looseFocus ();
	if (focusView)
		focusView->takeFocus ();
	invalidFocusRing ();
}

void CFrame::returnFocus () { setFocusView (focusReturn); }

std::vector<CView*> CFrame::getFocusChain () const
{
	std::vector<CView*> chain;
	collectTabStops (*this, chain);
	return chain;
}

void CFrame::collectTabStops (const CViewContainer& container, std::vector<CView*>& chain) const
{
	std::vector<CView*> children;
	for (CView* child : container.getChildren ())
		if (child->isVisible ())
			children.push_back (child);
	std::stable_sort (children.begin (), children.end (), [] (const CView* a, const CView* b) {
		const CRect& ra = a->getViewSize ();
		const CRect& rb = b->getViewSize ();
		return ra.top != rb.top ? ra.top < rb.top : ra.left < rb.left;
	});
	for (CView* child : children)
	{
		if (auto inner = child->asViewContainer ())
			collectTabStops (*inner, chain);
		else if (child->isTabStop () && child->getMouseEnabled ())
			chain.push_back (child);
	}
}

bool CFrame::advanceFocus (bool backwards)
{
	auto chain = getFocusChain ();
	if (chain.empty ())
		return false;
	// A field opened from a control counts as that control's place in the chain.
	auto place = std::find (chain.begin (), chain.end (), focusView);
	if (place == chain.end () && focusReturn)
		place = std::find (chain.begin (), chain.end (), focusReturn);
	const auto count = static_cast<std::ptrdiff_t> (chain.size ());
	std::ptrdiff_t next = 0;
	if (place == chain.end ())
		next = backwards ? count - 1 : 0;
	else
		next = ((place - chain.begin ()) + (backwards ? count - 1 : 1)) % count;
	setFocusView (chain[static_cast<size_t> (next)]);
	return true;
}

void CFrame::setFocusRingColor (const CColor& color)
{
	focusRingColor = color;
	invalidFocusRing ();
}

bool CFrame::showsFocusRing () const
{
	return focusView && focusView->isTabStop () && focusView->getFrame () == this && isShownInTree (focusView);
}

CRect CFrame::focusRingRect () const
{
	CPoint topLeft = focusView->getViewSize ().getTopLeft ();
	CPoint bottomRight (focusView->getViewSize ().right, focusView->getViewSize ().bottom);
	focusView->localToFrame (topLeft);
	focusView->localToFrame (bottomRight);
	CRect rect (topLeft.x / zoom, topLeft.y / zoom, bottomRight.x / zoom, bottomRight.y / zoom);
	rect.inset (-kFocusRingOffset, -kFocusRingOffset);
	return rect;
}

void CFrame::invalidFocusRing ()
{
	if (!showsFocusRing ())
		return;
	CRect rect = focusRingRect ();
	rect.inset (-kFocusRingWidth, -kFocusRingWidth);
	invalidRect (CRect (rect.left * zoom, rect.top * zoom, rect.right * zoom, rect.bottom * zoom));
}

void CFrame::drawFocusRing (CDrawContext& context)
{
	if (!showsFocusRing ())
		return;
	DrawContextStateGuard guard (context);
	context.setDrawMode (kAliasing);
	context.setFrameColor (focusRingColor);
	context.setLineWidth (kFocusRingWidth);
	context.drawRect (focusRingRect (), kDrawStroked);
}

void CFrame::showModalView (CView* view)
{
	closeModalView ();
	if (!view)
		return;
	modalView = view;
	view->attached (this); // a parent for invalidation and getFrame, but not a child
	view->invalid ();
}

void CFrame::closeModalView ()
{
	if (!modalView)
		return;
	auto view = modalView; // keeps it alive while it is taken down
	view->invalid ();
	modalView.reset ();
	view->removed (this);
}

void CFrame::invalidRect (const CRect& rect)
{
	CRect bounded (rect);
	bounded.bound (viewSize);
	if (bounded.isEmpty ())
		return;
	// Whole pixels, so that antialiased edges are repainted too.
	bounded = CRect (std::floor (bounded.left), std::floor (bounded.top), std::ceil (bounded.right),
	                 std::ceil (bounded.bottom));
	addDirtyRect (bounded);
	if (platformWindow)
		platformWindow->invalidRect (bounded);
}

// Keeps a short list of rectangles; overlapping ones are merged and a long list collapses into
// its bounding box, which costs a little overdraw but keeps every redraw cheap to plan.
void CFrame::addDirtyRect (const CRect& rect)
{
	CRect merged (rect);
	bool changed = true;
	while (changed)
	{
		changed = false;
		for (auto it = dirtyRegion.begin (); it != dirtyRegion.end (); ++it)
		{
			if (it->rectOverlap (merged))
			{
				merged.unite (*it);
				dirtyRegion.erase (it);
				changed = true;
				break;
			}
		}
	}
	dirtyRegion.push_back (merged);
	if (dirtyRegion.size () > kMaxDirtyRects)
	{
		CRect all;
		for (const auto& r : dirtyRegion)
			all.unite (r);
		dirtyRegion.assign (1, all);
	}
}

std::vector<CRect> CFrame::takeDirtyRegion () { return std::exchange (dirtyRegion, {}); }

void CFrame::drawRect (CDrawContext& context, const CRect& updateRect)
{
	DrawContextStateGuard guard (context);
	context.setClipRect (updateRect);
	drawBeyondViewSize (context, updateRect);
	draw (&context);
}

// A host may make the window larger than the frame asked for (a minimum size of its own, or an
// embedder that sizes the window to its socket); the background covers those pixels too, which
// would otherwise show whatever the buffer held.
void CFrame::drawBeyondViewSize (CDrawContext& context, const CRect& updateRect)
{
	const CColor& background = getBackgroundColor ();
	if (background.alpha == 0)
		return;
	const CRect beyond[] = {
	    CRect (std::max (viewSize.right, updateRect.left), updateRect.top, updateRect.right, updateRect.bottom),
	    CRect (updateRect.left, std::max (viewSize.bottom, updateRect.top), std::min (viewSize.right, updateRect.right),
	           updateRect.bottom)};
	context.setDrawMode (kAliasing);
	context.setFillColor (background);
	for (const CRect& rect : beyond)
		if (rect.right > rect.left && rect.bottom > rect.top)
			context.drawRect (rect, kDrawFilled);
}

void CFrame::draw (CDrawContext* context)
{
	drawBackground (context);
	DrawContextStateGuard guard (*context);
	context->scale (zoom, zoom);
	drawChildren (context);
	drawFocusRing (*context);
	if (modalView && modalView->isVisible ())
	{
		DrawContextStateGuard modalGuard (*context);
		context->setClipRect (modalView->getViewSize ());
		context->setGlobalAlpha (modalView->getAlphaValue ());
		modalView->draw (context);
	}
	drawTooltip (*context);
	setDirty (false);
}

CMouseEventResult CFrame::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	stopWaitingForTooltip ();
	hideTooltip ();
	if (modalView)
	{
		auto view = modalView;
		auto point = parentToContent (where);
		return view->onMouseDown (point, buttons);
	}
	// A click anywhere but on the focused view ends its editing.
	SharedPointer<CView> clicked (getViewAt (where, GetViewOptions ().deep ().mouseEnabled ()));
	if (focusView && clicked != focusView)
		setFocusView (nullptr);
	const auto result = CViewContainer::onMouseDown (where, buttons);
	// A clicked control that takes the keyboard from a click gets it, so that the arrows go on
	// from the click; unless the click gave the focus elsewhere (a field it opened) or opened a
	// pop-up, or took the control out of the window.
	if (clicked && clicked->takesFocusOnClick () && clicked->isTabStop () && !focusView && !modalView &&
	    clicked->getFrame () == this && buttons.isLeftButton ())
		setFocusView (clicked);
	return result;
}

CMouseEventResult CFrame::onMouseMoved (CPoint& where, const CButtonState& buttons)
{
	auto content = parentToContent (where);
	if (tooltip.enabled && content != tooltip.mousePosition)
	{
		tooltip.mousePosition = content;
		hideTooltip ();
		tooltip.waiting = true;
		tooltip.due = std::chrono::steady_clock::now () + std::chrono::milliseconds (tooltip.delayMs);
		if (tooltip.timer == IPlatformRunLoop::kInvalidHandle)
			armTooltipTimer (tooltip.delayMs);
	}
	if (modalView)
	{
		auto view = modalView;
		return view->onMouseMoved (content, buttons);
	}
	return CViewContainer::onMouseMoved (where, buttons);
}

CMouseEventResult CFrame::onMouseUp (CPoint& where, const CButtonState& buttons)
{
	if (modalView)
	{
		auto view = modalView;
		auto point = parentToContent (where);
		return view->onMouseUp (point, buttons);
	}
	return CViewContainer::onMouseUp (where, buttons);
}

bool CFrame::onWheel (const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                      const CButtonState& buttons)
{
	if (modalView)
		return false;
	return CViewContainer::onWheel (where, axis, distance, buttons);
}

int32_t CFrame::onKeyDown (VstKeyCode& keyCode)
{
	if (modalView)
	{
		auto view = modalView;
		return view->onKeyDown (keyCode);
	}
	if (focusView && focusView->onKeyDown (keyCode) == 1)
		return 1;
	const bool commandHeld = (keyCode.modifier & (kModifierControl | kModifierAlternate)) != 0;
	if (keyCode.virt == kVirtualKeyTab && !commandHeld)
		return advanceFocus ((keyCode.modifier & kModifierShift) != 0) ? 1 : -1;
	if (keyboardHook && keyboardHook->onKeyDown (keyCode, *this) == 1)
		return 1;
	if (keyCode.virt == kVirtualKeyEscape && focusView)
	{
		setFocusView (nullptr);
		return 1;
	}
	return -1;
}

void CFrame::onMouseExited ()
{
	stopWaitingForTooltip ();
	hideTooltip ();
}

bool CFrame::isInSubtree (const CView* view, const CView* root) const
{
	for (auto v = view; v; v = v->getParentView ())
		if (v == root)
			return true;
	return false;
}

void CFrame::onViewRemoved (CView* view)
{
	if (focusReturn && isInSubtree (focusReturn, view))
		focusReturn = nullptr;
	if (tooltip.shownFor && isInSubtree (tooltip.shownFor, view))
		hideTooltip ();
	if (focusView && isInSubtree (focusView, view))
		std::exchange (focusView, nullptr)->dropFocus ();
}

void CFrame::onTooltipTextChanged (CView* view)
{
	if (view != tooltip.shownFor)
		return;
	if (view->getTooltipText ().empty ())
	{
		hideTooltip ();
		return;
	}
	tooltip.shownText = view->getTooltipText ();
	invalid (); // the box's size is known only when drawing
}

// One timer at a time, used once: pointer motion arms it for the whole delay and further motion
// only moves the moment it waits for, so that moving the pointer costs no timer registrations
// and an idle frame keeps no timer in the host's loop (which would wake it for nothing).
void CFrame::armTooltipTimer (uint32_t delayMs)
{
	if (!runLoop)
		return;
	cancelTooltipTimer ();
	tooltip.timer = runLoop->registerTimer (std::max<uint32_t> (1, delayMs), [this] { onTooltipTimer (); });
}

void CFrame::cancelTooltipTimer ()
{
	if (tooltip.timer == IPlatformRunLoop::kInvalidHandle)
		return;
	if (runLoop)
		runLoop->unregisterTimer (tooltip.timer);
	tooltip.timer = IPlatformRunLoop::kInvalidHandle;
}

void CFrame::stopWaitingForTooltip ()
{
	tooltip.waiting = false;
	cancelTooltipTimer ();
}

void CFrame::onTooltipTimer ()
{
	cancelTooltipTimer ();
	if (!tooltip.waiting)
		return;
	auto now = std::chrono::steady_clock::now ();
	if (now < tooltip.due)
	{
		// The pointer moved since the timer was armed: wait for the rest of the delay.
		auto left = std::chrono::duration_cast<std::chrono::milliseconds> (tooltip.due - now).count ();
		armTooltipTimer (static_cast<uint32_t> (left) + 1);
		return;
	}
	tooltip.waiting = false;
	showTooltipUnderMouse ();
}

void CFrame::showTooltipUnderMouse ()
{
	auto where = contentToParent (tooltip.mousePosition);
	auto view = getViewAt (where, GetViewOptions ().deep ().includeViewContainer ());
	if (!view || view->getTooltipText ().empty ())
		return;
	tooltip.shownText = view->getTooltipText ();
	tooltip.shownFor = view;
	tooltip.shownAt = tooltip.mousePosition;
	invalid (); // the box's size is known only when drawing
}

void CFrame::hideTooltip ()
{
	tooltip.shownFor = nullptr;
	if (tooltip.shownText.empty ())
		return;
	tooltip.shownText.clear ();
	invalid ();
}

std::optional<CRect> CFrame::rectOfFocusedField () const
{
	if (!focusView || !focusView->wantsFocus ())
		return std::nullopt;
	const CRect& size = focusView->getViewSize ();
	CPoint topLeft (size.left, size.top), bottomRight (size.right, size.bottom);
	focusView->localToFrame (topLeft);
	focusView->localToFrame (bottomRight);
	topLeft = parentToContent (topLeft);
	bottomRight = parentToContent (bottomRight);
	return CRect (topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

void CFrame::drawTooltip (CDrawContext& context)
{
	if (tooltip.shownText.empty ())
		return;
	context.setFont (kNormalFontSmall);
	size_t lines = 1 + std::count (tooltip.shownText.begin (), tooltip.shownText.end (), '\n');
	CCoord width = 0.;
	size_t start = 0;
	while (start <= tooltip.shownText.size ())
	{
		auto end = tooltip.shownText.find ('\n', start);
		if (end == std::string::npos)
			end = tooltip.shownText.size ();
		width = std::max (width, context.getStringWidth (tooltip.shownText.substr (start, end - start)));
		start = end + 1;
	}
	auto content = getContentSize ();
	CRect box (0., 0., std::ceil (width) + 2 * kTooltipPadding,
	           std::ceil (context.getLineHeight () * lines) + 2 * kTooltipPadding);
	CPoint at (tooltip.shownAt.x, tooltip.shownAt.y + kTooltipOffsetY);
	at.x = std::max (0., std::min (at.x, content.right - box.getWidth ()));
	if (at.y + box.getHeight () > content.bottom)
		at.y = std::max (0., tooltip.shownAt.y - box.getHeight () - 4.);
	box.moveTo (at);
	// What is being typed stays in view: the box goes above the field it would cover, or below it.
	if (const auto typing = rectOfFocusedField (); typing && box.rectOverlap (*typing))
	{
		at.y = typing->top - box.getHeight () - 2.;
		if (at.y < 0.)
			at.y = std::min (typing->bottom + 2., std::max (0., content.bottom - box.getHeight ()));
		box.moveTo (at);
	}
	context.setDrawMode (kAliasing);
	context.setFillColor (kTooltipBackground);
	context.setFrameColor (kTooltipFrame);
	context.setLineWidth (1.);
	context.drawRect (box, kDrawFilledAndStroked);
	context.setDrawMode (kAntiAliasing);
	context.setFontColor (kTooltipText);
	CRect textRect (box);
	textRect.inset (kTooltipPadding, kTooltipPadding);
	context.drawString (tooltip.shownText, textRect, kLeftText);
}

} // namespace Zorvani::UI
