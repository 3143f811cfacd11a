// The editor's header of two rows: the wordmark, the page tabs, the preset bar, SEND ALL and the
// zoom menu; then the history bar's undo, compare and randomize.
#pragma once

#include "editor/historybar.h"
#include "editor/pageparts.h"
#include "editor/presetbar.h"

#include <optional>
#include <string>

namespace Zorvani {

namespace UI {
class CFrame;
}

constexpr int32 kNumZoomFactors = 7;
constexpr double kZoomFactors[kNumZoomFactors] = {0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0};

/** Builds the header's views into the frame. */
class HeaderRows : public PageParts
{
public:
	using PageParts::PageParts;

	/** The first row's own views, then the bars' (no second row without a history bar); the
	    zoom menu shows zoom. The cable pace control ends the second row when cablePace has a
	    value (a processor is connected to take it), showing that pace. */
	void build (UI::CFrame& frame, double zoom, PresetBar& presetBar, HistoryBar* historyBar,
	            std::optional<Steinberg::uint32> cablePace);

private:
	void buildCablePace (UI::CFrame& frame, Steinberg::uint32 cablePace);
};

/** The cable pace menu's entries. */
enum CablePaceEntry : int32
{
	kCablePaceOff,
	kCablePaceDin,
	kCablePaceTyped,
};
/** Shows pace in the menu (its entry) and in the rate field (a rate that is on; the field keeps
    what it shows while the pace is off). */
void showCablePace (const EditorViews& views, Steinberg::uint32 pace);
/** A rate the user typed: a whole number of 1 to kMaxBytesPerSecond bytes a second, a unit after
    it allowed; false for anything else. */
bool parseCablePaceRate (const std::string& text, Steinberg::uint32& rate);
/** What the status line says of a pace. */
std::string describeCablePace (Steinberg::uint32 pace);

void setTabSelected (UI::CTextButton* tab, bool selected);
/** Shows zoom in menu: the first factor equal to it, else 100% (or the largest entry offered). */
void showZoomInMenu (UI::COptionMenu* menu, double zoom);
/** The menu's entries: the zoom factors up to largest (every one when largest is 0), zoom shown;
    the tooltip says when larger ones are left out. */
void offerZooms (UI::COptionMenu* menu, double zoom, double largest);
void refreshZoomTooltip (UI::COptionMenu* menu);
/** A zoom factor as the menu shows it: "75%". */
std::string zoomText (double zoom);
/** SEND ALL says whether the controller's configuration can be sent, and if not, why. */
void refreshSendAllStatus (UI::CTextButton* sendAllButton, Steinberg::Vst::EditController& controller);

/** Tells on the standard error, for each control of the first row, what a click on its centre
    reaches. */
void reportHeaderHitTest (const EditorViews& views, UI::CFrame& frame);

} // namespace Zorvani
