/*
 * Builds the header rows on the frame: a drawn wordmark, the SYNTH and GATES tabs, SEND ALL, the
 * zoom menu, the preset bar, and, when they are given, the history bar and the cable pace menu
 * with its rate field. Each control is recorded in views, and its action calls the editor through
 * host. The free functions restate these controls later from the current zoom, the pace and the
 * controller's configuration. The file also parses a typed rate and prints a hit-test report of
 * the header controls to stderr.
 */
#include "editor/headerrows.h"

#include "device/cablepace.h"
#include "device/configvalidation.h"
#include "device/devicestate.h"
#include "editor/editorlook.h"

#include "ui/frame.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>

namespace Zorvani {

using Steinberg::uint32;
using Steinberg::Vst::EditController;
using UI::CColor;
using UI::CRect;
using namespace EditorLook;

namespace {

//------------------------------------------------------------------------
// The product name in block letters of 9 x 11 cells, drawn as filled squares so
// that it stays crisp at any zoom.
struct WordmarkGlyph
{
	// Width of the bit pattern in cells; only bits 0 to columns-1 of each row are drawn.
	int32 columns;
	int32 rows;
	// Cells the pen moves right after the glyph.
	int32 advance;
	// Cells between the pen position and column 0.
	int32 xOffset;
	// Rows are placed relative to the view's bottom. With yOffset -11 and 11 rows, row 0 starts 11
	// cells above the bottom and row 10 ends on it.
	int32 yOffset;
	const uint32* rowBits;
};

// Bit k of a row is column k, column 0 leftmost.
constexpr uint32 kGlyphZ[11] = {0x1FF, 0x1FF, 0x180, 0x0C0, 0x060, 0x030, 0x018, 0x00C, 0x006, 0x1FF, 0x1FF};
constexpr uint32 kGlyphO[11] = {0x07C, 0x0FE, 0x183, 0x183, 0x183, 0x183, 0x183, 0x183, 0x183, 0x0FE, 0x07C};
constexpr uint32 kGlyphR[11] = {0x07F, 0x0FF, 0x183, 0x183, 0x183, 0x0FF, 0x07F, 0x033, 0x063, 0x0C3, 0x183};
constexpr uint32 kGlyphV[11] = {0x183, 0x183, 0x183, 0x183, 0x0C6, 0x0C6, 0x0C6, 0x06C, 0x06C, 0x038, 0x010};
constexpr uint32 kGlyphA[11] = {0x038, 0x07C, 0x0C6, 0x183, 0x183, 0x1FF, 0x1FF, 0x183, 0x183, 0x183, 0x183};
constexpr uint32 kGlyphN[11] = {0x183, 0x187, 0x18F, 0x19B, 0x19B, 0x1B3, 0x1B3, 0x1E3, 0x1C3, 0x183, 0x183};
constexpr uint32 kGlyphI[11] = {0x1FF, 0x1FF, 0x038, 0x038, 0x038, 0x038, 0x038, 0x038, 0x038, 0x1FF, 0x1FF};

// All seven glyphs share the same metrics: 9 columns drawn from offset 1 within an 11-cell advance
// leave one empty cell on each side.
constexpr WordmarkGlyph kWordmarkGlyphs[7] = {
    {9, 11, 11, 1, -11, kGlyphZ}, {9, 11, 11, 1, -11, kGlyphO}, {9, 11, 11, 1, -11, kGlyphR},
    {9, 11, 11, 1, -11, kGlyphV}, {9, 11, 11, 1, -11, kGlyphA}, {9, 11, 11, 1, -11, kGlyphN},
    {9, 11, 11, 1, -11, kGlyphI},
};
// Glyph i takes colour i % 4, so the fifth glyph onward repeats the sequence.
constexpr CColor kWordmarkColors[4] = {
    {0, 255, 255, 255}, {255, 0, 255, 255}, {255, 255, 0, 255}, {255, 255, 255, 255}};

class WordmarkView : public UI::CView
{
public:
	using CView::CView;

