#include "standalone/portstrip.h"

#include "hosting/x11toplevel.h"
#include "vst3/hostrunloop.h"
#include "ui/frame.h"
#include "ui/gradient.h"
#include "ui/optionmenu.h"
#include "ui/paramdisplay.h"
#include "ui/textbutton.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace Zorvani {

using namespace Steinberg;

namespace {

const UI::CColor kBackground (28, 30, 34, 255);
const UI::CColor kPanel (42, 45, 51, 255);
const UI::CColor kBorder (70, 74, 82, 255);
const UI::CColor kText (222, 226, 232, 255);
const UI::CColor kDimText (150, 156, 166, 255);
const UI::CColor kHighlight (96, 170, 255, 255);
const UI::CColor kClear (0, 0, 0, 0);

constexpr int kRowHeight = 22;
constexpr const char* kNone = "None";

int indexOf (PortDirection direction) { return direction == PortDirection::kDeviceInputs ? 0 : 1; }

/** An option menu whose list opens elsewhere (the strip's pop-up window). */
class PortMenu : public UI::COptionMenu
{
public:
	PortMenu (const UI::CRect& size, std::function<void ()> onOpen) : COptionMenu (size), onOpen (std::move (onOpen)) {}
	UI::CMouseEventResult onMouseDown (UI::CPoint&, const UI::CButtonState& buttons) override
	{
		if (!buttons.isLeftButton ())
			return UI::kMouseEventNotHandled;
		if (onOpen)
			onOpen ();
		return UI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
	}

private:
	std::function<void ()> onOpen;
};

UI::CTextLabel* makeLabel (const UI::CRect& size, const std::string& text, const UI::CColor& color,
                           UI::CHoriTxtAlign align)
{
	auto* label = new UI::CTextLabel (size, text.c_str ());
	label->setBackColor (kClear);
	label->setFrameColor (kClear);
	label->setFontColor (color);
	label->setFont (UI::kNormalFontSmall);
	label->setHoriAlign (align);
	label->setMouseEnabled (false);
	return label;
}

/** A face of one colour for the pop-up's rows. */
UI::SharedPointer<UI::CGradient> flatFace (const UI::CColor& color)
{
	return UI::owned (UI::CGradient::create (0, 1, color, color));
}

} // namespace

//------------------------------------------------------------------------
/** The strip's own view tree: two labelled menus and the version on the first row, the status below. */
class PortStrip::StripView : public UI::IEditorInterface
{
public:
	explicit StripView (PortStrip& owner) : owner (owner) {}
	~StripView ()
	{
		if (frame)
		{
			frame->close ();
			frame->forget ();
		}
	}

	bool open (Window parent, UI::IPlatformRunLoop& platformRunLoop, int width)
	{
		frame = new UI::CFrame (UI::CRect (0, 0, width, kHeight), this);
		frame->setBackgroundColor (kBackground);
		labels[0] = makeLabel ({}, "MIDI Out", kDimText, UI::kLeftText);
		labels[1] = makeLabel ({}, "MIDI In", kDimText, UI::kLeftText);
		for (int i = 0; i < 2; ++i)
		{
			const auto direction = i == 0 ? PortDirection::kDeviceInputs : PortDirection::kControllerOutputs;
			menus[i] = new PortMenu ({}, [this, direction] { owner.openPopup (direction); });
			menus[i]->setFontColor (kText);
			menus[i]->setBackColor (kPanel);
			menus[i]->setFrameColor (kBorder);
			menus[i]->setFont (UI::kNormalFontSmall);
			menus[i]->setHoriAlign (UI::kLeftText);
			menus[i]->setTextInset ({6., 0.});
			menus[i]->addEntry (kNone);
			frame->addView (labels[i]);
			frame->addView (menus[i]);
		}
		version = makeLabel ({}, "", kDimText, UI::kRightText);
		status = makeLabel ({}, "", kText, UI::kLeftText);
		frame->addView (version);
		frame->addView (status);
		layout (width);
		return frame->open (reinterpret_cast<void*> (parent), UI::PlatformType::kX11EmbedWindowID, &platformRunLoop);
	}

