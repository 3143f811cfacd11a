// The strip along the bottom of the application's window, outside the
// plug-in's editor: "MIDI Out" and "MIDI In" menus of the MIDI ports there
// are, the status line and the version. Drawn with the view toolkit in a child
// window of its own. A menu's list opens in a pop-up window below it (the
// strip is too low to hold the list), one row per port. The drawing and the
// menus are the same on every platform; the windows they live in come from
// the window system's IStripWindows (portstrip_x11.cpp, portstrip_win32.cpp).
#pragma once

#include "standalone/midibackend.h"

#include "ui/geometry.h"
#include "ui/platformwindow.h"
#include "ui/runloop.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Zorvani {

class AppWindow;

/** A rectangle on the screen, in the window system's pixels. */
struct ScreenRect
{
	int left = 0, top = 0, right = 0, bottom = 0;
	bool contains (int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

/** The window system's side of the strip: its child window in the application's window, the
    pop-up windows of the lists, and the pointer. Sizes are in the window system's pixels. */
class IStripWindows
{
public:
	virtual ~IStripWindows () = default;

	virtual UI::PlatformType platformType () const = 0;
	/** The loop the toolkit's frames of the strip and its lists run on. */
	virtual UI::IPlatformRunLoop& toolkitRunLoop () = 0;

	/** The strip's child window at y, width x height; its native handle, or null. */
	virtual void* createStrip (int y, int width, int height) = 0;
	virtual void placeStrip (int y, int width, int height) = 0;
	virtual void destroyStrip () = 0;
	/** The strip's window carries its status line as its name, so that tools that read window
	    names (accessibility bridges, xdotool) see what the user sees. */
	virtual void nameStrip (const std::string& text) = 0;

	/** Where a list of height pixels opens for a menu at anchor (strip pixels): below it, or above
	    it where below is off the screen. */
	virtual ScreenRect placeList (const UI::CRect& anchor, int width, int height) const = 0;
	/** A borderless window on top of everything at place, named; its native handle, or null. */
	virtual void* createList (const ScreenRect& place, const std::string& name) = 0;
	virtual void destroyList (void* list) = 0;
	/** Whether a mouse button is down outside the rectangles, which closes an open list. */
	virtual bool pressedOutside (const ScreenRect& list, const ScreenRect& anchor) const = 0;
};

/** The strip's windows in window, on its window system. */
std::unique_ptr<IStripWindows> createStripWindows (AppWindow& window);

class PortStrip
{
public:
	static constexpr int kHeight = 52;

	explicit PortStrip (std::unique_ptr<IStripWindows> windows);
	~PortStrip ();
	PortStrip (const PortStrip&) = delete;
	PortStrip& operator= (const PortStrip&) = delete;

	/** Creates the strip at y, as wide as width (window pixels); scale is the window's pixels per
	    layout pixel, which the strip draws at. */
	bool open (int y, int width, double scale = 1.);
	void close ();
	/** Follows the editor: the strip sits below it, as wide as it, drawn at the window's scale
	    (which changes when the window moves to a screen of another density). */
	void place (int y, int width, double windowScale = 1.);

	/** The menu of direction lists ports, with the port named chosen current ("None" when empty).
	    A chosen port that is absent stays in the list, marked so. */
	void setPorts (PortDirection direction, const std::vector<MidiPortInfo>& ports, const std::string& chosen);
	void setStatusText (const std::string& text);
	void setVersionText (const std::string& text);
	const std::string& getStatusText () const { return statusText; }
	bool isPopupOpen () const;
	/** Called by the application's loop: a choice made in the pop-up is taken here, outside its callbacks. */
	void poll ();

	/** The user chose a port (empty: None) in the menu of direction. */
	std::function<void (PortDirection direction, const std::string& portName)> onChoose;

private:
	class StripView;
	class Popup;
	void openPopup (PortDirection direction);
	void choose (PortDirection direction, int index);
	int pixels (double layout) const;

	std::unique_ptr<IStripWindows> windows;
	bool opened = false;
	double scale = 1.;
	std::unique_ptr<StripView> view;
	std::unique_ptr<Popup> popup;
	std::string statusText;
	struct Menu
	{
		std::vector<std::string> portNames; ///< per entry after "None"
		std::vector<std::string> titles;    ///< per entry, "None" first
	};
	Menu menus[2];
	/** The open list and its menu on the screen: a press anywhere else closes the list. */
	ScreenRect popupRect, anchorRect;
};

} // namespace Zorvani
