/*
 * A strip of the application window with a MIDI Out and a MIDI In menu, a version label and a
 * one-line status, drawn by a UI frame embedded in a window that IStripWindows makes. The menus
 * never open their own lists: a click calls openPopup, which places a separate borderless window
 * with one button per entry under the menu. poll closes that list on a press outside it and its
 * menu, or takes the entry it recorded, selects it in the menu and reports the port through
 * onChoose. Each menu's entry 0 is "None" with no port name, so entry i ≥ 1 names portNames[i -
 * 1].
 */
#include "standalone/portstrip.h"

#include "ui/frame.h"
#include "ui/gradient.h"
#include "ui/optionmenu.h"
#include "ui/paramdisplay.h"
#include "ui/textbutton.h"

#include <algorithm>
#include <cmath>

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

// Slot 0 is MIDI Out (the device inputs the application feeds); slot 1 is MIDI In.
int indexOf (PortDirection direction) { return direction == PortDirection::kDeviceInputs ? 0 : 1; }

/** An option menu whose list opens elsewhere (the strip's pop-up window). */
class PortMenu : public UI::COptionMenu
{
public:
	PortMenu (const UI::CRect& size, std::function<void ()> onOpen) : COptionMenu (size), onOpen (std::move (onOpen)) {}
	// A left press runs onOpen and asks for no move or up events, so the base menu's own list
	// never opens; other buttons are left unhandled.
	UI::CMouseEventResult onMouseDown (UI::CPoint&, const UI::CButtonState& buttons) override
	{
		if (!buttons.isLeftButton ())
			return UI::kMouseEventNotHandled;
		if (onOpen)
			onOpen ();
		return UI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
	}

