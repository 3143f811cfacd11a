#include "hosting/x11toplevel.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace Zorvani {
namespace Host {

bool X11TopLevel::create (Display* display, int width, int height, const std::string& title, long eventMask)
{
	const int screen = DefaultScreen (display);
	window = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0, static_cast<unsigned> (width),
	                              static_cast<unsigned> (height), 0, BlackPixel (display, screen),
	                              BlackPixel (display, screen));
	if (!window)
		return false;
	setX11WindowName (display, window, title);
	Atom protocols[] = {XInternAtom (display, "WM_DELETE_WINDOW", False)};
	deleteAtom = protocols[0];
	XSetWMProtocols (display, window, protocols, 1);
	XSelectInput (display, window, eventMask);
	return true;
}

bool X11TopLevel::isCloseRequest (const XEvent& event) const
{
	return event.type == ClientMessage && event.xclient.window == window &&
	       static_cast<unsigned long> (event.xclient.data.l[0]) == deleteAtom;
}

void setX11WindowName (Display* display, unsigned long window, const std::string& name)
{
	XStoreName (display, window, name.c_str ());
	XChangeProperty (display, window, XInternAtom (display, "_NET_WM_NAME", False),
	                 XInternAtom (display, "UTF8_STRING", False), 8, PropModeReplace,
	                 reinterpret_cast<const unsigned char*> (name.data ()), static_cast<int> (name.size ()));
}

void setX11WindowClass (Display* display, unsigned long window, const std::string& name, const std::string& className)
{
	XClassHint* hint = XAllocClassHint ();
	if (!hint)
		return;
	std::string resourceName = name, resourceClass = className; // Xlib wants them writable
	hint->res_name = resourceName.data ();
	hint->res_class = resourceClass.data ();
	XSetClassHint (display, window, hint);
	XFree (hint);
}

void setX11FixedSize (Display* display, unsigned long window, int width, int height)
{
	XSizeHints* hints = XAllocSizeHints ();
	if (!hints)
		return;
	hints->flags = PMinSize | PMaxSize;
	hints->min_width = hints->max_width = width;
	hints->min_height = hints->max_height = height;
	XSetWMNormalHints (display, window, hints);
	XFree (hints);
}

} // namespace Host
} // namespace Zorvani
