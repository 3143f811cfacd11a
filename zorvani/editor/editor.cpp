#include "editor/editor.h"

#include "plugin/controller.h"
#include "device/devicestate.h"
#include "editor/editorlook.h"

#include "ui/frame.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace Zorvani {

using namespace Steinberg;
using namespace Steinberg::Vst;
using UI::CColor;
using UI::CRect;
using namespace EditorLook;

namespace {

//------------------------------------------------------------------------
// The product name in block letters of 9 x 11 cells, drawn as filled squares so
// that it stays crisp at any zoom.
struct WordmarkGlyph
{
	int32 columns;
	int32 rows;
	int32 advance;
	int32 xOffset;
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

constexpr WordmarkGlyph kWordmarkGlyphs[7] = {
    {9, 11, 11, 1, -11, kGlyphZ}, {9, 11, 11, 1, -11, kGlyphO}, {9, 11, 11, 1, -11, kGlyphR},
    {9, 11, 11, 1, -11, kGlyphV}, {9, 11, 11, 1, -11, kGlyphA}, {9, 11, 11, 1, -11, kGlyphN},
    {9, 11, 11, 1, -11, kGlyphI},
};
constexpr CColor kWordmarkColors[4] = {
    {0, 255, 255, 255}, {255, 0, 255, 255}, {255, 255, 0, 255}, {255, 255, 255, 255}};

class WordmarkView : public UI::CView
{
public:
	using CView::CView;

