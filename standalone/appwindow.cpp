#include "standalone/appwindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace Zorvani {

using namespace Steinberg;

AppWindow::~AppWindow ()
{
	close ();
	if (display)
		XCloseDisplay (display);
}

bool AppWindow::connect ()
{
	if (!display)
		display = XOpenDisplay (nullptr);
	if (display)
		runLoop.setHostDescriptor (ConnectionNumber (display), [this] { processEvents (); });
	return display != nullptr;
}

tresult PLUGIN_API AppWindow::queryInterface (const TUID iid, void** obj)
{
	if (HostOwned::queryInterface (iid, obj) == kResultOk)
		return kResultOk;
	if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
		return runLoop.queryInterface (iid, obj);
	*obj = nullptr;
	return kNoInterface;
}

void AppWindow::setFixedSize (int width, int height)
{
	// The editor decides its size (zoom and page); the window manager must not stretch it.
	XSizeHints* hints = XAllocSizeHints ();
	if (!hints)
		return;
	hints->flags = PMinSize | PMaxSize;
	hints->min_width = hints->max_width = width;
	hints->min_height = hints->max_height = height;
	XSetWMNormalHints (display, window, hints);
	XFree (hints);
}

void AppWindow::grabShortcuts ()
{
	// Passive grabs on the top-level window: the shortcuts reach the application whichever
	// of the editor's views has the keyboard. Caps Lock and Num Lock must not defeat them.
	const unsigned int locks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
	for (KeySym symbol : {XK_s, XK_o, XK_q})
	{
		const KeyCode code = XKeysymToKeycode (display, symbol);
		if (code == 0)
			continue;
		for (unsigned int lock : locks)
			XGrabKey (display, code, ControlMask | lock, window, True, GrabModeAsync, GrabModeAsync);
	}
}

bool AppWindow::open (IPlugView* plugView, const std::string& title)
{
	if (!display || !plugView || window)
		return false;
	if (plugView->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
		return false;
	ViewRect size {};
	plugView->getSize (&size);
	const int width = size.getWidth () > 0 ? size.getWidth () : 400;
	const int height = (size.getHeight () > 0 ? size.getHeight () : 300) + stripHeight;
	const int screen = DefaultScreen (display);
	window = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0, static_cast<unsigned> (width),
	                              static_cast<unsigned> (height), 0, BlackPixel (display, screen),
	                              BlackPixel (display, screen));
	setTitle (title);
	XClassHint* classHint = XAllocClassHint ();
	if (classHint)
	{
		std::string name = "zorvani", className = "Zorvani";
		classHint->res_name = name.data ();
		classHint->res_class = className.data ();
		XSetClassHint (display, window, classHint);
		XFree (classHint);
	}
	deleteAtom = XInternAtom (display, "WM_DELETE_WINDOW", False);
	Atom protocols[] = {static_cast<Atom> (deleteAtom)};
	XSetWMProtocols (display, window, protocols, 1);
	setFixedSize (width, height);
	XSelectInput (display, window, StructureNotifyMask | KeyPressMask);
	grabShortcuts ();
	XMapWindow (display, window);
	XSync (display, False);

	view = plugView;
	view->setFrame (this);
	if (view->attached (reinterpret_cast<void*> (window), kPlatformTypeX11EmbedWindowID) != kResultOk)
	{
		view->setFrame (nullptr);
		view = nullptr;
		XDestroyWindow (display, window);
		XSync (display, False);
		window = 0;
		return false;
	}
	return true;
}

void AppWindow::close ()
{
	if (view)
	{
		view->removed ();
		view->setFrame (nullptr);
		view = nullptr;
	}
	if (window && display)
	{
		XDestroyWindow (display, window);
		XSync (display, False);
	}
	window = 0;
}

void AppWindow::setTitle (const std::string& title)
{
	if (!display || !window || title == currentTitle)
		return;
	currentTitle = title;
	XStoreName (display, window, title.c_str ());
	XChangeProperty (display, window, XInternAtom (display, "_NET_WM_NAME", False),
	                 XInternAtom (display, "UTF8_STRING", False), 8, PropModeReplace,
	                 reinterpret_cast<const unsigned char*> (title.data ()), static_cast<int> (title.size ()));
	XFlush (display);
}

bool AppWindow::screenSize (int& width, int& height) const
{
	if (!display)
		return false;
	width = DisplayWidth (display, DefaultScreen (display));
	height = DisplayHeight (display, DefaultScreen (display));
	return true;
}

tresult PLUGIN_API AppWindow::resizeView (IPlugView* requester, ViewRect* newSize)
{
	if (!requester || !newSize || newSize->getWidth () <= 0 || newSize->getHeight () <= 0)
		return kInvalidArgument;
	if (display && window)
	{
		const int height = newSize->getHeight () + stripHeight;
		setFixedSize (newSize->getWidth (), height);
		XResizeWindow (display, window, static_cast<unsigned> (newSize->getWidth ()), static_cast<unsigned> (height));
		XSync (display, False);
	}
	const tresult result = requester->onSize (newSize);
	if (onEditorResized)
		onEditorResized (newSize->getWidth (), newSize->getHeight ());
	return result;
}

void AppWindow::processEvents ()
{
	while (display && XPending (display) > 0)
	{
		XEvent event {};
		XNextEvent (display, &event);
		if (event.type == ClientMessage && static_cast<unsigned long> (event.xclient.data.l[0]) == deleteAtom)
			wantsClose = true;
		else if (event.type == KeyPress && (event.xkey.state & ControlMask))
		{
			const KeySym symbol = XLookupKeysym (&event.xkey, 0);
			if (symbol == XK_s && onSaveShortcut)
				onSaveShortcut ();
			else if (symbol == XK_o && onOpenShortcut)
				onOpenShortcut ();
			else if (symbol == XK_q)
				wantsClose = true;
		}
	}
}

} // namespace Zorvani
