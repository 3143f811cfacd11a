#include "ui/textedit.h"

#include "ui/frame.h"

#include "foundation/utf.h"

namespace Zorvani::UI {
namespace {

bool isContinuationByte (char c) { return (static_cast<unsigned char> (c) & 0xC0) == 0x80; }

constexpr CCoord kCursorWidth = 1.;

} // namespace

CTextEdit::CTextEdit (const CRect& size, IControlListener* listener, int32_t tag, const UTF8Text& text, int32_t style)
: CTextLabel (size, text, style)
{
	setTabStop (true);
	setListener (listener);
	setTag (tag);
}

void CTextEdit::setStringToValueFunction (StringToValueFunction function)
{
	stringToValueFunction = std::move (function);
}

std::string CTextEdit::shownWhenIdle () const
{
	if (hasValueToStringFunction ())
		return valueToString (getValue ());
	return getText ();
}

std::string CTextEdit::getDisplayString () const { return inEditMode ? editText : shownWhenIdle (); }

CMouseEventResult CTextEdit::onMouseDown (CPoint&, const CButtonState& buttons)
{
	if (!buttons.isLeftButton ())
		return kMouseEventNotHandled;
	if (!inEditMode)
	{
		if (auto frame = getFrame ())
			frame->setFocusView (this);
		else
			takeFocus ();
	}
	return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CTextEdit::takeFocus () { startEditing (); }

void CTextEdit::looseFocus () { finishEditing (!cancelRequested); }

void CTextEdit::dropFocus () { finishEditing (false); }

void CTextEdit::startEditing ()
{
	if (inEditMode)
		return;
	beginEdit ();
	editText = shownWhenIdle ();
	cursor = editText.size ();
	cancelRequested = false;
	allSelected = false;
	inEditMode = true;
	invalid ();
}

void CTextEdit::finishEditing (bool shouldCommit)
{
	if (!inEditMode)
		return;
	inEditMode = false;
	allSelected = false;
	cancelRequested = false;
	if (shouldCommit)
		commit ();
	invalid ();
	endEdit ();
}

void CTextEdit::commit ()
{
	if (stringToValueFunction)
	{
		// Text that is no value leaves the value, and the listener is not told of a change
		// that did not happen.
		float value = getValue ();
		if (!stringToValueFunction (editText.c_str (), value, this))
			return;
		setValue (value);
	}
	else
	{
		setText (editText);
	}
	valueChanged ();
}

int32_t CTextEdit::onKeyDown (VstKeyCode& keyCode)
{
	if (!inEditMode)
		return -1;
	auto endEditing = [this] (bool shouldCommit) {
		cancelRequested = !shouldCommit;
		if (auto frame = getFrame (); frame && frame->getFocusView () == this)
			frame->returnFocus ();
		else
			finishEditing (shouldCommit);
	};
	if ((keyCode.modifier & kModifierControl) && (keyCode.character == U'a' || keyCode.character == U'A'))
	{
		selectAll ();
		return 1;
	}
	// A key that moves the cursor ends the selection; one that edits replaces it.
	const bool hadSelection = allSelected;
	allSelected = false;
	switch (keyCode.virt)
	{
		case kVirtualKeyReturn:
		case kVirtualKeyEnter: endEditing (true); return 1;
		case kVirtualKeyEscape: endEditing (false); return 1;
		case kVirtualKeyBack:
			if (!(hadSelection && removeSelection ()))
				deleteBeforeCursor ();
			return 1;
		case kVirtualKeyDelete:
			if (!(hadSelection && removeSelection ()))
				deleteAfterCursor ();
			return 1;
		case kVirtualKeyLeft: moveCursor (-1); return 1;
		case kVirtualKeyRight: moveCursor (1); return 1;
		case kVirtualKeyHome:
			cursor = 0;
			invalid ();
			return 1;
		case kVirtualKeyEnd:
			cursor = editText.size ();
			invalid ();
			return 1;
		case kVirtualKeySpace:
			if (hadSelection)
				removeSelection ();
			insertCharacter (U' ');
			return 1;
		default: break;
	}
	if (keyCode.character >= 0x20 && keyCode.character != 0x7F && !(keyCode.modifier & kModifierControl))
	{
		if (hadSelection)
			removeSelection ();
		insertCharacter (keyCode.character);
		return 1;
	}
	return -1;
}

void CTextEdit::selectAll ()
{
	if (!inEditMode)
		return;
	allSelected = !editText.empty ();
	cursor = editText.size ();
	invalid ();
}

bool CTextEdit::removeSelection ()
{
	editText.clear ();
	cursor = 0;
	invalid ();
	return true;
}

void CTextEdit::insertCharacter (char32_t character)
{
	std::string bytes;
	appendUtf8 (bytes, character);
	editText.insert (cursor, bytes);
	cursor += bytes.size ();
	invalid ();
}

void CTextEdit::deleteBeforeCursor ()
{
	if (cursor == 0)
		return;
	size_t start = cursor - 1;
	while (start > 0 && isContinuationByte (editText[start]))
		--start;
	editText.erase (start, cursor - start);
	cursor = start;
	invalid ();
}

void CTextEdit::deleteAfterCursor ()
{
	if (cursor >= editText.size ())
		return;
	size_t end = cursor + 1;
	while (end < editText.size () && isContinuationByte (editText[end]))
		++end;
	editText.erase (cursor, end - cursor);
	invalid ();
}

void CTextEdit::moveCursor (int direction)
{
	if (direction < 0 && cursor > 0)
	{
		--cursor;
		while (cursor > 0 && isContinuationByte (editText[cursor]))
			--cursor;
	}
	else if (direction > 0 && cursor < editText.size ())
	{
		++cursor;
		while (cursor < editText.size () && isContinuationByte (editText[cursor]))
			++cursor;
	}
	invalid ();
}

void CTextEdit::draw (CDrawContext* context)
{
	CTextLabel::draw (context);
	if (!inEditMode)
		return;
	// The cursor: a thin bar after the character before it, in the text colour.
	context->setFont (getFont ());
	auto rect = textRect ();
	CCoord fullWidth = context->getStringWidth (editText);
	CCoord x = rect.left;
	if (getHoriAlign () == kCenterText)
		x = rect.left + (rect.getWidth () - fullWidth) / 2.;
	else if (getHoriAlign () == kRightText)
		x = rect.right - fullWidth - kCursorWidth;
	x += context->getStringWidth (editText.substr (0, cursor));
	CCoord height = std::min (rect.getHeight (), context->getLineHeight ());
	CCoord top = rect.getCenter ().y - height / 2.;
	if (allSelected)
	{
		// The selection: the text's colour, faint, behind the cursor.
		CColor selection = getFontColor ();
		selection.alpha = 80;
		context->setFillColor (selection);
		context->drawRect (CRect (x - fullWidth, top, x, top + height), kDrawFilled);
	}
	context->setDrawMode (kAliasing);
	context->setFillColor (getFontColor ());
	context->drawRect (CRect (x, top, x + kCursorWidth, top + height), kDrawFilled);
}

} // namespace Zorvani::UI
