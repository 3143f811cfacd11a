#include "ui/platform/x11/x11window.h"

#include "ui/cairo/cairodrawcontext.h"
#include "ui/frame.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>

#include <algorithm>
#include <cmath>

namespace Zorvani::UI {
namespace {

constexpr long kXEmbedVersion = 0;
constexpr long kXEmbedMapped = 1 << 0;
constexpr Time kDoubleClickTimeMs = 400;
constexpr double kDoubleClickDistance = 4.;

// Xlib hands protocol errors to one handler per process, and its default handler ends the
// process: in a plug-in, the host. While this window talks to the server (always from the run
// loop's thread) errors on its own connection are counted instead, for instance when the host
// destroyed its window, and ours with it, before closing the editor. Errors of other connections
// go on to the handler that was installed before.
class ErrorTrap
{
public:
	explicit ErrorTrap (Display* display)
	{
		if (depth++ == 0)
		{
			trapped = display;
			previous = XSetErrorHandler (handle);
		}
	}
	~ErrorTrap ()
	{
		if (--depth == 0)
		{
			XSetErrorHandler (previous);
			trapped = nullptr;
		}
	}
	ErrorTrap (const ErrorTrap&) = delete;
	ErrorTrap& operator= (const ErrorTrap&) = delete;

	static int errorCount;

private:
	static int handle (Display* display, XErrorEvent* event)
	{
		if (display == trapped)
		{
			++errorCount;
			return 0;
		}
		return previous ? previous (display, event) : 0;
	}
	static inline int depth = 0;
	static inline Display* trapped = nullptr;
	static inline XErrorHandler previous = nullptr;
};
int ErrorTrap::errorCount = 0;

int32_t buttonStateFromX (unsigned int state)
{
	int32_t buttons = 0;
	if (state & Button1Mask)
		buttons |= kLButton;
	if (state & Button2Mask)
		buttons |= kMButton;
	if (state & Button3Mask)
		buttons |= kRButton;
	if (state & ShiftMask)
		buttons |= kShift;
	if (state & ControlMask)
		buttons |= kControl;
	if (state & Mod1Mask)
		buttons |= kAlt;
	return buttons;
}

int32_t buttonFromX (unsigned int button)
{
	switch (button)
	{
		case Button1: return kLButton;
		case Button2: return kMButton;
		case Button3: return kRButton;
		default: return 0;
	}
}

int32_t keyModifiersFromX (unsigned int state)
{
	int32_t modifiers = 0;
	if (state & ShiftMask)
		modifiers |= kModifierShift;
	if (state & ControlMask)
		modifiers |= kModifierControl;
	if (state & Mod1Mask)
		modifiers |= kModifierAlternate;
	return modifiers;
}

VirtualKey virtualKeyFromKeySym (KeySym keySym)
{
	switch (keySym)
	{
		case XK_BackSpace: return kVirtualKeyBack;
		case XK_Tab:
		case XK_ISO_Left_Tab: return kVirtualKeyTab; // Shift+Tab
		case XK_Prior:
		case XK_KP_Prior: return kVirtualKeyPageUp;
		case XK_Next:
		case XK_KP_Next: return kVirtualKeyPageDown;
		case XK_Return: return kVirtualKeyReturn;
		case XK_KP_Enter: return kVirtualKeyEnter;
		case XK_Escape: return kVirtualKeyEscape;
		case XK_space: return kVirtualKeySpace;
		case XK_End:
		case XK_KP_End: return kVirtualKeyEnd;
		case XK_Home:
		case XK_KP_Home: return kVirtualKeyHome;
		case XK_Left:
		case XK_KP_Left: return kVirtualKeyLeft;
		case XK_Up:
		case XK_KP_Up: return kVirtualKeyUp;
		case XK_Right:
		case XK_KP_Right: return kVirtualKeyRight;
		case XK_Down:
		case XK_KP_Down: return kVirtualKeyDown;
		case XK_Delete:
		case XK_KP_Delete: return kVirtualKeyDelete;
		default: return kVirtualKeyNone;
	}
}

// Latin-1 key symbols equal their code points; other Unicode characters are offset by 0x1000000.
char32_t characterFromKeySym (KeySym keySym)
{
	if (keySym >= XK_KP_0 && keySym <= XK_KP_9)
		return static_cast<char32_t> (U'0' + (keySym - XK_KP_0));
	switch (keySym)
	{
		case XK_KP_Add: return U'+';
		case XK_KP_Subtract: return U'-';
		case XK_KP_Decimal: return U'.';
		default: break;
	}
	if (keySym >= 0x20 && keySym <= 0xFF)
		return static_cast<char32_t> (keySym);
	if (keySym >= 0x1000100 && keySym <= 0x110FFFF)
		return static_cast<char32_t> (keySym - 0x1000000);
	return 0;
}

bool contains (const CRect& outer, const CRect& inner)
{
	return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
	       outer.bottom >= inner.bottom;
}

} // namespace

std::unique_ptr<X11Window> X11Window::create (CFrame& frame, ::Window parent, IPlatformRunLoop& runLoop)
{
	std::unique_ptr<X11Window> window (new X11Window (frame, runLoop));
	if (!window->openWindow (parent))
		return nullptr;
	return window;
}

X11Window::X11Window (CFrame& owner, IPlatformRunLoop& loop) : frame (owner), runLoop (loop) {}

X11Window::~X11Window ()
{
	ErrorTrap trap (display);
	if (fdHandle != IPlatformRunLoop::kInvalidHandle)
		runLoop.unregisterFileDescriptor (fdHandle);
	cancelScheduledRedraw ();
	destroySurfaces ();
	if (gc)
		XFreeGC (display, gc);
	if (cairoDevice)
	{
		// Fonts cached by cairo keep resources of this connection; they are released here, before
		// the connection closes, or they would outlive it.
		cairo_device_finish (cairoDevice);
		cairo_device_destroy (cairoDevice);
	}
	if (display)
	{
		if (window && !windowDestroyed)
			XDestroyWindow (display, window);
		XCloseDisplay (display);
	}
}

bool X11Window::openWindow (::Window parent)
{
	// An own connection: events for this window arrive on its file descriptor only, and the
	// host's use of Xlib is never disturbed.
	display = XOpenDisplay (nullptr);
	if (!display || parent == 0)
		return false;
	auto size = frame.getViewSize ();
	width = std::max (1, static_cast<int> (size.getWidth ()));
	height = std::max (1, static_cast<int> (size.getHeight ()));

	ErrorTrap trap (display);
	XSync (display, False);
	int errorsBefore = ErrorTrap::errorCount;
	XSetWindowAttributes attributes {};
	attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
	                        LeaveWindowMask | StructureNotifyMask | FocusChangeMask;
	// No background: the server must not clear the window before each expose (no flicker).
	attributes.background_pixmap = None;
	window = XCreateWindow (display, parent, 0, 0, static_cast<unsigned> (width), static_cast<unsigned> (height), 0,
	                        CopyFromParent, InputOutput, CopyFromParent, CWEventMask | CWBackPixmap, &attributes);
	XWindowAttributes windowAttributes {};
	XSync (display, False);
	bool ok = ErrorTrap::errorCount == errorsBefore && window != 0 &&
	          XGetWindowAttributes (display, window, &windowAttributes) != 0;
	XSync (display, False);
	if (!ok || ErrorTrap::errorCount != errorsBefore)
	{
		window = 0;
		return false;
	}
	visual = windowAttributes.visual;
	depth = windowAttributes.depth;
	gc = XCreateGC (display, window, 0, nullptr);
	setXEmbedInfo ();
	createSurfaces (width, height);
	XMapWindow (display, window);
	XFlush (display);

	fdHandle = runLoop.registerFileDescriptor (ConnectionNumber (display), [this] { processEvents (); });
	// The first paint. Xlib may also hold events read during set-up, which will not wake the
	// descriptor; the redraw reads the queue first.
	scheduleRedraw (kNextPassRedrawDelayMs);
	return true;
}

void X11Window::setXEmbedInfo ()
{
	Atom xembedInfo = XInternAtom (display, "_XEMBED_INFO", False);
	long info[2] = {kXEmbedVersion, kXEmbedMapped};
	XChangeProperty (display, window, xembedInfo, xembedInfo, 32, PropModeReplace,
	                 reinterpret_cast<unsigned char*> (info), 2);
}

void X11Window::createSurfaces (int newWidth, int newHeight)
{
	destroySurfaces ();
	backBuffer = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, newWidth, newHeight);
	backBufferValid = false;
	if (visualTakesBackBufferPixels ())
		return;
	windowSurface = cairo_xlib_surface_create (display, window, visual, newWidth, newHeight);
	if (!cairoDevice)
		cairoDevice = cairo_device_reference (cairo_surface_get_device (windowSurface));
}

