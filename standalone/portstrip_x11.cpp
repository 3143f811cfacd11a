// The strip's windows on X11: a child window of the application's window, and
// the lists as override-redirect windows of the root, on the window's display.
#include "standalone/appwindow.h"
#include "standalone/portstrip.h"

#include "hosting/x11toplevel.h"
#include "ui/pollrunloop.h"

#include <X11/Xlib.h>

#include <algorithm>

namespace Zorvani {

namespace {

class X11StripWindows : public IStripWindows
{
public:
	// The toolkit's frames run on a PollRunLoop made from the application's loop's poll loop.
	explicit X11StripWindows (AppWindow& appWindow)
	: display (static_cast<Display*> (appWindow.nativeDisplay ())),
	  parent (reinterpret_cast<Window> (appWindow.nativeHandle ())), runLoop (appWindow.getRunLoop ().pollLoop ())
	{}
	// destroyStrip does nothing when no strip was made.
	~X11StripWindows () override { destroyStrip (); }

	UI::PlatformType platformType () const override { return UI::PlatformType::kX11EmbedWindowID; }
	UI::IPlatformRunLoop& toolkitRunLoop () override { return runLoop; }

	void* createStrip (int y, int width, int height) override
	{
		if (!display || !parent)
			return nullptr;
		// The strip sits at x 0 in the parent, with no border and a black background.
		const int screen = DefaultScreen (display);
		strip =
		    XCreateSimpleWindow (display, parent, 0, y, static_cast<unsigned> (width), static_cast<unsigned> (height),
		                         0, BlackPixel (display, screen), BlackPixel (display, screen));
		XMapWindow (display, strip);
		// XSync makes the server create and map the window before its id reaches the toolkit,
		// which draws on a connection of its own.
		XSync (display, False);
		return reinterpret_cast<void*> (strip);
	}

	void placeStrip (int y, int width, int height) override
	{
		if (!strip)
			return;
		XMoveResizeWindow (display, strip, 0, y, static_cast<unsigned> (width), static_cast<unsigned> (height));
		XSync (display, False);
	}

	void destroyStrip () override
	{
		if (!strip)
			return;
		XDestroyWindow (display, strip);
		XSync (display, False);
		// Zeroed so that later calls, and a second destroy from the destructor, do nothing.
		strip = 0;
	}

	void nameStrip (const std::string& text) override
	{
		if (!strip)
			return;
		Host::setX11WindowName (display, strip, text);
		// Only flushed: nothing waits on the name.
		XFlush (display);
	}

	ScreenRect placeList (const UI::CRect& anchor, int width, int height) const override
	{
		int x = 0, y = 0;
		Window child = 0;
		// The anchor's bottom-left corner, from strip pixels to root pixels. For example, an
		// anchor bottom at 40 in a strip whose top is at root y 1000 gives y 1040.
		XTranslateCoordinates (display, strip, DefaultRootWindow (display), static_cast<int> (anchor.left),
		                       static_cast<int> (anchor.bottom), &x, &y, &child);
		const int screenHeight = DisplayHeight (display, DefaultScreen (display));
		// The bound is the whole screen's height, with no room kept for panels. Going on with the
		// example: a list 200 high on a screen 1080 high would end at 1240, so with a 24-high
		// anchor it moves to 1040 - 24 - 200 = 816 and ends at the anchor's top. The y stays at 0
		// or below.
		if (y + height > screenHeight)
			y = std::max (0, y - static_cast<int> (anchor.getHeight ()) - height);
		return {x, y, x + width, y + height};
	}

	void* createList (const ScreenRect& place, const std::string& name) override
	{
		XSetWindowAttributes attributes {};
		attributes.override_redirect = True; // a menu: no frame, no placement by the window manager
		attributes.background_pixel = BlackPixel (display, DefaultScreen (display));
		const Window list = XCreateWindow (display, DefaultRootWindow (display), place.left, place.top,
		                                   static_cast<unsigned> (place.right - place.left),
		                                   static_cast<unsigned> (place.bottom - place.top), 0, CopyFromParent,
		                                   InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
		Host::setX11WindowName (display, list, name);
		// Mapped on top of the other windows, then synced so the toolkit can use the id at once.
		XMapRaised (display, list);
		XSync (display, False);
		return reinterpret_cast<void*> (list);
	}

	void destroyList (void* list) override
	{
		XDestroyWindow (display, reinterpret_cast<Window> (list));
		XFlush (display);
	}

	bool pressedOutside (const ScreenRect& list, const ScreenRect& anchor) const override
	{
		// The list's window takes no pointer grab (its rows live on the toolkit's own connection,
		// which a grab would starve), so the pointer is looked at while the list is open.
		Window root = 0, child = 0;
		int rootX = 0, rootY = 0, x = 0, y = 0;
		unsigned int mask = 0;
		// XQueryPointer returns False when the pointer is on another screen, and that counts as no
		// press.
		if (!XQueryPointer (display, DefaultRootWindow (display), &root, &child, &rootX, &rootY, &x, &y, &mask))
			return false;
		// Buttons 1 to 3 count, tested in root coordinates, as placeList's rectangles are.
		const bool pressed = mask & (Button1Mask | Button2Mask | Button3Mask);
		return pressed && !list.contains (rootX, rootY) && !anchor.contains (rootX, rootY);
	}

private:
	Display* display;
	Window parent;
	Window strip = 0;
	UI::PollRunLoop runLoop;
};

} // namespace

std::unique_ptr<IStripWindows> createStripWindows (AppWindow& window)
{
	return std::make_unique<X11StripWindows> (window);
}

} // namespace Zorvani
