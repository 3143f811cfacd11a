// The strip along the bottom of the application's window, outside the
// plug-in's editor: "MIDI Out" and "MIDI In" menus of the JACK ports there
// are, the status line and the version. Drawn with the view toolkit in a child
// window of its own. A menu's list opens in a pop-up window below it (the
// strip is too low to hold the list), one row per port.
#pragma once

#include "standalone/jackports.h"

#include "hosting/runloop.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct _XDisplay;

namespace Zorvani {

class PortStrip
{
public:
	static constexpr int kHeight = 52;

	/** runLoop must outlive the strip. */
	explicit PortStrip (Host::RunLoop& runLoop);
	~PortStrip ();
	PortStrip (const PortStrip&) = delete;
	PortStrip& operator= (const PortStrip&) = delete;

	/** Creates the strip in parent (a window of display) at y, as wide as width. */
	bool open (::_XDisplay* display, unsigned long parent, int y, int width);
	void close ();
	/** Follows the editor: the strip sits below it, as wide as it. */
	void place (int y, int width);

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
	void nameWindow ();

	Host::RunLoop& runLoop;
	::_XDisplay* display = nullptr;
	unsigned long window = 0;
	std::unique_ptr<StripView> view;
	std::unique_ptr<Popup> popup;
	std::string statusText;
	struct Menu
	{
		std::vector<std::string> portNames; ///< per entry after "None"
		std::vector<std::string> titles;    ///< per entry, "None" first
	};
	Menu menus[2];
	std::unique_ptr<class HostRunLoop> platformRunLoop;
	/** The open list and its menu on the screen: a press anywhere else closes the list. */
	struct ScreenRect
	{
		int left = 0, top = 0, right = 0, bottom = 0;
		bool contains (int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
	};
	ScreenRect popupRect, anchorRect;
	bool pressedOutside () const;
};

} // namespace Zorvani
