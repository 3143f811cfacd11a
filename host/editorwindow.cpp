#include "host/editorwindow.h"

#include <cairo.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace Zorvani {
namespace Host {

using namespace Steinberg;

EditorWindow::EditorWindow (const std::string& displayName)
{
	display = XOpenDisplay (displayName.empty () ? nullptr : displayName.c_str ());
	if (display)
		runLoop.setHostDescriptor (ConnectionNumber (display), [this] { handleHostEvents (); });
}

EditorWindow::~EditorWindow ()
{
	close ();
	if (display)
		XCloseDisplay (display);
}

tresult PLUGIN_API EditorWindow::queryInterface (const TUID iid, void** obj)
{
	if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
	{
		*obj = static_cast<IPlugFrame*> (this);
		return kResultOk;
	}
	if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
		return runLoop.queryInterface (iid, obj);
	*obj = nullptr;
	return kNoInterface;
}

bool EditorWindow::open (IPlugView* plugView, const std::string& title)
{
	if (!display || !plugView || window)
		return false;
	if (plugView->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
		return false;
	ViewRect size {};
	plugView->getSize (&size);
	int width = size.getWidth () > 0 ? size.getWidth () : 400;
	int height = size.getHeight () > 0 ? size.getHeight () : 300;
	int screen = DefaultScreen (display);
	window = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0, static_cast<unsigned> (width),
	                              static_cast<unsigned> (height), 0, BlackPixel (display, screen),
	                              BlackPixel (display, screen));
	XStoreName (display, window, title.c_str ());
	deleteAtom = XInternAtom (display, "WM_DELETE_WINDOW", False);
	Atom protocols[] = {static_cast<Atom> (deleteAtom)};
	XSetWMProtocols (display, window, protocols, 1);
	XSelectInput (display, window, StructureNotifyMask);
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

void EditorWindow::close ()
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

tresult PLUGIN_API EditorWindow::resizeView (IPlugView* requester, ViewRect* newSize)
{
	if (!requester || !newSize)
		return kInvalidArgument;
	resizeRequests.push_back (*newSize);
	if (display && window)
	{
		XResizeWindow (display, window, static_cast<unsigned> (newSize->getWidth ()),
		               static_cast<unsigned> (newSize->getHeight ()));
		XSync (display, False);
	}
	return requester->onSize (newSize);
}

ViewRect EditorWindow::getWindowSize () const
{
	if (!display || !window)
		return {};
	XWindowAttributes attributes {};
	XGetWindowAttributes (display, window, &attributes);
	return ViewRect (0, 0, attributes.width, attributes.height);
}

bool EditorWindow::saveScreenshot (const std::string& path) const
{
	ViewRect size = getWindowSize ();
	if (size.getWidth () <= 0 || size.getHeight () <= 0)
		return false;
	XImage* image = XGetImage (display, window, 0, 0, static_cast<unsigned> (size.getWidth ()),
	                           static_cast<unsigned> (size.getHeight ()), AllPlanes, ZPixmap);
	if (!image)
		return false;
	cairo_surface_t* surface = cairo_image_surface_create (CAIRO_FORMAT_RGB24, size.getWidth (), size.getHeight ());
	auto* pixels = reinterpret_cast<uint32_t*> (cairo_image_surface_get_data (surface));
	int stride = cairo_image_surface_get_stride (surface) / 4;
	cairo_surface_flush (surface);
	for (int y = 0; y < size.getHeight (); ++y)
		for (int x = 0; x < size.getWidth (); ++x)
			pixels[y * stride + x] = static_cast<uint32_t> (XGetPixel (image, x, y)) & 0xFFFFFF;
	cairo_surface_mark_dirty (surface);
	XDestroyImage (image);
	bool written = cairo_surface_write_to_png (surface, path.c_str ()) == CAIRO_STATUS_SUCCESS;
	cairo_surface_destroy (surface);
	return written;
}

void EditorWindow::handleHostEvents ()
{
	while (display && XPending (display) > 0)
	{
		XEvent event {};
		XNextEvent (display, &event);
		if (event.type == ClientMessage && static_cast<unsigned long> (event.xclient.data.l[0]) == deleteAtom)
			wantsClose = true;
	}
}

} // namespace Host
} // namespace Zorvani