// True colour with 8 bits per channel in the usual places: the back buffer's words are the
// window's pixels, and XPutImage can take them as they are.
bool X11Window::visualTakesBackBufferPixels () const
{
	return (depth == 24 || depth == 32) && visual->c_class == TrueColor && visual->red_mask == 0xFF0000 &&
	       visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
}

void X11Window::destroySurfaces ()
{
	if (backBuffer)
		cairo_surface_destroy (backBuffer);
	if (windowSurface)
		cairo_surface_destroy (windowSurface);
	backBuffer = windowSurface = nullptr;
}

void X11Window::invalidRect (const CRect&)
{
	// The frame keeps the dirty region; the redraw draws it.
	scheduleRedraw ();
}

// A one-shot timer, so that no timer wakes the host's loop while nothing is to be drawn. A redraw
// due sooner replaces one due later.
void X11Window::scheduleRedraw (uint32_t delayMs)
{
	if (redrawTimer != IPlatformRunLoop::kInvalidHandle)
	{
		if (redrawTimerDelayMs <= delayMs)
			return;
		cancelScheduledRedraw ();
	}
	redrawTimer = runLoop.registerTimer (delayMs, [this] { processEvents (); });
	redrawTimerDelayMs = delayMs;
}

void X11Window::cancelScheduledRedraw ()
{
	if (redrawTimer == IPlatformRunLoop::kInvalidHandle)
		return;
	runLoop.unregisterTimer (redrawTimer);
	redrawTimer = IPlatformRunLoop::kInvalidHandle;
}