	void draw (UI::CDrawContext* context) override
	{
		const CRect r = getViewSize ();
		// Aliased drawing keeps the squares' edges sharp.
		context->setDrawMode (UI::kAliasing);
		// The cell size is a whole number of pixels from the height, at least 1. The 22-pixel-high
		// view gives cells of 2, so seven glyphs of 11 cells span 154 pixels, exactly the view's
		// 12 to 166.
		const int32 cell = std::max (1, static_cast<int32> (r.bottom - r.top) / 11);
		UI::CCoord x = r.left;
		for (int32 i = 0; i < 7; ++i)
		{
			const WordmarkGlyph& glyph = kWordmarkGlyphs[i];
			context->setFillColor (kWordmarkColors[i % 4]);
			for (int32 row = 0; row < glyph.rows; ++row)
				for (int32 column = 0; column < glyph.columns; ++column)
				{
					if (!(glyph.rowBits[row] & (1u << column)))
						continue;
					UI::CCoord left = x + cell * (column + glyph.xOffset);
					UI::CCoord top = r.bottom + cell * (row + glyph.yOffset);
					context->drawRect (CRect (left, top, left + cell, top + cell), UI::kDrawFilled);
				}
			x += cell * glyph.advance;
		}
		// Everything is drawn in one pass, so the view is marked clean.
		setDirty (false);
	}
};

const char* const kSendAllReadyTooltip = "Send the channel map and every control value to your Zorvani";
const char* const kSendAllBlockedHeading = "Nothing will be sent until this is fixed:";

} // namespace

//------------------------------------------------------------------------
void HeaderRows::build (UI::CFrame& frame, double zoom, PresetBar& presetBar, HistoryBar* historyBar,
                        std::optional<uint32> cablePace)
{
	// Mouse events are disabled so clicks pass through the wordmark; reportHeaderHitTest's deep
	// search skips it.
	auto* wordmark = new WordmarkView (CRect (12, 12, 166, 34));
	wordmark->setMouseEnabled (false);
	frame.addView (wordmark);

	// Tabs are kick buttons that only call setPage; setTabSelected marks the chosen one.
	views.synthTab = makeTextButton (CRect (182, 12, 240, 34), kSynthTabTag, "SYNTH", UI::CTextButton::kKickStyle);
	views.synthTab->setTooltipText ("Synth page: the chips, the unison switches and the voices");
	setAction (views.synthTab, [editor = &host] (UI::CControl&) { editor->setPage (0); });
	setFace (views.synthTab, kColorPanel, kColorDimText);
	frame.addView (views.synthTab);
	views.gatesTab = makeTextButton (CRect (242, 12, 300, 34), kGatesTabTag, "GATES", UI::CTextButton::kKickStyle);
	views.gatesTab->setTooltipText ("Gates page: the gate outputs and the device slots");
	setAction (views.gatesTab, [editor = &host] (UI::CControl&) { editor->setPage (1); });
	setFace (views.gatesTab, kColorPanel, kColorDimText);
	frame.addView (views.gatesTab);

	// The tag is kSendConfigId, and refreshSendAllStatus later changes the title, colours and
	// tooltip by whether the configuration is valid.
	views.sendAllButton =
	    makeTextButton (CRect (572, 12, 668, 34), kSendConfigId, "SEND ALL", UI::CTextButton::kKickStyle);
	setAction (views.sendAllButton, [editor = &host] (UI::CControl&) { editor->onTriggerButton (kSendConfigId); });
	views.sendAllButton->setGradient (flatFace (kColorPanel));
	views.sendAllButton->setGradientHighlighted (flatFace (kColorAccent));
	views.sendAllButton->setTextColor (kColorText);
	views.sendAllButton->setTextColorHighlighted (kColorDarkText);
	frame.addView (views.sendAllButton);

	views.zoomMenu = new UI::COptionMenu (CRect (676, 12, 740, 34), &host, kZoomMenuTag);
	setAction (views.zoomMenu, [editor = &host] (UI::CControl&) { editor->selectZoomFromMenu (); });
	views.zoomMenu->setFontColor (kColorDimText);
	views.zoomMenu->setBackColor (kColorPanel);
	views.zoomMenu->setFrameColor (kColorBorder);
	views.zoomMenu->setStyle (UI::kNoFrame);
	views.zoomMenu->setFont (UI::kNormalFontSmall);
	// Passing largest 0 offers every factor. A later call with the screen's limit trims the list.
	offerZooms (views.zoomMenu, zoom, 0);
	frame.addView (views.zoomMenu);

	// The preset bar fills the gap between the GATES tab (ending at 300) and SEND ALL (starting at
	// 572).
	presetBar.build (frame, CRect (306, 12, 566, 34));
	if (historyBar)
		historyBar->build (frame, CRect (12, 36, 740, 54));
	// The pace menu and field are built only when a pace is passed, so views.cablePaceMenu and
	// cablePaceRateField stay null otherwise. Every user of them checks for that.
	if (cablePace)
		buildCablePace (frame, *cablePace);
}

// At the end of the second row, right of the history bar's locks.
void HeaderRows::buildCablePace (UI::CFrame& frame, uint32 cablePace)
{
	const char* const tooltip =
	    "Cable pace: how fast \"MIDI Out\" sends to your Zorvani. Off: as fast as the host takes it. "
	    "DIN: 3,125 bytes a second, what a MIDI cable carries. Typed: the bytes a second in the field";
	auto* menu = new UI::COptionMenu (CRect (580, 36, 670, 54), &host, kCablePaceMenuTag);
	setAction (menu, [editor = &host] (UI::CControl&) { editor->selectCablePaceFromMenu (); });
	menu->setFontColor (kColorDimText);
	menu->setBackColor (kColorPanel);
	menu->setFrameColor (kColorBorder);
	menu->setStyle (UI::kNoFrame);
	menu->setFont (UI::kNormalFontVerySmall);
	// showCablePace selects by the kCablePace* indexes, which point into these entries in this
	// order.
	for (const char* entry : {"PACE OFF", "PACE DIN", "PACE TYPED"})
		menu->addEntry (entry);
	menu->setTooltipText (tooltip);
	frame.addView (menu);
	views.cablePaceMenu = menu;

	auto* field = new UI::CTextEdit (CRect (674, 36, 740, 54), &host, kCablePaceRateTag);
	setAction (field, [editor = &host] (UI::CControl&) { editor->takeTypedCablePace (); });
	field->setFontColor (kColorText);
	field->setBackColor (kColorControl);
	field->setFrameColor (kColorBorder);
	field->setHoriAlign (UI::kRightText);
	field->setFont (UI::kNormalFontVerySmall);
	// The field starts at the DIN rate; showCablePace below overwrites it with any nonzero pace.
	field->setText (std::to_string (kDinBytesPerSecond));
	field->setTooltipText ("Cable pace: bytes a second, 1 to 1000000; Enter takes it");
	frame.addView (field);
	views.cablePaceRateField = field;
	showCablePace (views, cablePace);
}

void showCablePace (const EditorViews& views, uint32 pace)
{
	if (views.cablePaceMenu)
	{
		// A pace of 0 selects Off, the DIN rate selects DIN, and any other rate selects Typed. For
		// example, 9600 selects Typed and the field shows 9600.
		const int32 entry = pace == 0 ? kCablePaceOff : pace == kDinBytesPerSecond ? kCablePaceDin : kCablePaceTyped;
		// The entry is changed and redrawn only when it differs.
		if (views.cablePaceMenu->getCurrentIndex (true) != entry)
		{
			views.cablePaceMenu->setCurrent (entry, true);
			views.cablePaceMenu->invalid ();
		}
	}
	// A pace of 0 leaves the field's last rate in place, so choosing Typed again finds it there.
	if (views.cablePaceRateField && pace != 0)
	{
		views.cablePaceRateField->setText (std::to_string (pace));
		views.cablePaceRateField->invalid ();
	}
}

bool parseCablePaceRate (const std::string& text, uint32& rate)
{
	// Leading spaces are skipped, then a digit must follow. This rejects empty, all-space and
	// signed text.
	size_t i = text.find_first_not_of (' ');
	if (i == std::string::npos || !std::isdigit (static_cast<unsigned char> (text[i])))
		return false;
	uint64_t value = 0;
	// Only the leading run of digits counts, so "250 bps" reads as 250.
	for (; i < text.size () && std::isdigit (static_cast<unsigned char> (text[i])); ++i)
	{
		value = value * 10 + static_cast<uint64_t> (text[i] - '0');
		// Checking after each digit keeps value bounded, so a long digit string can never overflow
		// uint64_t.
		if (value > kMaxBytesPerSecond)
			return false;
	}
	// Zero is refused as a rate, because pace 0 means off.
	if (value == 0)
		return false;
	// rate is written only on success; on failure the caller's value is untouched.
	rate = static_cast<uint32> (value);
	return true;
}

std::string describeCablePace (uint32 pace)
{
	if (pace == 0)
		return "Cable pace off: MIDI Out sends as fast as the host takes it";
	return "Cable pace: MIDI Out sends " + std::to_string (pace) + " bytes a second";
}

void setTabSelected (UI::CTextButton* tab, bool selected)
{
	if (!tab)
		return;
	setFace (tab, selected ? kColorAccent : kColorPanel, selected ? kColorDarkText : kColorDimText);
}

void showZoomInMenu (UI::COptionMenu* menu, double zoom)
{
	if (!menu)
		return;
	// The default is index 2, or the last entry when fewer exist. The loop runs downward, so the
	// lowest matching index wins.
	int32 current = std::min (2, menu->getNbEntries () - 1);
	for (int32 i = menu->getNbEntries () - 1; i >= 0; --i)
		if (kZoomFactors[i] == zoom)
			current = i; // the first factor equal to the zoom, else 100%
	// Nothing changes when the matching entry is already current, and then the tooltip is left as
	// it is.
	if (menu->getCurrentIndex (true) == current)
		return;
	menu->setCurrent (current, true);
	menu->invalid ();
	refreshZoomTooltip (menu);
}

void offerZooms (UI::COptionMenu* menu, double zoom, double largest)
{
	if (!menu)
		return;
	// Entries are rebuilt from scratch, so repeated calls never duplicate them.
	menu->removeAllEntry ();
	// The factors rise: those that fit are the first ones, so an entry's index stays its factor's.
	for (int32 i = 0; i < kNumZoomFactors; ++i)
		if (i == 0 || largest <= 0 || kZoomFactors[i] <= largest)
			menu->addEntry (zoomText (kZoomFactors[i]));
	// showZoomInMenu may return before refreshing the tooltip, so the tooltip is refreshed here in
	// every case.
	showZoomInMenu (menu, zoom);
	refreshZoomTooltip (menu);
}

// The factor is truncated to a whole percent: 1.5 gives "150%".
std::string zoomText (double zoom) { return std::to_string (static_cast<int32> (zoom * 100)) + "%"; }

void refreshZoomTooltip (UI::COptionMenu* menu)
{
	if (!menu)
		return;
	std::string tooltip = "Zoom: " + menu->getDisplayString ();
	// Fewer entries than factors means offerZooms dropped a tail. Because only a prefix is kept,
	// kZoomFactors at the entry count is the smallest factor missing.
	if (menu->getNbEntries () < kNumZoomFactors)
		tooltip += " (" + zoomText (kZoomFactors[menu->getNbEntries ()]) + " and larger do not fit the screen)";
	menu->setTooltipText (tooltip);
}

void refreshSendAllStatus (UI::CTextButton* sendAllButton, EditController& controller)
{
	if (!sendAllButton)
		return;
	// Problems are recomputed from the controller's current parameters on every call.
	ProblemList problems = validateConfiguration (deviceStateOfParameters (controller));
	if (problems.empty ())
	{
		sendAllButton->setTitle ("SEND ALL");
		sendAllButton->setFrameColor (kColorBorder);
		sendAllButton->setTextColor (kColorText);
		sendAllButton->setTooltipText (kSendAllReadyTooltip);
	}
	else
	{
		// The tooltip is the heading, then each problem on its own indented line.
		std::string tooltip = kSendAllBlockedHeading;
		for (const std::string& problem : problems)
			tooltip += "\n  " + problem;
		sendAllButton->setTitle ("SEND ALL !");
		sendAllButton->setFrameColor (kColorAlert);
		sendAllButton->setTextColor (kColorAlert);
		sendAllButton->setTooltipText (tooltip);
	}
	sendAllButton->invalid ();
}

//------------------------------------------------------------------------
void reportHeaderHitTest (const EditorViews& views, UI::CFrame& frame)
{
	struct Probe
	{
		const char* name;
		UI::CView* view;
	} probes[] = {{"SYNTH", views.synthTab},
	              {"GATES", views.gatesTab},
	              {"SEND ALL", views.sendAllButton},
	              {"zoom", views.zoomMenu}};
	for (const Probe& probe : probes)
	{
		if (!probe.view)
		{
			std::fprintf (stderr, "hit-test %-9s: control not built\n", probe.name);
			continue;
		}
		// The centre is taken in the parent's coordinates and converted to the frame's, where
		// getViewAt searches.
		UI::CPoint centre = probe.view->getViewSize ().getCenter ();
		probe.view->localToFrame (centre);
		// A deep search limited to mouse-enabled views finds the view a click at that point would
		// reach.
		UI::CView* hit = frame.getViewAt (centre, UI::GetViewOptions ().deep ().mouseEnabled ());
		int x = static_cast<int> (centre.x);
		int y = static_cast<int> (centre.y);
		// A probe reports itself, nothing, or the view in front of it, with that view's rectangle
		// and mouse flag.
		if (hit == probe.view)
			std::fprintf (stderr, "hit-test %-9s at %d,%d -> itself (clickable)\n", probe.name, x, y);
		else if (!hit)
			std::fprintf (stderr, "hit-test %-9s at %d,%d -> nothing\n", probe.name, x, y);
		else
		{
			const CRect& r = hit->getViewSize ();
			std::fprintf (stderr, "hit-test %-9s at %d,%d -> BLOCKED by %s rect %d,%d %dx%d mouse=%d\n", probe.name, x,
			              y, hit->asViewContainer () ? "container" : "view", static_cast<int> (r.left),
			              static_cast<int> (r.top), static_cast<int> (r.getWidth ()), static_cast<int> (r.getHeight ()),
			              hit->getMouseEnabled () ? 1 : 0);
		}
	}
	// Flushes stderr so the report appears even if the process ends soon after.
	std::fflush (stderr);
}

} // namespace Zorvani