	/** Menus share what the version leaves of the first row, MIDI Out the larger part. A narrow
	    window (the editor at a small zoom) gives the menus the whole row and the version goes
	    down to the status line's end. */
	void layout (int width)
	{
		frame->setSize (width, kHeight);
		const double row = 4, labelWidth = 58, gap = 10, versionWidth = 110;
		const bool narrow = width < 600;
		const double firstRowVersion = narrow ? 0 : versionWidth;
		const double menusWidth = std::max (120., width - 2 * labelWidth - 3 * gap - firstRowVersion - 8);
		const double outWidth = menusWidth * 0.55, inWidth = menusWidth - outWidth;
		double x = 8;
		labels[0]->setViewSize ({x, row, x + labelWidth, row + kRowHeight});
		x += labelWidth;
		menus[0]->setViewSize ({x, row, x + outWidth, row + kRowHeight});
		x += outWidth + gap;
		labels[1]->setViewSize ({x, row, x + labelWidth, row + kRowHeight});
		x += labelWidth;
		menus[1]->setViewSize ({x, row, x + inWidth, row + kRowHeight});
		const double versionTop = narrow ? row + kRowHeight + 2 : row;
		version->setViewSize ({width - versionWidth - 8., versionTop, width - 8., versionTop + kRowHeight});
		status->setViewSize ({8, row + kRowHeight + 2, width - 8. - (narrow ? versionWidth : 0), row + 2 * kRowHeight});
		frame->invalid ();
	}

	UI::CRect menuRect (int index) const { return menus[index]->getViewSize (); }
	UI::COptionMenu& menu (int index) { return *menus[index]; }
	UI::CTextLabel& statusLabel () { return *status; }
	UI::CTextLabel& versionLabel () { return *version; }

	void beginEdit (int32_t) override {}
	void endEdit (int32_t) override {}

private:
	PortStrip& owner;
	UI::CFrame* frame = nullptr;
	UI::CTextLabel* labels[2] {};
	PortMenu* menus[2] {};
	UI::CTextLabel* version = nullptr;
	UI::CTextLabel* status = nullptr;
};

//------------------------------------------------------------------------
/** A menu's list: a borderless window under the menu with one button per entry. */
class PortStrip::Popup : public UI::IControlListener, public UI::IEditorInterface
{
public:
	Popup (Display* display, PortDirection direction) : display (display), direction (direction) {}
	~Popup ()
	{
		if (frame)
		{
			frame->close ();
			frame->forget ();
		}
		if (window)
		{
			XDestroyWindow (display, window);
			XFlush (display);
		}
	}

	bool open (int x, int y, int width, const std::vector<std::string>& titles, int current,
	           UI::IPlatformRunLoop& platformRunLoop)
	{
		const int height = static_cast<int> (titles.size ()) * kRowHeight + 2;
		XSetWindowAttributes attributes {};
		attributes.override_redirect = True; // a menu: no frame, no placement by the window manager
		attributes.background_pixel = BlackPixel (display, DefaultScreen (display));
		window = XCreateWindow (display, DefaultRootWindow (display), x, y, static_cast<unsigned> (width),
		                        static_cast<unsigned> (height), 0, CopyFromParent, InputOutput, CopyFromParent,
		                        CWOverrideRedirect | CWBackPixel, &attributes);
		Host::setX11WindowName (display, window,
		                        direction == PortDirection::kDeviceInputs ? "Zorvani: MIDI Out ports"
		                                                                  : "Zorvani: MIDI In ports");
		XMapRaised (display, window);
		XSync (display, False);
		frame = new UI::CFrame (UI::CRect (0, 0, width, height), this);
		frame->setBackgroundColor (kBorder);
		for (size_t i = 0; i < titles.size (); ++i)
		{
			const double top = 1 + static_cast<double> (i) * kRowHeight;
			auto* entry = new UI::CTextButton (UI::CRect (1, top, width - 1., top + kRowHeight), this,
			                                   static_cast<int32_t> (i), titles[i].c_str ());
			entry->setTextAlignment (UI::kLeftText);
			entry->setRoundRadius (0);
			entry->setFrameWidth (0);
			entry->setFont (UI::kNormalFontSmall);
			entry->setGradient (flatFace (kPanel));
			entry->setGradientHighlighted (flatFace (kHighlight));
			entry->setTextColor (static_cast<int> (i) == current ? kHighlight : kText);
			entry->setTextColorHighlighted (kBackground);
			frame->addView (entry);
		}
		return frame->open (reinterpret_cast<void*> (window), UI::PlatformType::kX11EmbedWindowID, &platformRunLoop);
	}

