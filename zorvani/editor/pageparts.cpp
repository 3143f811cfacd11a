#include "editor/pageparts.h"

#include "editor/editorlook.h"

#include "foundation/utf.h"

#include "public.sdk/source/vst/vsteditcontroller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace Zorvani {

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace EditorLook;
using UI::CRect;

namespace {

constexpr int kKnobSize = 42;

/** Key steps in whole steps of the parameter: an arrow moves about a hundredth of the range,
    with Shift a tenth of that, a page a tenth of the range; each at least one step. */
void setKeyStepsOf (UI::CKnob& knob, int32 stepCount)
{
	if (stepCount <= 0)
		return;
	auto steps = [stepCount] (double share) {
		return static_cast<float> (std::max (1.0, std::round (stepCount * share)) / stepCount);
	};
	knob.setKeyIncrements (steps (0.01), steps (0.001), std::max (steps (0.1), 2.f * steps (0.01)),
	                       1.f / static_cast<float> (stepCount));
}

std::string titleOf (EditController& controller, ParamID id)
{
	Parameter* parameter = controller.getParameterObject (id);
	return parameter ? utf16ToUtf8 (parameter->getInfo ().title) : std::string ("the parameter");
}

std::string shownText (EditController& controller, ParamID id, ParamValue normalized)
{
	String128 shown {};
	if (controller.getParamStringByValue (id, normalized, shown) != kResultOk)
		return {};
	return utf16ToUtf8 (shown);
}

/** The number a text starts with, blanks before it skipped; none when it starts with none. */
std::optional<double> leadingNumber (const std::string& text)
{
	const char* start = text.c_str ();
	char* end = nullptr;
	const double number = std::strtod (start, &end);
	if (end == start || !std::isfinite (number))
		return std::nullopt;
	return number;
}

/** What the status line says when a typed value is refused: the field's value stays, and
    nothing is sent. */
std::string typedValueRefusal (EditController& controller, ParamID id, const std::string& typed)
{
	return "\"" + typed + "\" is no value of " + titleOf (controller, id) + " (" + shownText (controller, id, 0.) +
	       " to " + shownText (controller, id, 1.) + "): nothing was sent";
}

/** What the status line says when a typed number lands on another value (a whole step, the
    range's end); empty when it landed where it was typed. */
std::string typedValueRounding (EditController& controller, ParamID id, const std::string& typed,
                                ParamValue normalized)
{
	const std::string landed = shownText (controller, id, normalized);
	const auto typedNumber = leadingNumber (typed), landedNumber = leadingNumber (landed);
	if (!typedNumber || !landedNumber ||
	    std::abs (*typedNumber - *landedNumber) <= 1e-9 * std::max (1.0, std::abs (*typedNumber)))
		return {};
	return titleOf (controller, id) + ": " + typed + " was set to " + landed + ", a value it takes";
}

} // namespace

//------------------------------------------------------------------------
UI::CTextButton* PageParts::makeTextButton (const CRect& rect, int32 tag, const std::string& title,
                                            UI::CTextButton::Style style)
{
	auto* button = new UI::CTextButton (rect, &host, tag, title, style);
	button->setRoundRadius (2);
	button->setFrameColor (kColorBorder);
	button->setFrameWidth (1);
	button->setFont (UI::kNormalFontVerySmall);
	return button;
}

UI::CTextLabel* PageParts::makeLabel (const CRect& rect, const std::string& text, const CColor& color, int32 alignment,
                                      double size)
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

UI::CViewContainer* PageParts::makePanel (UI::CViewContainer* parent, const CRect& rect, const CColor& accent)
{
	auto* panel = new UI::CViewContainer (rect);
	panel->setBackgroundColor (kColorPanel);
	auto* bar = new UI::CViewContainer (CRect (0, 0, rect.getWidth (), 3));
	bar->setBackgroundColor (accent);
	panel->addView (bar);
	parent->addView (panel);
	return panel;
}

//------------------------------------------------------------------------
// Knob cells

