#include "ui/optionmenu.h"

#include "ui/frame.h"

#include <algorithm>
#include <cmath>

namespace Zorvani::UI {
namespace {

constexpr CCoord kRowPadding = 6.;
constexpr CCoord kMinimumPopupWidth = 60.;
constexpr CColor kPopupFallbackBack {42, 45, 51, 255};

// The pop-up list: one row per entry, shown on the frame's modal layer. A click on an entry
// chooses it; a click outside or Escape closes the list without a choice.
class OptionMenuPopup : public CView
{
public:
	OptionMenuPopup (const CRect& size, COptionMenu* owner, CCoord height)
	: CView (size), menu (owner), rowHeight (height), hovered (owner->getCurrentIndex (true))
	{}

	void draw (CDrawContext* context) override
	{
		auto back = menu->getBackColor ();
		back.alpha = 255; // a transparent menu still needs an opaque list
		if (menu->getBackColor ().alpha == 0)
			back = kPopupFallbackBack;
		context->setDrawMode (kAliasing);
		context->setFillColor (back);
		context->setFrameColor (menu->getFrameColor ().alpha ? menu->getFrameColor () : menu->getFontColor ());
		context->setLineWidth (1.);
		context->drawRect (viewSize, kDrawFilledAndStroked);
		context->setFont (menu->getFont ());
		for (int32_t i = 0; i < menu->getNbEntries (); ++i)
			drawRow (*context, i);
		setDirty (false);
	}

	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override
	{
		SharedPointer<CView> keepAlive (this);
		int32_t row = rowAt (where);
		auto frame = getFrame ();
		if (frame)
			frame->closeModalView ();
		if (row >= 0 && buttons.isLeftButton ())
			menu->selectEntry (row);
		return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
	}

	CMouseEventResult onMouseMoved (CPoint& where, const CButtonState&) override
	{
		setHovered (rowAt (where));
		return kMouseEventHandled;
	}

	CMouseEventResult onMouseUp (CPoint&, const CButtonState&) override { return kMouseEventHandled; }

	int32_t onKeyDown (VstKeyCode& keyCode) override
	{
		SharedPointer<CView> keepAlive (this);
		switch (keyCode.virt)
		{
			case kVirtualKeyUp: setHovered (nextSelectable (hovered, -1)); return 1;
			case kVirtualKeyDown: setHovered (nextSelectable (hovered, 1)); return 1;
			case kVirtualKeyEscape: getFrame ()->closeModalView (); return 1;
			case kVirtualKeyReturn:
			case kVirtualKeyEnter:
			{
				int32_t row = hovered;
				getFrame ()->closeModalView ();
				if (row >= 0)
					menu->selectEntry (row);
				return 1;
			}
			default: return -1;
		}
	}

private:
	CRect rowRect (int32_t row) const
	{
		CCoord top = viewSize.top + 1. + row * rowHeight;
		return {viewSize.left + 1., top, viewSize.right - 1., top + rowHeight};
	}

	int32_t rowAt (const CPoint& where) const
	{
		if (!viewSize.pointInside (where))
			return -1;
		auto row = static_cast<int32_t> (std::floor ((where.y - viewSize.top - 1.) / rowHeight));
		auto item = menu->getEntry (row);
		return item && !item->isSeparator () ? row : -1;
	}

	int32_t nextSelectable (int32_t from, int32_t step) const
	{
		for (int32_t row = from + step; row >= 0 && row < menu->getNbEntries (); row += step)
			if (!menu->getEntry (row)->isSeparator ())
				return row;
		return from;
	}

	void setHovered (int32_t row)
	{
		if (row == hovered)
			return;
		hovered = row;
		invalid ();
	}