void X11Window::setSize (int newWidth, int newHeight)
{
	newWidth = std::max (1, newWidth);
	newHeight = std::max (1, newHeight);
	if (newWidth == width && newHeight == height)
		return;
	ErrorTrap trap (display);
	XResizeWindow (display, window, static_cast<unsigned> (newWidth), static_cast<unsigned> (newHeight));
	adoptWindowSize (newWidth, newHeight);
	XFlush (display);
}

// Also called when the host resizes the window itself: the buffers always match the window.
void X11Window::adoptWindowSize (int newWidth, int newHeight)
{
	if (newWidth == width && newHeight == height)
		return;
	width = newWidth;
	height = newHeight;
	createSurfaces (width, height);
	scheduleRedraw (kNextPassRedrawDelayMs);
}

void* X11Window::getNativeHandle () const { return reinterpret_cast<void*> (window); }

void X11Window::processEvents ()
{
	ErrorTrap trap (display);
	// Xlib reads ahead: once the descriptor fires, everything queued must be handled now, as the
	// descriptor will not fire again for events already read. Drawing waits for replies of the
	// server and reads the events that came meanwhile (a click during a redraw) into the queue
	// too, so the queue is emptied again after every redraw.
	do
	{
		while (display && XPending (display) > 0)
		{
			XEvent event;
			XNextEvent (display, &event);
			handleEvent (event);
		}
		redrawDirty ();
	} while (display && XEventsQueued (display, QueuedAlready) > 0);
}

void X11Window::handleEvent (XEvent& event)
{
	switch (event.type)
	{
		case Expose:
			exposed.emplace_back (event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
			                      event.xexpose.y + event.xexpose.height);
			break;
		case ButtonPress: handleButtonPress (event.xbutton); break;
		case ButtonRelease: handleButtonRelease (event.xbutton); break;
		case MotionNotify: handleMotion (event.xmotion); break;
		case KeyPress: handleKeyPress (event.xkey); break;
		case LeaveNotify: frame.onMouseExited (); break;
		case DestroyNotify:
			if (event.xdestroywindow.window == window)
				windowDestroyed = true;
			break;
		case ConfigureNotify: adoptWindowSize (event.xconfigure.width, event.xconfigure.height); break;
		default: break;
	}
}

void X11Window::handleButtonPress (const XButtonEvent& event)
{
	CPoint where (event.x, event.y);
	int32_t modifiers = buttonStateFromX (event.state) & ~(kLButton | kMButton | kRButton);
	if (event.button >= 4 && event.button <= 7)
	{
		// Wheel steps arrive as presses of buttons 4 (up), 5 (down), 6 (left) and 7 (right).
		auto axis = event.button <= 5 ? kMouseWheelAxisY : kMouseWheelAxisX;
		float distance = (event.button == 4 || event.button == 6) ? 1.f : -1.f;
		frame.onWheel (where, axis, distance, modifiers);
		return;
	}
	int32_t buttons = modifiers | buttonFromX (event.button);
	if (event.button == Button1)
	{
		// X has no double clicks: a second press soon after and near the first is one. A third
		// press starts counting anew.
		bool quick = lastClick.has_value () && event.time - lastClick->time < kDoubleClickTimeMs;
		bool near = lastClick.has_value () &&
		            std::hypot (where.x - lastClick->where.x, where.y - lastClick->where.y) < kDoubleClickDistance;
		if (quick && near)
		{
			buttons |= kDoubleClick;
			lastClick.reset ();
		}
		else
		{
			lastClick = Click {event.time, where};
		}
	}
	frame.onMouseDown (where, buttons);
	takeKeyboardFocus ();
}

void X11Window::handleButtonRelease (const XButtonEvent& event)
{
	if (event.button >= 4)
		return;
	CPoint where (event.x, event.y);
	int32_t buttons = (buttonStateFromX (event.state) & ~(kLButton | kMButton | kRButton)) | buttonFromX (event.button);
	frame.onMouseUp (where, buttons);
}

