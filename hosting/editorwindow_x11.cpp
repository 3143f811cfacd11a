// The host's window on X11, and its screenshots through cairo.
#include "hosting/editorwindow.h"
#include "hosting/x11toplevel.h"

#include <cairo.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace Zorvani {
namespace Host {

using namespace Steinberg;

namespace {

class X11HostWindow : public NativeWindow
{
public:
	X11HostWindow (Display* display, RunLoop& runLoop) : display (display), runLoop (runLoop)
	{
		runLoop.setHostDescriptor (ConnectionNumber (display), [this] { handleEvents (); });
	}
	~X11HostWindow () override
	{
		destroy ();
		runLoop.setHostDescriptor (-1, {});
		XCloseDisplay (display);
	}

	FIDString platformType () const override { return kPlatformTypeX11EmbedWindowID; }

	bool create (int width, int height, const std::string& title) override
	{
		if (!topLevel.create (display, width, height, title, StructureNotifyMask))
			return false;
		window = topLevel.window;
		XMapWindow (display, window);
		XSync (display, False);
		wantsClose = false;
		return window != 0;
	}

	void destroy () override
	{
		if (!window)
			return;
		XDestroyWindow (display, window);
		XSync (display, False);
		window = 0;
	}

	void* parentHandle () const override { return reinterpret_cast<void*> (window); }

	void setClientSize (int width, int height) override
	{
		XResizeWindow (display, window, static_cast<unsigned> (width), static_cast<unsigned> (height));
		XSync (display, False);
	}

	ViewRect clientSize () const override
	{
		XWindowAttributes attributes {};
		XGetWindowAttributes (display, window, &attributes);
		return ViewRect (0, 0, attributes.width, attributes.height);
	}

	bool closeRequested () const override { return wantsClose; }

	bool saveScreenshot (const std::string& path) const override
	{
		ViewRect size = clientSize ();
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

private:
	void handleEvents ()
	{
		while (XPending (display) > 0)
		{
			XEvent event {};
			XNextEvent (display, &event);
			if (topLevel.isCloseRequest (event))
				wantsClose = true;
		}
	}

	Display* display;
	RunLoop& runLoop;
	::Window window = 0;
	X11TopLevel topLevel;
	bool wantsClose = false;
};

} // namespace

std::unique_ptr<NativeWindow> createNativeWindow (const std::string& displayName, RunLoop& runLoop)
{
	Display* display = XOpenDisplay (displayName.empty () ? nullptr : displayName.c_str ());
	if (!display)
		return nullptr;
	return std::make_unique<X11HostWindow> (display, runLoop);
}

} // namespace Host
} // namespace Zorvani
