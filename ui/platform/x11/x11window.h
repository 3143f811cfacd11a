// The frame's window on Linux: an X11 child window of the host's window, driven entirely by the
// host's run loop. The frame is drawn with cairo into a back buffer in memory, and the redrawn
// rectangles are copied to the window with XPutImage (cairo-xlib only for unusual visuals).
#pragma once

#include "ui/platformwindow.h"
#include "ui/runloop.h"

#include <X11/Xlib.h>
#include <cairo.h>
#include <optional>
#include <vector>

namespace Zorvani::UI {

class X11Window : public IPlatformWindow
{
public:
	// Use create(), which answers null when the window cannot be made.
	static std::unique_ptr<X11Window> create (CFrame& frame, ::Window parent, IPlatformRunLoop& runLoop);
	~X11Window () override;

	void invalidRect (const CRect& rect) override;
	void setSize (int width, int height) override;
	void* getNativeHandle () const override;

	::Window getWindow () const { return window; }
	Display* getDisplay () const { return display; }
	// Reads and handles every event Xlib has, then redraws what is dirty.
	void processEvents ();
	// Invalidations made outside the window's own event handling are collected for this long and
	// drawn together (a frame at 60 Hz). Input is answered at once, in the same callback.
	static constexpr uint32_t kRedrawDelayMs = 16;
	// A new window, and a new size, are drawn at the run loop's next pass: the host and the user
	// wait for them, and their own events (the first expose, the resize's) may already sit in
	// Xlib's queue, where they wake no descriptor.
	static constexpr uint32_t kNextPassRedrawDelayMs = 1;

private:
	X11Window (CFrame& frame, IPlatformRunLoop& runLoop);
	bool openWindow (::Window parent);
	void setXEmbedInfo ();
	void createSurfaces (int width, int height);
	void destroySurfaces ();
	void adoptWindowSize (int newWidth, int newHeight);

	void handleEvent (XEvent& event);
	void handleButtonPress (const XButtonEvent& event);
	void handleButtonRelease (const XButtonEvent& event);
	void handleMotion (const XMotionEvent& event);
	void handleKeyPress (XKeyEvent& event);
	void takeKeyboardFocus ();
	void scheduleRedraw (uint32_t delayMs = kRedrawDelayMs);
	void cancelScheduledRedraw ();
	void redrawDirty ();
	void copyToWindow (const std::vector<CRect>& rects);
	bool visualTakesBackBufferPixels () const;
	void putImage (const CRect& rect);

	CFrame& frame;
	IPlatformRunLoop& runLoop;
	Display* display = nullptr;
	::Window window = 0;
	Visual* visual = nullptr;
	int depth = 0;
	GC gc = nullptr;
	int width = 0;
	int height = 0;
	cairo_device_t* cairoDevice = nullptr;    // cairo's state for this X connection
	cairo_surface_t* windowSurface = nullptr; // only when XPutImage cannot take the pixels
	cairo_surface_t* backBuffer = nullptr;
	bool backBufferValid = false;
	bool windowDestroyed = false; // by the host, together with its own window
	std::vector<CRect> exposed;
	IPlatformRunLoop::Handle fdHandle = IPlatformRunLoop::kInvalidHandle;
	IPlatformRunLoop::Handle redrawTimer = IPlatformRunLoop::kInvalidHandle; // armed while a redraw is due
	uint32_t redrawTimerDelayMs = 0;
	struct Click
	{
		Time time;
		CPoint where;
	};
	std::optional<Click> lastClick;
};

} // namespace Zorvani::UI
