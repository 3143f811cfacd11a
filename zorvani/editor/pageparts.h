// What the page builders need from the editor, and the parts every page is made of. The builders
// add the views and record them in EditorViews; what a control does when the user changes it is
// the editor's, reached through IPageHost.
#pragma once

#include "editor/editorviews.h"

#include "ui/geometry.h"

#include <functional>
#include <string>

namespace Steinberg::Vst {
class EditController;
}

namespace Zorvani {

/** The editor as the page builders see it: the listener every control reports to, and what the
    controls ask of it when the user changes them. */
class IPageHost : public UI::IControlListener
{
public:
	virtual void setPage (int32 requested) = 0;
	virtual void selectZoomFromMenu () = 0;
	/** The cable pace menu's entry, or a rate typed in its field, goes to the controller. */
	virtual void selectCablePaceFromMenu () = 0;
	virtual void takeTypedCablePace () = 0;
	/** A knob, a value field or a switch of a parameter: the value goes to the controller. */
	virtual void onParameterControl (UI::CControl& control) = 0;
	virtual void onChipSwitch (UI::CControl& control, int32 chip) = 0;
	virtual void onGateModeButton (int32 gate) = 0;
	virtual void onSlotButton (int32 slot) = 0;
	/** SEND ALL, LOAD and SAVE. */
	virtual void onTriggerButton (Steinberg::Vst::ParamID id) = 0;
	/** YES or NO to the question SAVE asks before it overwrites a slot. */
	virtual void answerSaveQuestion (bool overwrite) = 0;
	/** A line in the status line, where the editor says what it did with the user's input. */
	virtual void showStatus (const std::string& text) = 0;
};

/** A control of a chip's or a gate's field: its caption and the field. */
struct FieldPlace
{
	const char* caption;
	int32 field;
};

/** What a page builder needs from the editor (the host its controls report to, the views it
    records them in, the controller whose parameters they show) and the parts the pages are made
    of: text buttons, labels, panels and knob cells. A builder lives only while it builds: the
    action it gives a control holds the host, never the builder. */
class PageParts
{
public:
	PageParts (IPageHost& host, EditorViews& views, Steinberg::Vst::EditController& controller)
	: host (host), views (views), controller (controller)
	{}

protected:
	UI::CTextButton* makeTextButton (const UI::CRect& rect, int32 tag, const std::string& title,
	                                 UI::CTextButton::Style style);
	UI::CTextLabel* makeLabel (const UI::CRect& rect, const std::string& text, const UI::CColor& color, int32 alignment,
	                           double size);
	UI::CViewContainer* makePanel (UI::CViewContainer* parent, const UI::CRect& rect, const UI::CColor& accent);
	/** A knob of parameter id centred in a column w wide at x, its caption and its value field
	    below it. */
	UI::CKnob* addKnobCell (UI::CViewContainer* container, Steinberg::Vst::ParamID id, const std::string& label, int x,
	                        int y, int w, const UI::CColor& accent);

	// Edit routing: every control gets one handler when it is built
	void setAction (UI::CControl* control, std::function<void (UI::CControl&)> action);
	void bindParameterControl (UI::CControl* control, Steinberg::Vst::ParamID id);
	void addTooltipView (Steinberg::Vst::ParamID id, UI::CView* view);

	IPageHost& host;
	EditorViews& views;
	Steinberg::Vst::EditController& controller;

private:
	UI::CKnob* makeKnob (const UI::CRect& rect, Steinberg::Vst::ParamID id, const UI::CColor& accent);
	UI::CTextEdit* makeValueField (const UI::CRect& rect, Steinberg::Vst::ParamID id);
};

/** A knob that knows whether the gesture under way is a step of the wheel or of a key, which
    come in bursts that end with no release to tell. */
class ParameterKnob : public UI::CKnob
{
public:
	using CKnob::CKnob;

	bool onWheel (const UI::CPoint& where, const UI::CMouseWheelAxis& axis, const float& distance,
	              const UI::CButtonState& buttons) override
	{
		steppingInBurst = true;
		bool handled = CKnob::onWheel (where, axis, distance, buttons);
		steppingInBurst = false;
		return handled;
	}
	int32_t onKeyDown (UI::VstKeyCode& keyCode) override
	{
		steppingInBurst = true;
		int32_t handled = CKnob::onKeyDown (keyCode);
		steppingInBurst = false;
		return handled;
	}
	bool isSteppingInBurst () const { return steppingInBurst; }

private:
	bool steppingInBurst = false;
};

} // namespace Zorvani