UI::CKnob* PageParts::addKnobCell (UI::CViewContainer* container, ParamID id, const std::string& label, int x, int y,
                                   int w, const CColor& accent)
{
	const int knobLeft = x + (w - kKnobSize) / 2;
	UI::CKnob* knob = makeKnob (CRect (knobLeft, y, knobLeft + kKnobSize, y + kKnobSize), id, accent);
	container->addView (knob);
	auto* caption = makeLabel (CRect (x, y + 42, x + w, y + 55), label, kColorDimText, 1, 10);
	container->addView (caption);
	auto* field = makeValueField (CRect (x, y + 55, x + w, y + 68), id);
	container->addView (field);
	for (UI::CView* view :
	     {static_cast<UI::CView*> (knob), static_cast<UI::CView*> (caption), static_cast<UI::CView*> (field)})
		addTooltipView (id, view);
	return knob;
}

UI::CKnob* PageParts::makeKnob (const CRect& rect, ParamID id, const CColor& accent)
{
	auto* knob = new ParameterKnob (rect, &host, static_cast<int32> (id),
	                                UI::CKnob::kHandleCircleDrawing | UI::CKnob::kCoronaDrawing |
	                                    UI::CKnob::kCoronaOutline | UI::CKnob::kCoronaLineCapButt);
	knob->setColorShadowHandle (kColorControl);
	knob->setColorHandle (accent);
	knob->setCoronaColor (accent);
	knob->setCoronaInset (3);
	knob->setCoronaOutlineWidthAdd (1);
	knob->setValue (0);
	// The reset gesture restores the parameter's registered default.
	if (auto* controllerEx = dynamic_cast<EditControllerEx1*> (&controller))
		if (Parameter* parameter = controllerEx->getParameterObject (id))
		{
			knob->setDefaultValue (static_cast<float> (parameter->getInfo ().defaultNormalizedValue));
			setKeyStepsOf (*knob, parameter->getInfo ().stepCount);
		}
	bindParameterControl (knob, id);
	return knob;
}

// The field shows and takes exactly the controller's text for the parameter; the editor formats
// nothing itself.
UI::CTextEdit* PageParts::makeValueField (const CRect& rect, ParamID id)
{
	auto* field = new UI::CTextEdit (rect, &host, static_cast<int32> (id));
	field->setTabStop (false); // Tab stops at the knob, whose Enter opens the field
	field->setFontColor (kColorText);
	field->setBackColor (kColorTransparent);
	field->setFrameColor (kColorTransparent);
	field->setHoriAlign (UI::kCenterText);
	field->setStyle (UI::kNoFrame);
	auto font = UI::makeOwned<UI::CFontDesc> (*UI::kNormalFontSmall);
	font->setSize (10);
	field->setFont (font);
	IPtr<EditController> owner (&controller);
	field->setValueToStringFunction ([owner, id] (float value, char text[256], UI::CParamDisplay*) {
		String128 shown {};
		if (owner->getParamStringByValue (id, value, shown) != kResultOk)
			return false;
		std::snprintf (text, 256, "%s", utf16ToUtf8 (shown).c_str ());
		return true;
	});
	field->setStringToValueFunction ([owner, id, editor = &host] (const char* text, float& value, UI::CTextEdit*) {
		if (!text)
			return false;
		String128 typed {};
		utf8ToUtf16 (text, typed, 128);
		ParamValue normalized = 0;
		if (owner->getParamValueByString (id, typed, normalized) != kResultOk)
		{
			editor->showStatus (typedValueRefusal (*owner, id, text));
			return false;
		}
		if (const std::string rounded = typedValueRounding (*owner, id, text, normalized); !rounded.empty ())
			editor->showStatus (rounded);
		value = static_cast<float> (normalized);
		return true;
	});
	views.valueEditsById[id] = field;
	setAction (field, [editor = &host] (UI::CControl& control) { editor->onParameterControl (control); });
	return field;
}

//------------------------------------------------------------------------
// Every control gets one handler when it is built; the editor runs it when the user changes the
// control.

void PageParts::setAction (UI::CControl* control, std::function<void (UI::CControl&)> action)
{
	views.actions[control] = std::move (action);
}

/** The control that shows parameter id, edited as a parameter. */
void PageParts::bindParameterControl (UI::CControl* control, ParamID id)
{
	views.controlsById[id] = control;
	addTooltipView (id, control);
	setAction (control, [editor = &host] (UI::CControl& sender) { editor->onParameterControl (sender); });
}

void PageParts::addTooltipView (ParamID id, UI::CView* view) { views.tooltipViewsById[id].push_back (view); }

} // namespace Zorvani