void X11Window::handleMotion (const XMotionEvent& event)
{
	CPoint where (event.x, event.y);
	frame.onMouseMoved (where, buttonStateFromX (event.state));
}

void X11Window::handleKeyPress (XKeyEvent& event)
{
	char buffer[16];
	KeySym keySym = NoSymbol;
	XLookupString (&event, buffer, sizeof (buffer), &keySym, nullptr);
	VstKeyCode key;
	key.virt = virtualKeyFromKeySym (keySym);
	key.character = key.virt == kVirtualKeyNone ? characterFromKeySym (keySym) : 0;
	key.modifier = keyModifiersFromX (event.state);
	if (key.virt != kVirtualKeyNone || key.character != 0)
		frame.onKeyDown (key);
}

// Embedded windows get keyboard focus only when they ask for it: a click asks, so that the keys
// go where the user works, as in any other program.
void X11Window::takeKeyboardFocus ()
{
	XWindowAttributes attributes {};
	if (XGetWindowAttributes (display, window, &attributes) && attributes.map_state == IsViewable)
		XSetInputFocus (display, window, RevertToParent, CurrentTime);
}

void X11Window::redrawDirty ()
{
	// Whatever was due is drawn now, whichever callback got here first.
	cancelScheduledRedraw ();
	if (!backBuffer || windowDestroyed)
		return;
	auto dirty = frame.takeDirtyRegion ();
	if (!backBufferValid)
	{
		dirty.assign (1, CRect (0., 0., width, height));
		backBufferValid = true;
	}
	if (!dirty.empty ())
	{
		auto cr = cairo_create (backBuffer);
		{
			CairoDrawContext context (cr);
			for (const auto& rect : dirty)
				frame.drawRect (context, rect);
		}
		cairo_destroy (cr);
	}
	// Exposed parts only need the back buffer copied again, unless they were drawn anyway: a
	// window that grows reports its new parts as exposed, and the whole window is drawn then.
	for (const auto& rect : exposed)
		if (std::none_of (dirty.begin (), dirty.end (),
		                  [&rect] (const CRect& drawn) { return contains (drawn, rect); }))
			dirty.push_back (rect);
	exposed.clear ();
	copyToWindow (dirty);
}

void X11Window::copyToWindow (const std::vector<CRect>& rects)
{
	if (rects.empty ())
		return;
	cairo_surface_flush (backBuffer);
	if (!windowSurface)
	{
		for (const auto& rect : rects)
			putImage (rect);
	}
	else
	{
		// cairo-xlib loses memory on every upload through a clip (cairo 1.16), so the fallback
		// copies the whole buffer.
		auto cr = cairo_create (windowSurface);
		cairo_set_operator (cr, CAIRO_OPERATOR_SOURCE);
		cairo_set_source_surface (cr, backBuffer, 0., 0.);
		cairo_paint (cr);
		cairo_destroy (cr);
		cairo_surface_flush (windowSurface);
	}
	XFlush (display);
}

void X11Window::putImage (const CRect& rect)
{
	CRect bounded (rect);
	bounded.bound (CRect (0., 0., width, height));
	int x = static_cast<int> (std::floor (bounded.left));
	int y = static_cast<int> (std::floor (bounded.top));
	int right = static_cast<int> (std::ceil (bounded.right));
	int bottom = static_cast<int> (std::ceil (bounded.bottom));
	if (right <= x || bottom <= y)
		return;
	auto data = reinterpret_cast<char*> (cairo_image_surface_get_data (backBuffer));
	auto image =
	    XCreateImage (display, visual, static_cast<unsigned> (depth), ZPixmap, 0, data, static_cast<unsigned> (width),
	                  static_cast<unsigned> (height), 32, cairo_image_surface_get_stride (backBuffer));
	if (!image)
		return;
	// The buffer holds native 32-bit words; Xlib converts if the server's byte order differs.
	uint32_t probe = 1;
	image->byte_order = *reinterpret_cast<uint8_t*> (&probe) == 1 ? LSBFirst : MSBFirst;
	XPutImage (display, window, gc, image, x, y, x, y, static_cast<unsigned> (right - x),
	           static_cast<unsigned> (bottom - y));
	image->data = nullptr; // the pixels belong to cairo
	XDestroyImage (image);
}

std::unique_ptr<IPlatformWindow> createPlatformWindow (CFrame& frame, void* parent, PlatformType type,
                                                       IPlatformRunLoop& runLoop)
{
	if (type != PlatformType::kX11EmbedWindowID)
		return nullptr;
	return X11Window::create (frame, static_cast<::Window> (reinterpret_cast<uintptr_t> (parent)), runLoop);
}

std::unique_ptr<IPlatformRunLoop> createPlatformRunLoop () { return nullptr; }

} // namespace Zorvani::UI