	void valueChanged (UI::CControl* control) override
	{
		// A push button reports its press at the maximum on release over it.
		if (control->getValue () == control->getMax ())
			chosen = control->getTag ();
	}
	void beginEdit (int32_t) override {}
	void endEdit (int32_t) override {}

	PortDirection getDirection () const { return direction; }
	int getChosen () const { return chosen; }

private:
	Display* display;
	PortDirection direction;
	Window window = 0;
	UI::CFrame* frame = nullptr;
	int chosen = -1;
};

//------------------------------------------------------------------------
PortStrip::PortStrip (Host::RunLoop& runLoop) : runLoop (runLoop)
{
	for (Menu& menu : menus)
		menu.titles = {kNone};
}

PortStrip::~PortStrip () { close (); }

bool PortStrip::open (Display* newDisplay, unsigned long parent, int y, int width)
{
	display = newDisplay;
	const int screen = DefaultScreen (display);
	window = XCreateSimpleWindow (display, parent, 0, y, static_cast<unsigned> (width), kHeight, 0,
	                              BlackPixel (display, screen), BlackPixel (display, screen));
	XMapWindow (display, window);
	XSync (display, False);
	platformRunLoop = std::make_unique<HostRunLoop> (&runLoop);
	view = std::make_unique<StripView> (*this);
	if (!view->open (window, *platformRunLoop, width))
	{
		close ();
		return false;
	}
	nameWindow ();
	return true;
}

void PortStrip::close ()
{
	popup.reset ();
	view.reset ();
	platformRunLoop.reset ();
	if (window && display)
	{
		XDestroyWindow (display, window);
		XSync (display, False);
	}
	window = 0;
}

void PortStrip::place (int y, int width)
{
	if (!window)
		return;
	popup.reset ();
	XMoveResizeWindow (display, window, 0, y, static_cast<unsigned> (width), kHeight);
	view->layout (width);
	XSync (display, False);
}

void PortStrip::setPorts (PortDirection direction, const std::vector<MidiPortInfo>& ports, const std::string& chosen)
{
	Menu& menu = menus[indexOf (direction)];
	Menu fresh;
	fresh.titles = {kNone};
	int current = 0;
	for (const MidiPortInfo& port : ports)
	{
		fresh.portNames.push_back (port.name);
		fresh.titles.push_back (port.prettyName);
		if (port.name == chosen)
			current = static_cast<int> (fresh.titles.size ()) - 1;
	}
	if (!chosen.empty () && current == 0)
	{
		fresh.portNames.push_back (chosen);
		fresh.titles.push_back (chosen + " (absent)");
		current = static_cast<int> (fresh.titles.size ()) - 1;
	}
	const bool same = fresh.titles == menu.titles && fresh.portNames == menu.portNames;
	menu = std::move (fresh);
	if (!view || (same && view->menu (indexOf (direction)).getCurrentIndex (true) == current))
		return;
	UI::COptionMenu& control = view->menu (indexOf (direction));
	control.removeAllEntry ();
	for (const std::string& title : menu.titles)
		control.addEntry (title.c_str ());
	control.setCurrent (current);
	control.invalid ();
}

