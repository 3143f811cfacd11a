// The gates page: a strip for each gate output (its mode and the knobs of the modes), the device
// slot row with LOAD and SAVE and the question SAVE asks, and the status line of each page.
#pragma once

#include "editor/pageparts.h"

namespace Zorvani {

/** Builds the gates page's views into views.gatesPage, and the status lines of both pages. */
class GatesPage : public PageParts
{
public:
	using PageParts::PageParts;

	void build ();

private:
	void buildGateStrip (int32 gate);
	void buildDeviceSlotRow ();
};

/** The gate mode (0 Voice, 1 Clock, 2 Note) of a normalised value. */
int32 gateModeOf (double normalized);
/** Shows gate's mode on its button, and dims the knobs its mode does not use. */
void refreshGateStrip (EditorViews& views, Steinberg::Vst::EditController& controller, Steinberg::uint32 gate);
/** Marks the button of the slot LOAD and SAVE act on. */
void refreshSlotButtons (EditorViews& views, Steinberg::Vst::EditController& controller);
/** Shows the question SAVE asks, with its answers, in place of the hint; or the hint again. */
void showSaveQuestion (EditorViews& views, bool shown);

} // namespace Zorvani