	void draw (UI::CDrawContext* context) override
	{
		const CRect r = getViewSize ();
		context->setDrawMode (UI::kAliasing);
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
		setDirty (false);
	}
};

bool hitTestSwitchedOn ()
{
	const char* value = std::getenv ("ZORVANI_HIT_TEST");
	return value && value[0] == '1';
}

} // namespace

//------------------------------------------------------------------------
IPlugView* createEditor (ZorvaniController& controller) { return new (std::nothrow) ZorvaniEditor (&controller); }

ZorvaniEditor::ZorvaniEditor (EditController* controller) : ToolkitEditorView (controller)
{
	if (ZorvaniController* owner = zorvaniController ())
	{
		zoom = owner->editorZoom;
		page = owner->editorPage;
	}
	ViewRect initial (0, 0, kEditorWidth, page == 1 ? kGatesPageHeight : kSynthPageHeight);
	setRect (initial);
}

ZorvaniEditor::~ZorvaniEditor ()
{
	if (frame)
		close ();
}

ZorvaniController* ZorvaniEditor::zorvaniController () const
{
	return dynamic_cast<ZorvaniController*> (controller.get ());
}

UI::CControl* ZorvaniEditor::getControl (ParamID id) const
{
	auto found = views.controlsById.find (id);
	return found == views.controlsById.end () ? nullptr : found->second;
}

UI::CTextEdit* ZorvaniEditor::getValueEdit (ParamID id) const
{
	auto found = views.valueEditsById.find (id);
	return found == views.valueEditsById.end () ? nullptr : found->second;
}

//------------------------------------------------------------------------
bool ZorvaniEditor::buildViews ()
{
	if (frame)
		return false;
	frame = new UI::CFrame (CRect (0, 0, kEditorWidth, kGatesPageHeight), this);
	frame->setBackgroundColor (kColorBackground);
	frame->enableTooltips (true, 1000);
	frame->setFocusRingColor (kColorAccent);
	frame->setKeyboardHook (this);

	views.synthPage = new UI::CViewContainer (CRect (0, kHeaderHeight, kEditorWidth, kGatesPageHeight));
	views.synthPage->setBackgroundColor (kColorTransparent);
	frame->addView (views.synthPage);
	views.gatesPage = new UI::CViewContainer (CRect (0, kHeaderHeight, kEditorWidth, kGatesPageHeight));
	views.gatesPage->setBackgroundColor (kColorTransparent);
	frame->addView (views.gatesPage);

	buildHeader ();
	buildSynthPage ();
	buildGatesPage ();

	for (auto& [id, control] : views.controlsById)
	{
		double value = controller->getParamNormalized (id);
		control->setValueNormalized (static_cast<float> (value));
		if (UI::CTextEdit* edit = getValueEdit (id))
		{
			edit->setValueNormalized (static_cast<float> (value));
			edit->invalid ();
		}
		refreshTooltip (id, value);
	}
	for (int32 c = 0; c < kNumChips; ++c)
		refreshChipPanel (c);
	for (uint32 g = 0; g < kNumGates; ++g)
		refreshGateStrip (g);
	refreshSlotButtons ();
	setPage (page);

	if (hitTestSwitchedOn ())
		runHitTest ();
	if (ZorvaniController* owner = zorvaniController ())
	{
		owner->addParameterObserver (this);
		registeredAsObserver = true;
	}
	return true;
}

bool ZorvaniEditor::open (void* parent, UI::PlatformType platformType)
{
	if (frame || !buildViews ())
		return false;
	if (!frame->open (parent, platformType, getRunLoop ()))
	{
		close ();
		return false;
	}
	double z = zoom * contentScale;
	if (z != 1.0)
	{
		frame->setZoom (z);
		requestZoomedSize (z);
	}
	refreshSendAllStatus ();
	return true;
}

bool ZorvaniEditor::openOffscreen ()
{
	if (!buildViews ())
		return false;
	double z = zoom * contentScale;
	if (z != 1.0)
		frame->setZoom (z);
	refreshSendAllStatus ();
	return true;
}

void ZorvaniEditor::close ()
{
	// A value being typed counts as on a click elsewhere, and its edit gesture ends while the
	// controls still exist.
	if (frame)
		frame->setFocusView (nullptr);
	// Likewise a configuration value that a drag or the wheel left pending.
	cancelWheelSettleTimer ();
	commitAllPendingValues ();
	if (registeredAsObserver)
	{
		if (ZorvaniController* owner = zorvaniController ())
			owner->removeParameterObserver (this);
		registeredAsObserver = false;
	}
	views = {};
	if (frame)
	{
		frame->close ();
		frame->forget ();
		frame = nullptr;
	}
	// The bars listen to their views: they go after them.
	presetBar.reset ();
	historyBar.reset ();
}

//------------------------------------------------------------------------
UI::CTextButton* ZorvaniEditor::makeTextButton (const CRect& rect, int32 tag, const std::string& title,
                                                UI::CTextButton::Style style)
{
	auto* button = new UI::CTextButton (rect, this, tag, title, style);
	button->setRoundRadius (2);
	button->setFrameColor (kColorBorder);
	button->setFrameWidth (1);
	button->setFont (UI::kNormalFontVerySmall);
	return button;
}

UI::CTextLabel* ZorvaniEditor::makeLabel (const CRect& rect, const std::string& text, const CColor& color,
                                          int32 alignment, double size)
{
	auto* label = new UI::CTextLabel (rect, text);
	label->setMouseEnabled (false);
	label->setBackColor (kColorTransparent);
	label->setFrameColor (kColorTransparent);
	label->setFontColor (color);
	label->setHoriAlign (alignment == 0 ? UI::kLeftText : alignment == 2 ? UI::kRightText : UI::kCenterText);
	label->setStyle (UI::kNoFrame);
	auto font = UI::makeOwned<UI::CFontDesc> (*UI::kNormalFontSmall);
	font->setSize (size);
	label->setFont (font);
	return label;
}

UI::CViewContainer* ZorvaniEditor::makePanel (UI::CViewContainer* parent, const CRect& rect, const CColor& accent)
{
	auto* panel = new UI::CViewContainer (rect);
	panel->setBackgroundColor (kColorPanel);
	auto* bar = new UI::CViewContainer (CRect (0, 0, rect.getWidth (), 3));
	bar->setBackgroundColor (accent);
	panel->addView (bar);
	parent->addView (panel);
	return panel;
}

void ZorvaniEditor::setTabSelected (UI::CTextButton* tab, bool selected)
{
	if (!tab)
		return;
	setFace (tab, selected ? kColorAccent : kColorPanel, selected ? kColorDarkText : kColorDimText);
}

void ZorvaniEditor::buildHeader ()
{
	auto* wordmark = new WordmarkView (CRect (12, 12, 166, 34));
	wordmark->setMouseEnabled (false);
	frame->addView (wordmark);

	views.synthTab = makeTextButton (CRect (182, 12, 240, 34), kSynthTabTag, "SYNTH", UI::CTextButton::kKickStyle);
	views.synthTab->setTooltipText ("Synth page: the chips, the unison switches and the voices");
	setAction (views.synthTab, [this] (UI::CControl&) { setPage (0); });
	setFace (views.synthTab, kColorPanel, kColorDimText);
	frame->addView (views.synthTab);
	views.gatesTab = makeTextButton (CRect (242, 12, 300, 34), kGatesTabTag, "GATES", UI::CTextButton::kKickStyle);
	views.gatesTab->setTooltipText ("Gates page: the gate outputs and the device slots");
	setAction (views.gatesTab, [this] (UI::CControl&) { setPage (1); });
	setFace (views.gatesTab, kColorPanel, kColorDimText);
	frame->addView (views.gatesTab);

	views.sendAllButton =
	    makeTextButton (CRect (572, 12, 668, 34), kSendConfigId, "SEND ALL", UI::CTextButton::kKickStyle);
	setAction (views.sendAllButton, [this] (UI::CControl&) { onTriggerButton (kSendConfigId); });
	views.sendAllButton->setGradient (flatFace (kColorPanel));
	views.sendAllButton->setGradientHighlighted (flatFace (kColorAccent));
	views.sendAllButton->setTextColor (kColorText);
	views.sendAllButton->setTextColorHighlighted (kColorDarkText);
	frame->addView (views.sendAllButton);

	views.zoomMenu = new UI::COptionMenu (CRect (676, 12, 740, 34), this, kZoomMenuTag);
	setAction (views.zoomMenu, [this] (UI::CControl&) { selectZoomFromMenu (); });
	views.zoomMenu->setFontColor (kColorDimText);
	views.zoomMenu->setBackColor (kColorPanel);
	views.zoomMenu->setFrameColor (kColorBorder);
	views.zoomMenu->setStyle (UI::kNoFrame);
	views.zoomMenu->setFont (UI::kNormalFontSmall);
	for (int32 i = 0; i < kNumZoomFactors; ++i)
		views.zoomMenu->addEntry (std::to_string (static_cast<int32> (kZoomFactors[i] * 100)) + "%");
	showZoomInMenu ();
	refreshZoomTooltip ();
	frame->addView (views.zoomMenu);

	ZorvaniController* owner = zorvaniController ();
	presetBar = std::make_unique<PresetBar> (*controller, owner ? owner->editorPresetPath : presetPathWithoutController,
	                                         presetFolders ());
	presetBar->onDone = [this] (const std::string& text) { showStatus (text); };
	presetBar->build (*frame, CRect (306, 12, 566, 34));

	if (owner)
	{
		historyBar = std::make_unique<HistoryBar> (*owner);
		historyBar->beforeAction = [this] { commitAllPendingValues (); };
		historyBar->onDone = [this] (const std::string& text) { showStatus (text); };
		historyBar->build (*frame, CRect (12, 36, 740, 54));
	}
}

bool ZorvaniEditor::undo () { return historyBar && historyBar->undo (); }

bool ZorvaniEditor::redo () { return historyBar && historyBar->redo (); }

void ZorvaniEditor::editHistoryChanged ()
{
	if (historyBar)
		historyBar->refresh ();
}

void ZorvaniEditor::showZoomInMenu ()
{
	if (!views.zoomMenu)
		return;
	int32 current = 2;
	for (int32 i = kNumZoomFactors - 1; i >= 0; --i)
		if (kZoomFactors[i] == zoom)
			current = i; // the first factor equal to the zoom, else 100%
	if (views.zoomMenu->getCurrentIndex (true) == current)
		return;
	views.zoomMenu->setCurrent (current, true);
	views.zoomMenu->invalid ();
	refreshZoomTooltip ();
}

void ZorvaniEditor::refreshZoomTooltip ()
{
	if (views.zoomMenu)
		views.zoomMenu->setTooltipText ("Zoom: " + views.zoomMenu->getDisplayString ());
}

//------------------------------------------------------------------------
void ZorvaniEditor::setPage (int32 requested)
{
	page = requested == 1 ? 1 : 0;
	if (ZorvaniController* owner = zorvaniController ())
		owner->setEditorPage (page);
	if (views.synthPage)
		views.synthPage->setVisible (page == 0);
	if (views.gatesPage)
		views.gatesPage->setVisible (page == 1);
	setTabSelected (views.synthTab, page == 0);
	setTabSelected (views.gatesTab, page == 1);
	applyZoomAndSize ();
	if (frame)
		frame->invalid ();
}

void ZorvaniEditor::selectZoomFromMenu ()
{
	int32 index = views.zoomMenu ? views.zoomMenu->getCurrentIndex (false) : -1;
	zoom = index >= 0 && index < kNumZoomFactors ? kZoomFactors[index] : 1.0;
	if (ZorvaniController* owner = zorvaniController ())
		owner->setEditorZoom (zoom);
	refreshZoomTooltip ();
	applyZoomAndSize ();
}

bool ZorvaniEditor::chooseZoom (int32 index)
{
	if (!views.zoomMenu || index < 0 || index >= kNumZoomFactors)
		return false;
	if (kZoomFactors[index] == zoom)
		return false;
	views.zoomMenu->setCurrent (index, true);
	views.zoomMenu->invalid ();
	selectZoomFromMenu ();
	return true;
}

// A zoom between two entries (restored from a project of another version) steps to the nearest
// entry in the direction asked.
bool ZorvaniEditor::stepZoom (int32 direction)
{
	if (direction > 0)
	{
		for (int32 i = 0; i < kNumZoomFactors; ++i)
			if (kZoomFactors[i] > zoom)
				return chooseZoom (i);
	}
	else
	{
		for (int32 i = kNumZoomFactors - 1; i >= 0; --i)
			if (kZoomFactors[i] < zoom)
				return chooseZoom (i);
	}
	return false;
}

//------------------------------------------------------------------------
KeyCommand keyCommandOf (const UI::VstKeyCode& key)
{
#if SMTG_OS_WINDOWS
	constexpr bool kRedoOnCtrlY = true;
#else
	constexpr bool kRedoOnCtrlY = false;
#endif
	if ((key.modifier & UI::kModifierControl) == 0 || (key.modifier & UI::kModifierAlternate) != 0 ||
	    key.virt != UI::kVirtualKeyNone)
		return KeyCommand::kNone;
	const bool shift = (key.modifier & UI::kModifierShift) != 0;
	switch (key.character)
	{
		case U'z':
		case U'Z': return shift ? KeyCommand::kRedo : KeyCommand::kUndo;
		case U'y':
		case U'Y': return kRedoOnCtrlY && !shift ? KeyCommand::kRedo : KeyCommand::kNone;
		// Plus is Shift with the '=' key on many layouts; the key alone means it too.
		case U'+':
		case U'=': return KeyCommand::kZoomIn;
		case U'-':
		case U'_': return KeyCommand::kZoomOut;
		case U'0': return KeyCommand::kZoomReset;
		default: return KeyCommand::kNone;
	}
}

bool ZorvaniEditor::runKeyCommand (KeyCommand command)
{
	constexpr int32 kHundredPercent = 2;
	switch (command)
	{
		case KeyCommand::kUndo: return undo ();
		case KeyCommand::kRedo: return redo ();
		case KeyCommand::kZoomIn: return stepZoom (1);
		case KeyCommand::kZoomOut: return stepZoom (-1);
		case KeyCommand::kZoomReset: return chooseZoom (kHundredPercent);
		case KeyCommand::kNone: break;
	}
	return false;
}

int32_t ZorvaniEditor::onKeyDown (const UI::VstKeyCode& key, UI::CFrame& keyFrame)
{
	KeyCommand command = keyCommandOf (key);
	// One that does nothing here is left to the host (its own undo, its own zoom).
	if (command != KeyCommand::kNone)
		return runKeyCommand (command) ? 1 : -1;
	// Enter or a digit on a knob opens the value field beneath it.
	auto* control = dynamic_cast<UI::CControl*> (keyFrame.getFocusView ());
	if (!control || (key.modifier & (UI::kModifierControl | UI::kModifierAlternate)))
		return -1;
	const bool enter = key.virt == UI::kVirtualKeyReturn || key.virt == UI::kVirtualKeyEnter;
	const bool startsNumber =
	    key.virt == UI::kVirtualKeyNone && ((key.character >= U'0' && key.character <= U'9') || key.character == U'-');
	if (!enter && !startsNumber)
		return -1;
	return openValueField (*control, startsNumber ? key.character : 0) ? 1 : -1;
}

bool ZorvaniEditor::openValueField (UI::CControl& control, char32_t firstCharacter)
{
	if (control.getTag () < 0)
		return false;
	const auto id = static_cast<ParamID> (control.getTag ());
	UI::CTextEdit* field = getValueEdit (id);
	if (!field || getControl (id) != &control || !frame)
		return false;
	frame->setFocusView (field, &control);
	field->selectAll ();
	if (firstCharacter != 0)
	{
		UI::VstKeyCode typed;
		typed.character = firstCharacter;
		field->onKeyDown (typed);
	}
	return true;
}

void ZorvaniEditor::requestZoomedSize (double z)
{
	int32 height = page == 1 ? kGatesPageHeight : kSynthPageHeight;
	requestSize (ViewRect (0, 0, static_cast<int32> (kEditorWidth * z), static_cast<int32> (height * z)));
}

void ZorvaniEditor::applyZoomAndSize ()
{
	double z = zoom * contentScale;
	if (frame)
		frame->setZoom (z);
	requestZoomedSize (z);
}

tresult PLUGIN_API ZorvaniEditor::setContentScaleFactor (ScaleFactor factor)
{
	// NaN fails both comparisons.
	if (!(factor >= kMinContentScale && factor <= kMaxContentScale))
		return kResultFalse;
	if (factor != contentScale)
	{
		contentScale = factor;
		applyZoomAndSize ();
	}
	return kResultOk;
}

//------------------------------------------------------------------------
void ZorvaniEditor::parameterChanged (ParamID id, ParamValue value)
{
	if (!frame)
		return;
	updateControlValue (id, value);
	if (isVoiceNoteChannelId (id))
		refreshSendAllStatus ();
	for (int32 c = 0; c < kNumChips; ++c)
		refreshChipPanel (c);
	int32 gate, field;
	if (decodeGateParamId (id, gate, field) && field == kGateMode)
		refreshGateStrip (static_cast<uint32> (gate));
	if (presetBar)
		presetBar->parameterChanged (id);
}

void ZorvaniEditor::componentStateRestored ()
{
	if (!frame)
		return;
	for (auto& entry : views.controlsById)
		updateControlValue (entry.first, controller->getParamNormalized (entry.first));
	for (int32 c = 0; c < kNumChips; ++c)
		refreshChipPanel (c);
	for (uint32 g = 0; g < kNumGates; ++g)
		refreshGateStrip (g);
	refreshSendAllStatus ();
	if (presetBar)
		presetBar->componentStateRestored ();
	if (historyBar)
		historyBar->refresh ();
	if (ZorvaniController* owner = zorvaniController ())
	{
		if (owner->editorPage != page)
			setPage (owner->editorPage);
		if (owner->editorZoom != zoom)
		{
			zoom = owner->editorZoom;
			showZoomInMenu ();
			applyZoomAndSize ();
		}
	}
}

//------------------------------------------------------------------------
void ZorvaniEditor::runHitTest () const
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
		UI::CPoint centre = probe.view->getViewSize ().getCenter ();
		probe.view->localToFrame (centre);
		UI::CView* hit = frame->getViewAt (centre, UI::GetViewOptions ().deep ().mouseEnabled ());
		int x = static_cast<int> (centre.x);
		int y = static_cast<int> (centre.y);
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
	std::fflush (stderr);
}

} // namespace Zorvani
