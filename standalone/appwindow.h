// The application's top-level X11 window: titled "Zorvani", as large as the
// editor asks (it grows and shrinks with the editor's page and zoom, through
// IPlugFrame::resizeView) plus a strip of the application's own below the
// editor, closed through the window manager or Ctrl+Q, and with the keyboard
// shortcuts Ctrl+S and Ctrl+O for presets.
#pragma once

#include "hosting/hostowned.h"
#include "hosting/runloop.h"
#include "hosting/x11toplevel.h"

#include "pluginterfaces/gui/iplugview.h"

#include <functional>
#include <string>

struct _XDisplay;

namespace Zorvani {

class AppWindow : public Host::HostOwned<Steinberg::IPlugFrame>
{
public:
	AppWindow () = default;
	virtual ~AppWindow ();
	AppWindow (const AppWindow&) = delete;
	AppWindow& operator= (const AppWindow&) = delete;

	/** Connects to $DISPLAY; false when there is no display. */
	bool connect ();
	/** Height the window has below the editor, for the application's strip; before open. */
	void setStripHeight (int height) { stripHeight = height; }
	/** Creates the window at the view's size (and the strip's), maps it and attaches the view. */
	bool open (Steinberg::IPlugView* view, const std::string& title);
	/** Names the window, in UTF-8 for the desktop and Latin-1 for old tools. */
	void setTitle (const std::string& title);
	/** The size of the screen the window opens on; false without a display. */
	bool screenSize (int& width, int& height) const;
	::_XDisplay* getDisplay () const { return display; }
	/** Detaches the view and destroys the window. */
	void close ();

	bool isOpen () const { return window != 0; }
	bool closeRequested () const { return wantsClose; }
	unsigned long getWindowId () const { return window; }
	Host::RunLoop& getRunLoop () { return runLoop; }

	/** Handles what the X server sent; the run loop calls it too, when the connection is readable. */
	void processEvents ();

	std::function<void ()> onSaveShortcut;
	std::function<void ()> onOpenShortcut;
	/** The editor took a new size (in pixels); the strip follows it. */
	std::function<void (int width, int height)> onEditorResized;

	//---IPlugFrame---
	Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

	//---FUnknown: owned by the application; answers IRunLoop for the editor---
	Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;

private:
	void setFixedSize (int width, int height);
	void grabShortcuts ();

	::_XDisplay* display = nullptr;
	unsigned long window = 0;
	Host::X11TopLevel topLevel;
	bool wantsClose = false;
	int stripHeight = 0;
	std::string currentTitle;
	Steinberg::IPlugView* view = nullptr;
	Host::RunLoop runLoop;
};

} // namespace Zorvani
