// The application's window on X11.
#include "standalone/appwindow.h"
#include "standalone/commands.h"

#include "hosting/x11toplevel.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>

namespace Zorvani {

using namespace Steinberg;

namespace {

// The X11 AppWindow. connect opens the display and ties it to the run loop, and open builds the
// top-level window and embeds the editor. processEvents turns close requests and grabbed Ctrl
// shortcuts into the base class's flag and callbacks.
class X11AppWindow : public AppWindow
{
public:
	X11AppWindow () = default;
	~X11AppWindow () override;
	X11AppWindow (const X11AppWindow&) = delete;
	X11AppWindow& operator= (const X11AppWindow&) = delete;

	bool connect () override;
	bool open (IPlugView* view, const std::string& title) override;
	/** Names the window, in UTF-8 for the desktop and Latin-1 for old tools. */
	void setTitle (const std::string& title) override;
	bool screenSize (int& width, int& height) const override;
	void close () override;
	bool isOpen () const override { return window != 0; }
	void* nativeHandle () const override { return reinterpret_cast<void*> (window); }
	void* nativeDisplay () const override { return display; }
	void processEvents () override;
	void setLastWords (std::function<void ()> words) override;

	//---IPlugFrame---
	tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override;
	//---FUnknown: owned by the application; answers IRunLoop for the editor---
	tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override;

private:
	void setFixedSize (int width, int height);
	void grabShortcuts ();

	Display* display = nullptr;
	// The X window id; 0 means no window is open, which isOpen reports.
	unsigned long window = 0;
	Host::X11TopLevel topLevel;
	// The last title sent, so setTitle skips an unchanged one.
	std::string currentTitle;
};

/** What must happen before the process ends without unwinding (the X server went away). */
std::function<void ()> lastWords;

// Runs the application's last words, reports, then exits with code 1 without unwinding.
int onDisplayLost (Display*)
{
	// Xlib ends the process once this returns; the state is saved first.
	if (lastWords)
		lastWords ();
	report ("the connection to the X server was lost");
	std::fflush (stderr);
	std::_Exit (1);
}

} // namespace

std::unique_ptr<AppWindow> createAppWindow () { return std::make_unique<X11AppWindow> (); }

// The window goes before the display closes, and the global last words are dropped so the handler
// no longer reaches into the application.
X11AppWindow::~X11AppWindow ()
{
	close ();
	lastWords = nullptr;
	if (display)
		XCloseDisplay (display);
}

// Both the words and the I/O error handler are process-wide, so the last window to set them wins.
void X11AppWindow::setLastWords (std::function<void ()> words)
{
	lastWords = std::move (words);
	XSetIOErrorHandler (&onDisplayLost);
}

// A second call keeps the open display; the display's socket is handed to the run loop, which
// calls processEvents when X events arrive.
bool X11AppWindow::connect ()
{
	if (!display)
		display = XOpenDisplay (nullptr);
	if (display)
		runLoop.setHostDescriptor (ConnectionNumber (display), [this] { processEvents (); });
	return display != nullptr;
}

// The frame's own interfaces come first, then IRunLoop from the window's run loop; anything else
// gets a null pointer and kNoInterface.
tresult PLUGIN_API X11AppWindow::queryInterface (const TUID iid, void** obj)
{
	if (HostOwned::queryInterface (iid, obj) == kResultOk)
		return kResultOk;
	if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
		return runLoop.queryInterface (iid, obj);
	*obj = nullptr;
	return kNoInterface;
}

void X11AppWindow::setFixedSize (int width, int height)
{
	// The editor decides its size (zoom and page); the window manager must not stretch it.
	Host::setX11FixedSize (display, window, width, height);
}

void X11AppWindow::grabShortcuts ()
{
	// Passive grabs on the top-level window: the shortcuts reach the application whichever
	// of the editor's views has the keyboard. Caps Lock and Num Lock must not defeat them.
	const unsigned int locks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
	// A key with no keycode on this keyboard is skipped; each other key is grabbed once per lock
	// combination.
	for (KeySym symbol : {XK_s, XK_o, XK_q})
	{
		const KeyCode code = XKeysymToKeycode (display, symbol);
		if (code == 0)
			continue;
		for (unsigned int lock : locks)
			XGrabKey (display, code, ControlMask | lock, window, True, GrabModeAsync, GrabModeAsync);
	}
}

bool X11AppWindow::open (IPlugView* plugView, const std::string& title)
{
	if (!display || !plugView || window)
		return false;
	if (plugView->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
		return false;
	ViewRect size {};
	plugView->getSize (&size);
	// A view reporting no size gets 400 by 300; the strip is added below, so an 800 by 600 editor
	// with a 40-pixel strip gets an 800 by 640 window.
	const int width = size.getWidth () > 0 ? size.getWidth () : 400;
	const int height = (size.getHeight () > 0 ? size.getHeight () : 300) + stripHeight;
	if (!topLevel.create (display, width, height, title, StructureNotifyMask | KeyPressMask))
		return false;
	window = topLevel.window;
	currentTitle = title;
	Host::setX11WindowClass (display, window, "zorvani", "Zorvani");
	setFixedSize (width, height);
	grabShortcuts ();
	// Mapped and synced before attaching, so the window exists on the server when the editor
	// embeds into it.
	XMapWindow (display, window);
	XSync (display, False);

	adoptView (plugView);
	if (view->attached (reinterpret_cast<void*> (window), kPlatformTypeX11EmbedWindowID) != kResultOk)
	{
		// The view was never attached, so removed is skipped; window returns to 0 and isOpen stays
		// false.
		releaseView (false);
		XDestroyWindow (display, window);
		XSync (display, False);
		window = 0;
		return false;
	}
	return true;
}

void X11AppWindow::close ()
{
	// The view is removed before its window is destroyed; a second call finds neither and changes
	// nothing.
	releaseView (true);
	if (window && display)
	{
		XDestroyWindow (display, window);
		XSync (display, False);
	}
	window = 0;
}

void X11AppWindow::setTitle (const std::string& title)
{
	// Before open, nothing is sent and currentTitle is left unchanged.
	if (!display || !window || title == currentTitle)
		return;
	currentTitle = title;
	Host::setX11WindowName (display, window, title);
	XFlush (display);
}

bool X11AppWindow::screenSize (int& width, int& height) const
{
	if (!display)
		return false;
	width = DisplayWidth (display, DefaultScreen (display));
	height = DisplayHeight (display, DefaultScreen (display));
	return true;
}

tresult PLUGIN_API X11AppWindow::resizeView (IPlugView* requester, ViewRect* newSize)
{
	// The window takes the editor's size plus the strip; onSize and onEditorResized get the
	// editor's size alone, even when no window is open.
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

void X11AppWindow::processEvents ()
{
	while (display && XPending (display) > 0)
	{
		XEvent event {};
		XNextEvent (display, &event);
		if (topLevel.isCloseRequest (event))
			wantsClose = true;
		else if (event.type == KeyPress && (event.xkey.state & ControlMask))
		{
			// Index 0 gives the symbol without Shift applied; the letter is its offset from XK_a,
			// so XK_s gives 'a' + 18, which is 's'.
			const KeySym symbol = XLookupKeysym (&event.xkey, 0);
			if (symbol == XK_s || symbol == XK_o || symbol == XK_q)
				onShortcut (static_cast<char> ('a' + (symbol - XK_a)));
		}
	}
}

} // namespace Zorvani
