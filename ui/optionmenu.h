// A control that shows one entry of a list and, when clicked, offers the whole list in the window
// system's own pop-up menu where it has one, else in a pop-up on the frame's modal layer. Its
// value is the index of the current entry.
#pragma once

#include "ui/paramdisplay.h"

#include <vector>

namespace Zorvani::UI {

class CMenuItem : public CBaseObject
{
public:
	explicit CMenuItem (const std::string& itemTitle, bool isSeparatorItem = false)
	: title (itemTitle), separator (isSeparatorItem)
	{}
	const std::string& getTitle () const { return title; }
	void setTitle (const std::string& newTitle) { title = newTitle; }
	bool isSeparator () const { return separator; }

private:
	std::string title;
	bool separator;
};

class COptionMenu : public CParamDisplay
{
public:
	COptionMenu (const CRect& size, IControlListener* listener = nullptr, int32_t tag = -1, int32_t style = 0);

	// Appends an entry, or inserts it before index when index is 0 or more.
	CMenuItem* addEntry (const UTF8Text& title, int32_t index = -1);
	CMenuItem* addSeparator ();
	int32_t getNbEntries () const { return static_cast<int32_t> (items.size ()); }
	CMenuItem* getEntry (int32_t index) const;
	void removeAllEntry ();

	// Indices count separators when countSeparator is true, and skip them otherwise.
	bool setCurrent (int32_t index, bool countSeparator = true);
	int32_t getCurrentIndex (bool countSeparator = false) const;
	CMenuItem* getCurrent () const;
	// Leaves no entry current (index -1, nothing marked in the pop-up) until one is set or chosen.
	void clearCurrent ();

	std::string getDisplayString () const override;
	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override;
	// Up and Down choose the entry before or after the current one, Home and End the first and
	// the last; Space and Enter open the pop-up.
	int32_t onKeyDown (VstKeyCode& keyCode) override;

	// Opens the pop-up list; returns false when the menu is not in a frame or has no entries (the
	// listener is then told of the click, the value unchanged).
	bool popup ();
	// What a choice in the pop-up does: makes index (counting separators) current and tells the
	// listener, as one edit.
	void selectEntry (int32_t index);

private:
	void updateRange ();
	int32_t entryNextTo (int32_t index, int32_t direction) const;
	bool popupNativeMenu (CFrame& frame);

	std::vector<SharedPointer<CMenuItem>> items;
	bool hasCurrent = true;
};

} // namespace Zorvani::UI
