// The header's second row: undo and redo of the user's gestures, the switch
// between the two compared configurations and the copies between them, and the
// randomizer with a lock for each chip and one for the wiring. What it acts on
// lives with the controller, so that it outlives the editor; the bar shows it.
#pragma once

#include "plugin/controller.h"

#include "ui/control.h"
#include "ui/textbutton.h"
#include "ui/viewcontainer.h"

#include <array>
#include <functional>
#include <string>

namespace Zorvani {

// Tags of the bar's controls, which are no parameters.
constexpr int32 kUndoTag = 70;
constexpr int32 kRedoTag = 71;
constexpr int32 kCompareTag = 72;
constexpr int32 kCopyAToBTag = 73;
constexpr int32 kCopyBToATag = 74;
constexpr int32 kRandomizeTag = 75;
constexpr int32 kChipLockTagBase = 76; // 76..79, chips 1..4
constexpr int32 kWiringLockTag = 80;

class HistoryBar : public UI::IControlListener
{
public:
	explicit HistoryBar (ZorvaniController& controller) : controller (controller) {}

	/** Adds the bar's views to parent, spread over area. */
	void build (UI::CViewContainer& parent, const UI::CRect& area);
	/** Shows what can be undone and redone, the shown configuration and the locks. */
	void refresh ();

	//---what the bar's controls do---
	bool undo ();
	bool redo ();
	void switchComparison ();
	void copyComparison (int32 from, int32 to);
	void randomize ();
	void setChipLocked (int32 chip, bool locked);
	void setWiringLocked (bool locked);

	/** Called before each action, so that values a gesture left pending are given first. */
	std::function<void ()> beforeAction;
	/** Told what was just done, for the editor's status line. */
	std::function<void (const std::string&)> onDone;

	UI::CTextButton* getUndoButton () const { return undoButton; }
	UI::CTextButton* getRedoButton () const { return redoButton; }
	UI::CTextButton* getCompareButton () const { return compareButton; }
	UI::CTextButton* getRandomizeButton () const { return randomizeButton; }
	UI::CTextButton* getChipLock (int32 chip) const { return chipLocks[static_cast<size_t> (chip)]; }
	UI::CTextButton* getWiringLock () const { return wiringLock; }

	void valueChanged (UI::CControl* control) override;

private:
	UI::CTextButton* makeButton (const UI::CRect& rect, int32 tag, const std::string& title,
	                             UI::CTextButton::Style style, const char* tooltip);
	void prepare ();
	void tell (const std::string& text);

	ZorvaniController& controller;
	// Non-owning: the views belong to their container and go with the editor's frame.
	UI::CTextButton* undoButton = nullptr;
	UI::CTextButton* redoButton = nullptr;
	UI::CTextButton* compareButton = nullptr;
	UI::CTextButton* randomizeButton = nullptr;
	std::array<UI::CTextButton*, kNumChips> chipLocks {};
	UI::CTextButton* wiringLock = nullptr;
};

} // namespace Zorvani