	void drawRow (CDrawContext& context, int32_t row)
	{
		auto item = menu->getEntry (row);
		auto rect = rowRect (row);
		auto fontColor = menu->getFontColor ();
		if (item->isSeparator ())
		{
			context.setFrameColor (fontColor);
			context.drawLine (CPoint (rect.left + 4., rect.getCenter ().y),
			                  CPoint (rect.right - 4., rect.getCenter ().y));
			return;
		}
		if (row == hovered)
		{
			// The hovered row is inverted: text colour as face, list colour as text.
			context.setFillColor (fontColor);
			context.drawRect (rect, kDrawFilled);
		}
		auto back = menu->getBackColor ().alpha ? menu->getBackColor () : kPopupFallbackBack;
		back.alpha = 255;
		context.setFontColor (row == hovered ? back : fontColor);
		CRect textRect (rect);
		textRect.inset (kRowPadding, 0.);
		context.setDrawMode (kAntiAliasing);
		context.drawString (item->getTitle (), textRect, kLeftText);
		context.setDrawMode (kAliasing);
	}

	SharedPointer<COptionMenu> menu;
	CCoord rowHeight;
	int32_t hovered;
};

} // namespace

COptionMenu::COptionMenu (const CRect& size, IControlListener* listener, int32_t tag, int32_t style)
: CParamDisplay (size, style)
{
	setTabStop (true);
	setListener (listener);
	setTag (tag);
	setMax (0.f);
}

CMenuItem* COptionMenu::addEntry (const UTF8Text& title, int32_t index)
{
	auto item = makeOwned<CMenuItem> (title.str (), title.str () == "-");
	if (index < 0 || index >= getNbEntries ())
		items.push_back (item);
	else
		items.insert (items.begin () + index, item);
	updateRange ();
	return item.get ();
}

CMenuItem* COptionMenu::addSeparator () { return addEntry ("-"); }

CMenuItem* COptionMenu::getEntry (int32_t index) const
{
	if (index < 0 || index >= getNbEntries ())
		return nullptr;
	return items[static_cast<size_t> (index)].get ();
}

void COptionMenu::removeAllEntry ()
{
	items.clear ();
	updateRange ();
}

void COptionMenu::updateRange ()
{
	setMin (0.f);
	setMax (static_cast<float> (std::max (getNbEntries () - 1, 0)));
	invalid ();
}

bool COptionMenu::setCurrent (int32_t index, bool countSeparator)
{
	int32_t position = index;
	if (!countSeparator)
	{
		// Find the position of the index-th entry that is not a separator.
		position = -1;
		for (int32_t i = 0, seen = 0; i < getNbEntries (); ++i)
		{
			if (items[static_cast<size_t> (i)]->isSeparator ())
				continue;
			if (seen++ == index)
			{
				position = i;
				break;
			}
		}
	}
	auto item = getEntry (position);
	if (!item || item->isSeparator ())
		return false;
	setValue (static_cast<float> (position));
	hasCurrent = true;
	invalid ();
	return true;
}

void COptionMenu::clearCurrent ()
{
	hasCurrent = false;
	invalid ();
}

int32_t COptionMenu::getCurrentIndex (bool countSeparator) const
{
	if (!hasCurrent)
		return -1;
	auto position = static_cast<int32_t> (std::lround (getValue ()));
	if (countSeparator || position >= getNbEntries ())
		return position;
	int32_t separatorsBefore = 0;
	for (int32_t i = 0; i < position; ++i)
		if (items[static_cast<size_t> (i)]->isSeparator ())
			++separatorsBefore;
	return position - separatorsBefore;
}

CMenuItem* COptionMenu::getCurrent () const { return getEntry (getCurrentIndex (true)); }

std::string COptionMenu::getDisplayString () const
{
	auto item = getCurrent ();
	return item ? item->getTitle () : std::string ();
}

CMouseEventResult COptionMenu::onMouseDown (CPoint&, const CButtonState& buttons)
{
	if (!buttons.isLeftButton ())
		return kMouseEventNotHandled;
	popup ();
	return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool COptionMenu::popup ()
{
	auto frame = getFrame ();
	if (!frame)
		return false;
	// A list with nothing in it still answers: the listener hears of the click with the value
	// unchanged, so that its owner can say why there is nothing to choose.
	if (items.empty ())
	{
		valueChanged ();
		return false;
	}
	if (popupNativeMenu (*frame))
		return true;
	// Place the list right under the menu, in frame content coordinates; above it when there is
	// no room below, and always inside the frame.
	CPoint topLeft (viewSize.left, viewSize.top);
	localToFrame (topLeft);
	topLeft = frame->parentToContent (topLeft);
	auto content = frame->getContentSize ();
	CCoord rowHeight = std::ceil (getFont ()->getSize () * 1.25 + kRowPadding);
	CCoord height = rowHeight * getNbEntries () + 2.;
	CCoord width = std::max (viewSize.getWidth (), kMinimumPopupWidth);
	CRect rect (topLeft.x, topLeft.y + viewSize.getHeight (), topLeft.x + width,
	            topLeft.y + viewSize.getHeight () + height);
	if (rect.bottom > content.bottom)
		rect.offset (0., std::max (0., topLeft.y - height) - rect.top);
	if (rect.right > content.right)
		rect.offset (std::max (0., content.right - width) - rect.left, 0.);
	frame->showModalView (owned (new OptionMenuPopup (rect, this, rowHeight)));
	return true;
}

// Where the window system has menus of its own (Windows), users expect those. The call returns
// once the menu is gone; the menu keeps itself alive meanwhile, since the choice may close the
// editor.
bool COptionMenu::popupNativeMenu (CFrame& frame)
{
	auto window = frame.getPlatformWindow ();
	if (!window)
		return false;
	std::vector<PopupMenuEntry> entries;
	for (const auto& item : items)
		entries.push_back ({item->getTitle (), item->isSeparator ()});
	CPoint topLeft (viewSize.left, viewSize.top);
	CPoint bottomRight (viewSize.right, viewSize.bottom);
	localToFrame (topLeft);
	localToFrame (bottomRight);
	SharedPointer<COptionMenu> keepAlive (this);
	auto chosen = window->showPopupMenu (entries, CRect (topLeft.x, topLeft.y, bottomRight.x, bottomRight.y),
	                                     getCurrentIndex (true));
	if (!chosen)
		return false;
	if (*chosen >= 0)
		selectEntry (*chosen);
	return true;
}

void COptionMenu::selectEntry (int32_t index)
{
	auto item = getEntry (index);
	if (!item || item->isSeparator ())
		return;
	beginEdit ();
	setValue (static_cast<float> (index));
	hasCurrent = true;
	invalid ();
	valueChanged ();
	endEdit ();
}

// The nearest entry that is no separator, going from index in direction; index itself when there
// is none.
int32_t COptionMenu::entryNextTo (int32_t index, int32_t direction) const
{
	for (int32_t i = index + direction; i >= 0 && i < getNbEntries (); i += direction)
		if (!getEntry (i)->isSeparator ())
			return i;
	return index;
}

int32_t COptionMenu::onKeyDown (VstKeyCode& keyCode)
{
	if (keyCode.modifier & (kModifierControl | kModifierAlternate))
		return -1;
	const int32_t current = getCurrentIndex (true);
	int32_t chosen = current;
	switch (keyCode.virt)
	{
		case kVirtualKeyUp:
		case kVirtualKeyLeft: chosen = entryNextTo (current, -1); break;
		case kVirtualKeyDown:
		case kVirtualKeyRight: chosen = entryNextTo (current, 1); break;
		case kVirtualKeyHome: chosen = entryNextTo (-1, 1); break;
		case kVirtualKeyEnd: chosen = entryNextTo (getNbEntries (), -1); break;
		case kVirtualKeySpace:
		case kVirtualKeyReturn:
		case kVirtualKeyEnter: popup (); return 1;
		default: return -1;
	}
	if (chosen >= 0 && chosen < getNbEntries () && chosen != current)
		selectEntry (chosen);
	return 1;
}

} // namespace Zorvani::UI
