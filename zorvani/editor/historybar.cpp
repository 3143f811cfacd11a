/*
 * Builds the history bar's buttons into a container and turns their clicks into the controller's
 * undo, redo, comparison, copy, randomize and lock operations. Every action takes the same path:
 * prepare calls beforeAction so that values a gesture left pending go first, the controller acts,
 * and tell refreshes the bar and passes a status text to onDone. refresh reads everything it shows
 * back from the controller, so the bar keeps no state beyond its non-owning view pointers. showOn
 * and the compare step skip buttons that were never built.
 */
#include "editor/historybar.h"

#include "editor/editorlook.h"

#include "ui/paramdisplay.h"

namespace Zorvani {

using UI::CRect;
using namespace EditorLook;

namespace {

// How a button that cannot act now looks: there, but faint.
constexpr float kUnavailableAlpha = 0.35f;

// Moves a toggle to its maximum or minimum only when its shown state differs, so a refresh that
// changes nothing redraws nothing.
void showOn (UI::CTextButton* button, bool on)
{
	// A null button is skipped. A value above 0.5 counts as on, the same test valueChanged uses
	// for the locks.
	if (!button || (button->getValue () > 0.5f) == on)
		return;
	button->setValue (on ? button->getMax () : button->getMin ());
	button->invalid ();
}

// Index 0 is A and any other index is B, so copyComparison (1, 0) reads "Copied configuration B
// over A".
const char* nameOfConfiguration (int32 index) { return index == 0 ? "A" : "B"; }

} // namespace

UI::CTextButton* HistoryBar::makeButton (const CRect& rect, int32 tag, const std::string& title,
                                         UI::CTextButton::Style style, const char* tooltip)
{
	// makeBarButton is given this bar as listener, so every click arrives in valueChanged.
	UI::CTextButton* button = makeBarButton (rect, this, tag, title, style);
	button->setTooltipText (tooltip);
	return button;
}

void HistoryBar::build (UI::CViewContainer& parent, const CRect& area)
{
	const UI::CCoord x = area.left, top = area.top, bottom = area.bottom;
	// Offsets are from area.left and each button fills the area's full height; place (52, 48)
	// spans x + 52 to x + 100, leaving 4 pixels after UNDO, which ends at x + 48.
	auto place = [&] (UI::CCoord left, UI::CCoord width) { return CRect (x + left, top, x + left + width, bottom); };
	using Style = UI::CTextButton;

	undoButton = makeButton (place (0, 48), kUndoTag, "UNDO", Style::kKickStyle, "Undo the last change");
	redoButton = makeButton (place (52, 48), kRedoTag, "REDO", Style::kKickStyle, "Redo what was undone");
	compareButton = makeButton (place (116, 36), kCompareTag, "A", Style::kKickStyle,
	                            "Compare: show the other of the two configurations");
	auto* copyAToB =
	    makeButton (place (156, 40), kCopyAToBTag, "A>B", Style::kKickStyle, "Copy configuration A over B");
	auto* copyBToA =
	    makeButton (place (200, 40), kCopyBToATag, "B>A", Style::kKickStyle, "Copy configuration B over A");
	randomizeButton = makeButton (place (264, 72), kRandomizeTag, "RANDOMIZE", Style::kKickStyle,
	                              "New values for the sound of every chip that is not locked");
	// The two copy buttons are kept only as locals because refresh never changes them.
	for (UI::CView* view : {static_cast<UI::CView*> (undoButton), static_cast<UI::CView*> (redoButton),
	                        static_cast<UI::CView*> (compareButton), static_cast<UI::CView*> (copyAToB),
	                        static_cast<UI::CView*> (copyBToA), static_cast<UI::CView*> (randomizeButton)})
		parent.addView (view);

	// The label takes no mouse input.
	auto* lockLabel = new UI::CTextLabel (place (340, 32), "LOCK");
	lockLabel->setMouseEnabled (false);
	lockLabel->setBackColor (kColorTransparent);
	lockLabel->setFrameColor (kColorTransparent);
	lockLabel->setFontColor (kColorDimText);
	lockLabel->setStyle (UI::kNoFrame);
	lockLabel->setFont (UI::kNormalFontVerySmall);
	parent.addView (lockLabel);
	// Lock chip runs from 376 + 26 * chip and is 22 wide: chip 0 covers 376 to 398 and chip 3
	// covers 454 to 476, so WIRING at 482 follows. Each tag is kChipLockTagBase + chip, which
	// valueChanged turns back into the chip.
	for (int32 chip = 0; chip < kNumChips; ++chip)
	{
		const std::string tooltip = "Lock chip " + std::to_string (chip + 1) + ": randomize leaves its sound";
		auto* lock = makeButton (place (376 + 26 * chip, 22), kChipLockTagBase + chip, std::to_string (chip + 1),
		                         Style::kOnOffStyle, tooltip.c_str ());
		// When on, a lock shows its chip's colour.
		lock->setGradientHighlighted (flatFace (kChipColors[chip]));
		chipLocks[static_cast<size_t> (chip)] = lock;
		parent.addView (lock);
	}
	wiringLock = makeButton (place (482, 56), kWiringLockTag, "WIRING", Style::kOnOffStyle,
	                         "Lock the wiring: randomize leaves channel modes, note channels and gates");
	parent.addView (wiringLock);
	// Makes the new buttons match the controller's state at once.
	refresh ();
}

void HistoryBar::refresh ()
{
	// A button that cannot act stays shown but faint, at kUnavailableAlpha.
	setControlEnabled (undoButton, controller.canUndo (), kUnavailableAlpha);
	setControlEnabled (redoButton, controller.canRedo (), kUnavailableAlpha);
	if (compareButton)
	{
		const std::string shown = nameOfConfiguration (controller.shownComparison ());
		// The title is replaced and redrawn only when it changes.
		if (compareButton->getTitle () != shown)
		{
			compareButton->setTitle (shown);
			compareButton->invalid ();
		}
	}
	// The toggles mirror controller.randomizeLocks, which outlives the editor.
	for (int32 chip = 0; chip < kNumChips; ++chip)
		showOn (chipLocks[static_cast<size_t> (chip)], controller.randomizeLocks.chips[static_cast<size_t> (chip)]);
	showOn (wiringLock, controller.randomizeLocks.wiring);
}

void HistoryBar::prepare ()
{
	if (beforeAction)
		beforeAction ();
}

void HistoryBar::tell (const std::string& text)
{
	// The refresh runs before onDone, so whatever reacts to the status text already sees the
	// updated buttons.
	refresh ();
	if (onDone)
		onDone (text);
}

bool HistoryBar::undo ()
{
	prepare ();
	// The result says whether anything was undone, and the status line reports both cases.
	const bool undone = controller.undo ();
	tell (undone ? "Undone" : "Nothing to undo");
	return undone;
}

bool HistoryBar::redo ()
{
	prepare ();
	const bool redone = controller.redo ();
	tell (redone ? "Redone" : "Nothing to redo");
	return redone;
}

void HistoryBar::switchComparison ()
{
	prepare ();
	controller.switchComparison ();
	tell (std::string ("Showing configuration ") + nameOfConfiguration (controller.shownComparison ()));
}

void HistoryBar::copyComparison (int32 from, int32 to)
{
	prepare ();
	controller.copyComparison (from, to);
	tell (std::string ("Copied configuration ") + nameOfConfiguration (from) + " over " + nameOfConfiguration (to));
}

void HistoryBar::randomize ()
{
	prepare ();
	controller.randomize ();
	tell ("Randomized the sound of the unlocked chips");
}

void HistoryBar::setChipLocked (int32 chip, bool locked)
{
	// A chip outside 0 to kNumChips - 1 is ignored and nothing is refreshed.
	if (chip < 0 || chip >= kNumChips)
		return;
	controller.randomizeLocks.chips[static_cast<size_t> (chip)] = locked;
	refresh ();
}

void HistoryBar::setWiringLocked (bool locked)
{
	controller.randomizeLocks.wiring = locked;
	refresh ();
}

void HistoryBar::valueChanged (UI::CControl* control)
{
	// Only text buttons are handled; any other control is ignored.
	auto* button = dynamic_cast<UI::CTextButton*> (control);
	if (!button)
		return;
	const int32 tag = button->getTag ();
	// Lock toggles are handled before the press test below because both of their values mean
	// something: the value itself is the lock.
	if (tag >= kChipLockTagBase && tag < kChipLockTagBase + kNumChips)
	{
		setChipLocked (tag - kChipLockTagBase, button->getValue () > 0.5f);
		return;
	}
	if (tag == kWiringLockTag)
	{
		setWiringLocked (button->getValue () > 0.5f);
		return;
	}
	// A push button reports a click twice, pressed and let go: it acts on the press.
	if (button->getValue () < button->getMax ())
		return;
	// Tags with no action fall through to default and do nothing.
	switch (tag)
	{
		case kUndoTag: undo (); break;
		case kRedoTag: redo (); break;
		case kCompareTag: switchComparison (); break;
		case kCopyAToBTag: copyComparison (0, 1); break;
		case kCopyBToATag: copyComparison (1, 0); break;
		case kRandomizeTag: randomize (); break;
		default: break;
	}
}

} // namespace Zorvani
