// A top-level window that shows a plug-in's editor view the way a DAW does: the
// view is attached to the window as its parent (an X11 window on Linux, an HWND
// on Windows), gets a plug frame (that answers IRunLoop on Linux), and asks for
// its size through resizeView. The window system sits behind NativeWindow, one
// implementation per platform (editorwindow_x11.cpp, editorwindow_win32.cpp).
#pragma once

#include "hosting/hostowned.h"
#include "hosting/runloop.h"

#include "pluginterfaces/gui/iplugview.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Zorvani {
namespace Host {

/** The host's own top-level window on one window system. */
class NativeWindow
{
public:
	virtual ~NativeWindow () = default;

	/** The VST 3 platform type a view is attached with on this window system. */
	virtual Steinberg::FIDString platformType () const = 0;
	/** Creates and shows the window with a client area of width x height pixels. */
	virtual bool create (int width, int height, const std::string& title) = 0;
	virtual void destroy () = 0;
	/** What a view is attached to: the X11 window id or the HWND. */
	virtual void* parentHandle () const = 0;
	virtual void setClientSize (int width, int height) = 0;
	virtual Steinberg::ViewRect clientSize () const = 0;
	/** True once the user asked the window system to close the window. */
	virtual bool closeRequested () const = 0;
	/** Writes what the window shows now, the plug-in's view included, as a PNG file. */
	virtual bool saveScreenshot (const std::string& path) const = 0;
	/** Device pixels per layout pixel of the screen the window is on (its dpi / 96 on Windows);
	    1 where the window system has no such notion. */
	virtual double scaleFactor () const { return 1.; }
	/** Called with the new scale factor once the window, moved to a screen of another density,
	    has taken the size the window system suggests for it there. */
	virtual void setScaleChangedCallback (std::function<void (double)>) {}
};

/** The window system of this build: X11 on the display named displayName ($DISPLAY when empty), or
    Win32. Null when the window system cannot be reached. */
std::unique_ptr<NativeWindow> createNativeWindow (const std::string& displayName, RunLoop& runLoop);

class EditorWindow : public HostOwned<Steinberg::IPlugFrame>
{
public:
	/** Connects to the window system (on Linux the display named by displayName, or $DISPLAY when empty). */
	explicit EditorWindow (const std::string& displayName = {});
	virtual ~EditorWindow ();

	EditorWindow (const EditorWindow&) = delete;
	EditorWindow& operator= (const EditorWindow&) = delete;

	bool hasDisplay () const { return native != nullptr; }

	/** Creates the window at the view's size, shows it and attaches the view. */
	bool open (Steinberg::IPlugView* view, const std::string& title);
	/** Whether the view's content scale follows the window's scale factor, when the window opens
	    and whenever it changes, as Windows hosts tell a view through
	    IPlugViewContentScaleSupport (the default); off for a scale the user fixed. */
	void followWindowScale (bool follow) { followsWindowScale = follow; }
	/** Detaches the view and destroys the window. */
	void close ();

	bool isOpen () const { return windowOpen; }
	/** True once the user closed the window through the window manager. */
	bool closeRequested () const { return native && native->closeRequested (); }

	RunLoop& getRunLoop () { return runLoop; }
	/** The native window: an X11 window id, or an HWND, as a number. */
	uintptr_t getWindowId () const { return windowOpen ? reinterpret_cast<uintptr_t> (native->parentHandle ()) : 0; }
	Steinberg::IPlugView* getView () const { return view; }
	/** Every size the view asked for, in order. */
	const std::vector<Steinberg::ViewRect>& getResizeRequests () const { return resizeRequests; }
	/** True when the view's latest size request was width x height. */
	bool lastResizeRequestIs (int width, int height) const
	{
		return !resizeRequests.empty () && resizeRequests.back ().getWidth () == width &&
		       resizeRequests.back ().getHeight () == height;
	}
	/** Writes what the window shows now, the plug-in's view included, as a PNG file. */
	bool saveScreenshot (const std::string& path) const;
	/** The window's current size in pixels. */
	Steinberg::ViewRect getWindowSize () const;

	//---IPlugFrame---
	Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

	//---FUnknown: owned by the host (on Linux it answers IRunLoop for the plug-in)---
	Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;

private:
	RunLoop runLoop;
	std::unique_ptr<NativeWindow> native;
	bool windowOpen = false;
	Steinberg::IPlugView* view = nullptr;
	std::vector<Steinberg::ViewRect> resizeRequests;
	bool followsWindowScale = true;

	void applyContentScale (double scale);
};

} // namespace Host
} // namespace Zorvani
