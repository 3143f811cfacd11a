// The views the editor reaches directly: the page builders record them as they add them, the
// editor's edit routing and refreshes find them here.
#pragma once

#include "device/paramids.h"
#include "device/steps.h"

#include "ui/control.h"
#include "ui/knob.h"
#include "ui/optionmenu.h"
#include "ui/paramdisplay.h"
#include "ui/textbutton.h"
#include "ui/textedit.h"
#include "ui/viewcontainer.h"

#include <array>
#include <functional>
#include <map>
#include <vector>

namespace Zorvani {

constexpr int32 kNumGateKnobs = 6; // AY Vc, Clk Div, Note Ch, Note, Len ms, Min Vel

// Tags of the editor's own controls, which are no parameters.
constexpr int32 kZoomMenuTag = 90;
constexpr int32 kSynthTabTag = 91;
constexpr int32 kGatesTabTag = 92;
constexpr int32 kCablePaceMenuTag = 84;
constexpr int32 kCablePaceRateTag = 85;
constexpr int32 kSlotButtonTagBase = 1031;
// The answers to the question SAVE asks before it overwrites a slot of the device.
constexpr int32 kOverwriteSlotTag = 98;
constexpr int32 kKeepSlotTag = 99;

/** The views the editor reaches directly. Non-owning: each belongs to its container, so the
    pointers are valid only while the frame exists, and close resets them all at once. */
struct EditorViews
{
	std::map<Steinberg::Vst::ParamID, UI::CControl*> controlsById;
	std::map<Steinberg::Vst::ParamID, UI::CTextEdit*> valueEditsById;
	/** The views that show a parameter's tooltip: its control, and a knob's caption and field. */
	std::map<Steinberg::Vst::ParamID, std::vector<UI::CView*>> tooltipViewsById;
	/** What each control of the editor does when the user changes it. */
	std::map<const UI::CControl*, std::function<void (UI::CControl&)>> actions;
	UI::COptionMenu* zoomMenu = nullptr;
	/** The cable's pace: off, DIN or the typed rate, and the field the rate is typed in; absent
	    where no processor is connected to take it. */
	UI::COptionMenu* cablePaceMenu = nullptr;
	UI::CTextEdit* cablePaceRateField = nullptr;
	std::array<std::array<UI::CTextButton*, kNumChipSwitches>, kNumChips> chipSwitches {};
	std::array<UI::CKnob*, kNumChips> envPeriodKnobs {};
	std::array<UI::CKnob*, kNumChips> noisePeriodKnobs {};
	UI::CViewContainer* synthPage = nullptr;
	UI::CViewContainer* gatesPage = nullptr;
	UI::CTextButton* synthTab = nullptr;
	UI::CTextButton* gatesTab = nullptr;
	UI::CTextButton* sendAllButton = nullptr;
	std::array<UI::CTextButton*, kNumSlots> slotButtons {};
	std::array<UI::CTextButton*, kNumGates> gateModeButtons {};
	std::array<std::array<UI::CKnob*, kNumGateKnobs>, kNumGates> gateKnobs {};
	std::array<UI::CTextLabel*, 2> statusLines {}; // one at the foot of each page
	UI::CTextLabel* saveHint = nullptr;
	UI::CTextLabel* saveQuestion = nullptr;
	UI::CTextButton* overwriteSlotButton = nullptr;
	UI::CTextButton* keepSlotButton = nullptr;
};

} // namespace Zorvani
