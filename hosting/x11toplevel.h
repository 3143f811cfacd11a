// A top-level X11 window as the host's and the application's windows want it:
// on the default screen's root, named for the window manager in both name
// properties, offering WM_DELETE_WINDOW so that the close button asks instead
// of killing the connection. Xlib's types stay out of the header: its macros
// (None, Bool, Status) would clash with the code that includes it.
#pragma once

#include <string>

struct _XDisplay;
union _XEvent;

namespace Zorvani {
namespace Host {

struct X11TopLevel
{
	unsigned long window = 0;
	/** The atom a ClientMessage carries when the window manager asks the window to close. */
	unsigned long deleteAtom = 0;

	/** Creates the window, black, of width x height pixels, unmapped, selecting eventMask; false
	    when the server refused it. */
	bool create (_XDisplay* display, int width, int height, const std::string& title, long eventMask);
	/** True for the window manager's request to close this window. */
	bool isCloseRequest (const _XEvent& event) const;
};

/** Names a window in both the old (Latin-1) and the desktop's UTF-8 property. */
void setX11WindowName (_XDisplay* display, unsigned long window, const std::string& name);
/** The name and class the desktop groups the window's instances by. */
void setX11WindowClass (_XDisplay* display, unsigned long window, const std::string& name,
                        const std::string& className);
/** A size the window manager may not change. */
void setX11FixedSize (_XDisplay* display, unsigned long window, int width, int height);

} // namespace Host
} // namespace Zorvani