void PortStrip::setStatusText (const std::string& text)
{
	if (text == statusText)
		return;
	statusText = text;
	if (!view)
		return;
	view->statusLabel ().setText (text.c_str ());
	nameWindow ();
}

void PortStrip::setVersionText (const std::string& text)
{
	if (view)
		view->versionLabel ().setText (text.c_str ());
}

void PortStrip::nameWindow ()
{
	// The strip's window carries its status line as its name, so that tools that read
	// window names (accessibility bridges, xdotool) see what the user sees.
	if (!window)
		return;
	Host::setX11WindowName (display, window, statusText);
	XFlush (display);
}

bool PortStrip::isPopupOpen () const { return popup != nullptr; }

void PortStrip::openPopup (PortDirection direction)
{
	const bool sameMenu = popup && popup->getDirection () == direction;
	popup.reset ();
	if (sameMenu || !view)
		return; // a second click on the menu closes its list
	const Menu& menu = menus[indexOf (direction)];
	const UI::CRect anchor = view->menuRect (indexOf (direction));
	int x = 0, y = 0;
	Window child = 0;
	XTranslateCoordinates (display, window, DefaultRootWindow (display), static_cast<int> (anchor.left),
	                       static_cast<int> (anchor.bottom), &x, &y, &child);
	const int height = static_cast<int> (menu.titles.size ()) * kRowHeight + 2;
	const int screenHeight = DisplayHeight (display, DefaultScreen (display));
	if (y + height > screenHeight)
		y = std::max (0, y - static_cast<int> (anchor.getHeight ()) -
		                     height); // above the menu, when below is off the screen
	popup = std::make_unique<Popup> (display, direction);
	const int current = view->menu (indexOf (direction)).getCurrentIndex (true);
	// Wide enough for a device's name even where the menu is narrow.
	constexpr int kMinimumListWidth = 300;
	const int listWidth = std::max (static_cast<int> (anchor.getWidth ()), kMinimumListWidth);
	if (!popup->open (x, y, listWidth, menu.titles, current, *platformRunLoop))
	{
		popup.reset ();
		return;
	}
	popupRect = {x, y, x + listWidth, y + height};
	anchorRect = {x, y - static_cast<int> (anchor.getHeight ()), x + static_cast<int> (anchor.getWidth ()), y};
}

bool PortStrip::pressedOutside () const
{
	// The list's window takes no pointer grab (its rows live on the toolkit's own connection,
	// which a grab would starve), so the pointer is looked at while the list is open.
	Window root = 0, child = 0;
	int rootX = 0, rootY = 0, x = 0, y = 0;
	unsigned int mask = 0;
	if (!XQueryPointer (display, DefaultRootWindow (display), &root, &child, &rootX, &rootY, &x, &y, &mask))
		return false;
	const bool pressed = mask & (Button1Mask | Button2Mask | Button3Mask);
	return pressed && !popupRect.contains (rootX, rootY) && !anchorRect.contains (rootX, rootY);
}

void PortStrip::poll ()
{
	if (popup && popup->getChosen () < 0 && pressedOutside ())
		popup.reset ();
	if (!popup || popup->getChosen () < 0)
		return;
	const PortDirection direction = popup->getDirection ();
	const int chosen = popup->getChosen ();
	popup.reset ();
	choose (direction, chosen);
}

void PortStrip::choose (PortDirection direction, int index)
{
	Menu& menu = menus[indexOf (direction)];
	if (index < 0 || index >= static_cast<int> (menu.titles.size ()))
		return;
	view->menu (indexOf (direction)).setCurrent (index);
	view->menu (indexOf (direction)).invalid ();
	if (onChoose)
		onChoose (direction, index == 0 ? std::string () : menu.portNames[static_cast<size_t> (index) - 1]);
}

} // namespace Zorvani
