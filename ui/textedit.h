// A text label the user can edit: a click starts editing with a text cursor, Enter (or a click
// elsewhere) commits, Escape cancels. Ctrl+A selects the whole text, which what is typed next
// replaces (and Backspace or Delete removes).
#pragma once

#include "ui/paramdisplay.h"

namespace Zorvani::UI {

class CTextEdit : public CTextLabel
{
public:
	// Turns typed text into a value; false rejects the text and leaves the value alone.
	using StringToValueFunction = std::function<bool (const char* text, float& result, CTextEdit* textEdit)>;

	CTextEdit (const CRect& size, IControlListener* listener = nullptr, int32_t tag = -1,
	           const UTF8Text& text = nullptr, int32_t style = 0);

	void setStringToValueFunction (StringToValueFunction function);

	// Shown while not editing: the value through the value-to-string function when one is set,
	// otherwise the text.
	std::string getDisplayString () const override;

	bool isInEditMode () const { return inEditMode; }
	const std::string& getEditText () const { return editText; }
	size_t getCursorPosition () const { return cursor; }
	bool isAllSelected () const { return allSelected; }
	// While editing: selects the whole text, which what is typed next replaces.
	void selectAll ();

	bool wantsFocus () const override { return true; }
	void takeFocus () override;
	void looseFocus () override;
	void dropFocus () override;
	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override;
	int32_t onKeyDown (VstKeyCode& keyCode) override;
	void draw (CDrawContext* context) override;

private:
	std::string shownWhenIdle () const;
	void startEditing ();
	void finishEditing (bool commit);
	void commit ();
	void insertCharacter (char32_t character);
	void deleteBeforeCursor ();
	void deleteAfterCursor ();
	void moveCursor (int direction);
	bool removeSelection ();

	StringToValueFunction stringToValueFunction;
	bool inEditMode = false;
	bool cancelRequested = false;
	std::string editText;
	size_t cursor = 0; // byte offset into editText, always on a character boundary
	bool allSelected = false;
};

} // namespace Zorvani::UI
