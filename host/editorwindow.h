// A top-level X11 window that shows a plug-in's editor view the way a Linux DAW
// does: the view is attached to the window as its X11 parent, gets a plug frame
// that answers IRunLoop, and asks for its size through resizeView.
#pragma once

#include "host/runloop.h"

#include "pluginterfaces/gui/iplugview.h"

#include <string>
#include <vector>

struct _XDisplay;

namespace Zorvani {
namespace Host {

class EditorWindow : public Steinberg::IPlugFrame
{
public:
	/** Opens a connection to the display named by displayName (or $DISPLAY when empty). */
	explicit EditorWindow (const std::string& displayName = {});
	virtual ~EditorWindow ();

	EditorWindow (const EditorWindow&) = delete;
	EditorWindow& operator= (const EditorWindow&) = delete;

	bool hasDisplay () const { return display != nullptr; }

	/** Creates the window at the view's size, maps it and attaches the view. */
	bool open (Steinberg::IPlugView* view, const std::string& title);
	/** Detaches the view and destroys the window. */
	void close ();

	bool isOpen () const { return window != 0; }
	/** True once the user closed the window through the window manager. */
	bool closeRequested () const { return wantsClose; }

	RunLoop& getRunLoop () { return runLoop; }
	unsigned long getWindowId () const { return window; }
	Steinberg::IPlugView* getView () const { return view; }
	/** Every size the view asked for, in order. */
	const std::vector<Steinberg::ViewRect>& getResizeRequests () const { return resizeRequests; }
	/** Writes what the window shows now, the plug-in's view included, as a PNG file. */
	bool saveScreenshot (const std::string& path) const;
	/** The window's current size in pixels. */
	Steinberg::ViewRect getWindowSize () const;

	//---IPlugFrame---
	Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

	//---FUnknown: owned by the host, answers IRunLoop for the plug-in---
	Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
	Steinberg::uint32 PLUGIN_API addRef () override { return 1000; }
	Steinberg::uint32 PLUGIN_API release () override { return 1000; }

private:
	void handleHostEvents ();

	::_XDisplay* display = nullptr;
	unsigned long window = 0;
	unsigned long deleteAtom = 0;
	bool wantsClose = false;
	Steinberg::IPlugView* view = nullptr;
	RunLoop runLoop;
	std::vector<Steinberg::ViewRect> resizeRequests;
};

} // namespace Host
} // namespace Zorvani
