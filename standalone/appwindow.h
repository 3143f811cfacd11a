// The application's top-level window: titled "Zorvani", as large as the
// editor asks (it grows and shrinks with the editor's page and zoom, through
// IPlugFrame::resizeView) plus a strip of the application's own below the
// editor, closed through the window manager or Ctrl+Q, and with the keyboard
// shortcuts Ctrl+S and Ctrl+O for presets. One implementation per window
// system: X11 (appwindow.cpp) and Win32 (appwindow_win32.cpp); the application
// uses nothing else of it.
#pragma once

#include "hosting/hostowned.h"
#include "hosting/runloop.h"

#include "pluginterfaces/gui/iplugview.h"

#include <functional>
#include <memory>
#include <string>

namespace Zorvani {

class AppWindow : public Host::HostOwned<Steinberg::IPlugFrame>
{
public:
	virtual ~AppWindow () = default;

	/** Connects to the window system; false when there is none (no display). */
	virtual bool connect () = 0;
	/** Height the window has below the editor, for the application's strip (in layout pixels,
	    which the window scales to its screen's density); before open. */
	void setStripHeight (int height) { stripHeight = height; }
	/** Creates the window at the view's size (and the strip's), shows it and attaches the view. */
	virtual bool open (Steinberg::IPlugView* view, const std::string& title) = 0;
	virtual void setTitle (const std::string& title) = 0;
	/** The size of the screen the window opens on, in layout pixels; false without a display. */
	virtual bool screenSize (int& width, int& height) const = 0;
	/** Detaches the view and destroys the window. */
	virtual void close () = 0;

	virtual bool isOpen () const = 0;
	bool closeRequested () const { return wantsClose; }
	/** The request was seen: closeRequested tells of the next one. */
	void takeCloseRequest () { wantsClose = false; }
	/** The window as its window system names it (an X11 window id, an HWND), for the strip's window
	    and dialogs that belong to it; and the X11 display it lives on (null on Windows). */
	virtual void* nativeHandle () const = 0;
	virtual void* nativeDisplay () const { return nullptr; }
	/** Device pixels per layout pixel of the window's screen; 1 where the window system has none. */
	virtual double scaleFactor () const { return 1.; }
	Host::RunLoop& getRunLoop () { return runLoop; }

	/** Handles what the window system sent outside the run loop's own dispatch. */
	virtual void processEvents () = 0;
	/** Called, where the window system can vanish under the application (an X server), before the
	    process ends without unwinding. */
	virtual void setLastWords (std::function<void ()>) {}

	std::function<void ()> onSaveShortcut;
	std::function<void ()> onOpenShortcut;
	/** The editor took a new size (in pixels); the strip follows it. */
	std::function<void (int width, int height)> onEditorResized;

protected:
	/** The shortcuts of the application: Ctrl+S, Ctrl+O and Ctrl+Q by their letters. */
	void onShortcut (char letter)
	{
		if (letter == 's' && onSaveShortcut)
			onSaveShortcut ();
		else if (letter == 'o' && onOpenShortcut)
			onOpenShortcut ();
		else if (letter == 'q')
			wantsClose = true;
	}

	/** The view from open on, with this window as its frame. */
	void adoptView (Steinberg::IPlugView* plugView)
	{
		view = plugView;
		view->setFrame (this);
	}
	/** Lets the view go: removed first where it was attached. */
	void releaseView (bool wasAttached)
	{
		if (!view)
			return;
		if (wasAttached)
			view->removed ();
		view->setFrame (nullptr);
		view = nullptr;
	}

	Steinberg::IPlugView* view = nullptr;
	bool wantsClose = false;
	int stripHeight = 0;
	Host::RunLoop runLoop;
};

/** The window system of this build's window; not yet connected. */
std::unique_ptr<AppWindow> createAppWindow ();

} // namespace Zorvani
