// The root of a view tree and its link to a platform window. Frame coordinates are window pixels;
// the children live in unzoomed content coordinates that the zoom factor scales to pixels.
#pragma once

#include "ui/platformwindow.h"
#include "ui/runloop.h"
#include "ui/viewcontainer.h"

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace Zorvani::UI {

// Told when a control of the frame starts and ends a user gesture, with the control's tag; the
// editor of a plug-in forwards these to its host.
class IEditorInterface
{
public:
	virtual ~IEditorInterface () = default;
	virtual void beginEdit (int32_t tag) = 0;
	virtual void endEdit (int32_t tag) = 0;
};

// Sees the keys that no view of the frame used: the commands of the whole window (Ctrl+Z).
class IKeyboardHook
{
public:
	virtual ~IKeyboardHook () = default;
	// Returns 1 when handled, -1 otherwise.
	virtual int32_t onKeyDown (const VstKeyCode& keyCode, CFrame& frame) = 0;
};

class CFrame : public CViewContainer
{
public:
	CFrame (const CRect& size, IEditorInterface* editor = nullptr);
	~CFrame () override;

	IEditorInterface* getEditor () const { return editor; }

	// Creates the platform window inside parent, driven by runLoop, or by the run loop set
	// before with setRunLoop when runLoop is null. The run loop must outlive the open frame.
	// Without a run loop a frame can still be drawn off screen, never on screen.
	bool open (void* parent, PlatformType type = PlatformType::kX11EmbedWindowID, IPlatformRunLoop* runLoop = nullptr);
	// Closes the window and lets go of the run loop (set it again before opening again).
	void close ();
	bool isOpen () const { return platformWindow != nullptr; }
	IPlatformWindow* getPlatformWindow () const { return platformWindow.get (); }
	// The run loop for timers (the tooltip delay); open sets it, off-screen users may set one
	// themselves. A timer runs only while something is pending: none while the frame is idle.
	void setRunLoop (IPlatformRunLoop* loop);
	IPlatformRunLoop* getRunLoop () const { return runLoop; }

	// The zoom scales everything drawn and every mouse position. Changing it resizes the frame
	// (and its window) so that the content keeps its unzoomed size.
	bool setZoom (double zoomFactor);
	double getZoom () const { return zoom; }
	double getContentScale () const override { return zoom; }
	// Size in window pixels.
	bool setSize (CCoord width, CCoord height);
	// Size in content (unzoomed) units.
	CRect getContentSize () const { return contentSize; }

	void setViewSize (const CRect& rect, bool invalidate = true) override;

	// Shows the tooltip text of the view under the mouse once the mouse has rested for delayMs.
	// Pointer motion arms the delay; nothing waits while the pointer does not move.
	void enableTooltips (bool state, uint32_t delayMs = 1000);
	// The tooltip text on screen now, empty when none is shown.
	const std::string& getShownTooltip () const { return tooltip.shownText; }

	// Keyboard focus: the view that gets key presses (a text field while editing, or a control
	// that Tab reached, which the focus ring marks). returnTo takes the focus back when the view
	// hands it back with returnFocus (a value field opened from its knob by a key).
	void setFocusView (CView* view);
	void setFocusView (CView* view, CView* returnTo);
	CView* getFocusView () const { return focusView; }
	void returnFocus ();
	// Moves the focus to the next (or previous) tab stop in reading order, wrapping at the ends.
	bool advanceFocus (bool backwards);
	// The visible tab stops that take the mouse, in reading order: a container's children
	// row by row, top to bottom and left to right, each container's content before the next.
	std::vector<CView*> getFocusChain () const;
	void setFocusRingColor (const CColor& color);
	const CColor& getFocusRingColor () const { return focusRingColor; }
	// Keys that the focused view leaves go to the hook (not owned; null removes it).
	void setKeyboardHook (IKeyboardHook* hook) { keyboardHook = hook; }

	// The pop-up layer: while a modal view is shown it is drawn on top (its rectangle in content
	// coordinates) and takes every mouse and key event. The frame holds a reference to it.
	void showModalView (CView* view);
	void closeModalView ();
	CView* getModalView () const { return modalView.get (); }

	// Redrawing. invalidRect takes window pixels; the collected region is what the platform
	// window redraws next.
	void invalidRect (const CRect& rect) override;
	const std::vector<CRect>& getDirtyRegion () const { return dirtyRegion; }
	std::vector<CRect> takeDirtyRegion ();
	// Draws the frame into context (window pixel coordinates), clipped to updateRect.
	void drawRect (CDrawContext& context, const CRect& updateRect);
	void draw (CDrawContext* context) override;

	// Input in window pixels, as the platform window delivers it.
	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseMoved (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseUp (CPoint& where, const CButtonState& buttons) override;
	bool onWheel (const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
	              const CButtonState& buttons) override;
	int32_t onKeyDown (VstKeyCode& keyCode) override;
	void onMouseExited ();

	// Called by a view that leaves the tree, so the frame drops its pointers into that subtree.
	void onViewRemoved (CView* view);
	// Called by a view whose tooltip text changed, so that a tooltip shown for it follows.
	void onTooltipTextChanged (CView* view);

private:
	struct Tooltip
	{
		bool enabled = false;
		uint32_t delayMs = 1000;
		IPlatformRunLoop::Handle timer = IPlatformRunLoop::kInvalidHandle; // armed while waiting
		bool waiting = false; // the mouse moved and no tooltip was shown since
		std::chrono::steady_clock::time_point due;
		CPoint mousePosition; // content coordinates
		std::string shownText;
		CPoint shownAt;
		CView* shownFor = nullptr; // the view the tooltip belongs to
	};
	void addDirtyRect (const CRect& rect);
	void armTooltipTimer (uint32_t delayMs);
	void cancelTooltipTimer ();
	void stopWaitingForTooltip ();
	void onTooltipTimer ();
	void showTooltipUnderMouse ();
	void hideTooltip ();
	void drawTooltip (CDrawContext& context);
	// Where the focused text field lies in content coordinates; none when no field has the focus.
	std::optional<CRect> rectOfFocusedField () const;
	bool isInSubtree (const CView* view, const CView* root) const;
	void resizeTo (const CRect& pixelRect, bool invalidate = true);
	void drawBeyondViewSize (CDrawContext& context, const CRect& updateRect);
	void collectTabStops (const CViewContainer& container, std::vector<CView*>& chain) const;
	bool showsFocusRing () const;
	CRect focusRingRect () const; // content coordinates
	void invalidFocusRing ();
	void drawFocusRing (CDrawContext& context);

	IEditorInterface* editor;
	IPlatformRunLoop* runLoop = nullptr;
	std::unique_ptr<IPlatformWindow> platformWindow;
	double zoom = 1.;
	CRect contentSize;
	CView* focusView = nullptr;
	CView* focusReturn = nullptr;
	CColor focusRingColor {90, 160, 255, 255};
	IKeyboardHook* keyboardHook = nullptr;
	SharedPointer<CView> modalView;
	Tooltip tooltip;
	std::vector<CRect> dirtyRegion;
};

} // namespace Zorvani::UI