	/** A menu, not a text field: an arrow at its right end says a list opens from it. */
	void draw (UI::CDrawContext* context) override
	{
		COptionMenu::draw (context);
		const UI::CRect& size = getViewSize ();
		// A chevron 8 pixels wide, centred 12 pixels left of the right edge, drawn after the base
		// so it lies over the menu's face.
		const double x = size.right - 12., y = size.top + size.getHeight () / 2.;
		context->setDrawMode (UI::kAntiAliasing);
		context->setFrameColor (kDimText);
		context->setLineWidth (1.5);
		context->drawLine ({x - 4., y - 2.}, {x, y + 2.});
		context->drawLine ({x, y + 2.}, {x + 4., y - 2.});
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
	// A gradient from 0 to 1 with the same colour at both ends fills the row evenly.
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

	/** width in the window's pixels; the views are laid out in layout pixels, drawn at scale. */
	bool open (void* parent, IStripWindows& windows, int width, double scale)
	{
		// The frame is sized in layout pixels and zoomed back up: a 1200-pixel window at scale 2
		// gives a frame 600 wide.
		frame = new UI::CFrame (UI::CRect (0, 0, width / scale, kHeight), this);
		frame->setZoom (scale);
		frame->setBackgroundColor (kBackground);
		labels[0] = makeLabel ({}, "MIDI Out", kDimText, UI::kLeftText);
		labels[1] = makeLabel ({}, "MIDI In", kDimText, UI::kLeftText);
		for (int i = 0; i < 2; ++i)
		{
			const auto direction = i == 0 ? PortDirection::kDeviceInputs : PortDirection::kControllerOutputs;
			// Each menu's callback carries its own direction, so either menu asks the owner for
			// its own list.
			menus[i] = new PortMenu ({}, [this, direction] { owner.openPopup (direction); });
			menus[i]->setFontColor (kText);
			menus[i]->setBackColor (kPanel);
			menus[i]->setFrameColor (kBorder);
			menus[i]->setFont (UI::kNormalFontSmall);
			menus[i]->setHoriAlign (UI::kLeftText);
			menus[i]->setTextInset ({6., 0.});
			// "None" alone, matching the titles PortStrip starts with, until setPorts fills the
			// menu.
			menus[i]->addEntry (kNone);
			frame->addView (labels[i]);
			frame->addView (menus[i]);
		}
		version = makeLabel ({}, "", kDimText, UI::kRightText);
		status = makeLabel ({}, "", kText, UI::kLeftText);
		// The window cannot be widened: a message longer than the line ends in "…", and the
		// pointer over it shows the whole of it.
		status->setShortenToFit (true);
		frame->enableTooltips (true, 500);
		frame->addView (version);
		frame->addView (status);
		layout (width);
		// On failure the caller closes the strip, which destroys this view and its frame.
		return frame->open (parent, windows.platformType (), &windows.toolkitRunLoop ());
	}

	/** Menus share what the version leaves of the first row, MIDI Out the larger part. A narrow
	    window (the editor at a small zoom) gives the menus the whole row and the version goes
	    down to the status line's end. */
	void layout (int pixelWidth)
	{
		// Example: 800 layout pixels wide is not narrow, so menusWidth = 800 - 116 - 30 - 110 - 8
		// = 536, giving MIDI Out 294.8 and MIDI In 241.2; at 500 the version leaves the row and
		// menusWidth = 346.
		frame->setSize (pixelWidth, kHeight * frame->getZoom ());
		// The width is read back from the frame and divided by the zoom, so everything below is in
		// layout pixels.
		const double width = frame->getViewSize ().getWidth () / frame->getZoom ();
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
		// When narrow, the status line stops versionWidth short of the right edge, leaving room
		// for the version label moved down beside it.
		status->setViewSize ({8, row + kRowHeight + 2, width - 8. - (narrow ? versionWidth : 0), row + 2 * kRowHeight});
		frame->invalid ();
	}

	void setScale (double scale) { frame->setZoom (scale); }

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
	Popup (IStripWindows& windows, PortDirection direction) : windows (windows), direction (direction) {}
	// The frame is closed before the window it is embedded in is destroyed.
	~Popup ()
	{
		if (frame)
		{
			frame->close ();
			frame->forget ();
		}
		if (window)
			windows.destroyList (window);
	}

	/** At place (window pixels), rows drawn at scale. */
	bool open (const ScreenRect& place, double scale, const std::vector<std::string>& titles, int current)
	{
		window = windows.createList (place, direction == PortDirection::kDeviceInputs ? "Zorvani: MIDI Out ports"
		                                                                              : "Zorvani: MIDI In ports");
		if (!window)
			return false;
		const double width = (place.right - place.left) / scale;
		frame = new UI::CFrame (UI::CRect (0, 0, width, (place.bottom - place.top) / scale), this);
		frame->setZoom (scale);
		frame->setBackgroundColor (kBorder);
		for (size_t i = 0; i < titles.size (); ++i)
		{
			// Rows start one pixel down: openPopup's height of titles * 22 + 2 leaves one pixel
			// above the first row and one below the last.
			const double top = 1 + static_cast<double> (i) * kRowHeight;
			auto* entry = new UI::CTextButton (UI::CRect (1, top, width - 1., top + kRowHeight), this,
			                                   static_cast<int32_t> (i), titles[i].c_str ());
			entry->setTextAlignment (UI::kLeftText);
			entry->setTextMargin (6.); // the names line up with the menu's text above
			entry->setRoundRadius (0);
			entry->setFrameWidth (0);
			entry->setFont (UI::kNormalFontSmall);
			entry->setGradient (flatFace (kPanel));
			entry->setGradientHighlighted (flatFace (kHighlight));
			// The entry the menu shows now is marked by highlighted text.
			entry->setTextColor (static_cast<int> (i) == current ? kHighlight : kText);
			entry->setTextColorHighlighted (kBackground);
			frame->addView (entry);
		}
		return frame->open (window, windows.platformType (), &windows.toolkitRunLoop ());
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
	IStripWindows& windows;
	PortDirection direction;
	void* window = nullptr;
	UI::CFrame* frame = nullptr;
	// -1 means no entry has been pressed yet; poll acts only on a value of 0 or more.
	int chosen = -1;
};

//------------------------------------------------------------------------
PortStrip::PortStrip (std::unique_ptr<IStripWindows> windows) : windows (std::move (windows))
{
	// Only "None" and no port names, so entry indices already match portNames shifted by one.
	for (Menu& menu : menus)
		menu.titles = {kNone};
}

PortStrip::~PortStrip () { close (); }

// Rounds to the nearest pixel: 22 layout pixels at scale 1.5 give 33.
int PortStrip::pixels (double layout) const { return static_cast<int> (std::lround (layout * scale)); }

bool PortStrip::open (int y, int width, double windowScale)
{
	// A scale that is zero or negative falls back to 1.
	scale = windowScale > 0. ? windowScale : 1.;
	void* window = windows->createStrip (y, width, pixels (kHeight));
	if (!window)
		return false;
	// Set before the view opens, so that close, on failure, still destroys the strip window.
	opened = true;
	view = std::make_unique<StripView> (*this);
	if (!view->open (window, *windows, width, scale))
	{
		close ();
		return false;
	}
	windows->nameStrip (statusText);
	return true;
}

// The list and the view go first, so their frames close before the strip window they depend on is
// destroyed.
void PortStrip::close ()
{
	popup.reset ();
	view.reset ();
	if (opened)
		windows->destroyStrip ();
	opened = false;
}

void PortStrip::place (int y, int width, double windowScale)
{
	if (!opened)
		return;
	// An open list is positioned against the old layout, so it is closed rather than left
	// misplaced.
	popup.reset ();
	if (windowScale > 0. && windowScale != scale)
	{
		scale = windowScale;
		view->setScale (scale);
	}
	windows->placeStrip (y, width, pixels (kHeight));
	view->layout (width);
}

// Ports are matched to chosen by their full name. Example: ports A and B with chosen C give None,
// A, B, "C (absent)" and select entry 3; an empty chosen selects None.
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
	// Every entry found among ports is 1 or higher, so current still 0 means chosen was not found.
	if (!chosen.empty () && current == 0)
	{
		fresh.portNames.push_back (chosen);
		fresh.titles.push_back (chosen + " (absent)");
		current = static_cast<int> (fresh.titles.size ()) - 1;
	}
	// The stored entries are always replaced; the control is rebuilt only when the entries differ
	// or it shows another selection.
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
	// Unchanged text returns early, skipping the label update and nameStrip.
	if (text == statusText)
		return;
	statusText = text;
	if (!view)
		return;
	view->statusLabel ().setText (text.c_str ());
	windows->nameStrip (statusText);
}

void PortStrip::setVersionText (const std::string& text)
{
	// The version is not stored, so it shows only when a view exists at the call.
	if (view)
		view->versionLabel ().setText (text.c_str ());
}

bool PortStrip::isPopupOpen () const { return popup != nullptr; }

void PortStrip::openPopup (PortDirection direction)
{
	// A click on the open menu only closes its list; a click on the other menu closes the open
	// list and opens its own.
	const bool sameMenu = popup && popup->getDirection () == direction;
	popup.reset ();
	if (sameMenu || !view)
		return; // a second click on the menu closes its list
	const Menu& menu = menus[indexOf (direction)];
	const UI::CRect anchor = view->menuRect (indexOf (direction));
	// The menu's rectangle in window pixels, which is what placeList expects.
	const UI::CRect anchorPixels (anchor.left * scale, anchor.top * scale, anchor.right * scale, anchor.bottom * scale);
	// Wide enough for a device's name even where the menu is narrow.
	constexpr double kMinimumListWidth = 300;
	const double listWidth = std::max (anchor.getWidth (), kMinimumListWidth);
	const double height = static_cast<double> (menu.titles.size ()) * kRowHeight + 2;
	const ScreenRect place = windows->placeList (anchorPixels, pixels (listWidth), pixels (height));
	popup = std::make_unique<Popup> (*windows, direction);
	const int current = view->menu (indexOf (direction)).getCurrentIndex (true);
	if (!popup->open (place, scale, menu.titles, current))
	{
		popup.reset ();
		return;
	}
	// popupRect and anchorRect are what poll hands to pressedOutside: the anchor is rebuilt from
	// the list's position as the menu's size placed just above its top.
	popupRect = place;
	// The menu itself, just above the list.
	const int anchorHeight = static_cast<int> (anchorPixels.getHeight ());
	anchorRect = {place.left, place.top - anchorHeight, place.left + static_cast<int> (anchorPixels.getWidth ()),
	              place.top};
}

void PortStrip::poll ()
{
	// A recorded choice takes precedence over a press outside, so an entry pressed just before the
	// click still counts.
	if (popup && popup->getChosen () < 0 && windows->pressedOutside (popupRect, anchorRect))
		popup.reset ();
	if (!popup || popup->getChosen () < 0)
		return;
	const PortDirection direction = popup->getDirection ();
	const int chosen = popup->getChosen ();
	// The list is destroyed before onChoose runs, so the callback never meets it still open.
	popup.reset ();
	choose (direction, chosen);
}

// Called only for an entry of an open list, which openPopup opens only with a view. Out-of-range
// indices are ignored; index 0 reports an empty name, index i reports portNames[i - 1].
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
