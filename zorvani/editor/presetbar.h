// The preset bar of the editor's header: the current preset's name (marked when
// the parameters differ from it), previous and next, a menu of the factory
// library and the user's own presets, and Save under the name in its field,
// which asks before it replaces a preset of the user's and refuses a factory
// preset's name. A preset is applied through the host's edit path, one edit
// gesture per changed parameter inside one group edit, so the processor sends
// what changed and the host records it like any edit. A file that is damaged or
// not this plug-in's is refused with a message and changes nothing.
#pragma once

#include "presets/presetlibrary.h"
#include "device/devicestate.h"
#include "plugin/currentpreset.h"

#include "ui/control.h"
#include "ui/optionmenu.h"
#include "ui/paramdisplay.h"
#include "ui/textbutton.h"
#include "ui/textedit.h"
#include "ui/viewcontainer.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Steinberg::Vst {
class EditController;
}

namespace Zorvani {

// Tags of the bar's controls, which are no parameters.
constexpr int32 kPresetMenuTag = 93;
constexpr int32 kPreviousPresetTag = 94;
constexpr int32 kNextPresetTag = 95;
constexpr int32 kPresetNameTag = 96;
constexpr int32 kSavePresetTag = 97;
// The answers to the question SAVE asks before it replaces a preset of the user's.
constexpr int32 kReplacePresetTag = 88;
constexpr int32 kKeepPresetTag = 89;

class PresetBar : public UI::IControlListener
{
public:
	/** current is the preset the bar names, kept across editors (the controller's); folders are
	    where the bar looks. */
	PresetBar (Steinberg::Vst::EditController& controller, CurrentPreset& current, PresetFolders folders);

	/** Adds the bar's views to parent, spread over area. */
	void build (UI::CViewContainer& parent, const UI::CRect& area);

	//---what the editor tells the bar---
	void parameterChanged (Steinberg::Vst::ParamID id);
	/** A state restored without a name keeps none, unless the parameters are those of a preset
	    in the folders (a host that loads a preset's file without telling its name). */
	void componentStateRestored ();
	/** Shows the current preset anew, after someone else changed it. */
	void currentPresetChanged ();

	//---what the bar's controls do---
	/** Re-reads the folders into the menu. */
	void rescan ();
	/** Applies the preset at index of entries (); false, with the message shown, when refused. */
	bool load (size_t index);
	/** The preset after (direction 1) or before (-1) the current one, wrapping around. */
	bool step (int32 direction);
	/** Saves the parameters as the user's preset name; false, with the message shown, when not.
	    A factory preset's name is refused, so that no list holds two presets of one name. Where
	    the user has a preset of that name the bar asks first and saves nothing yet: false, and
	    answerReplaceQuestion saves or not. */
	bool save (const std::string& name);
	bool isAskingBeforeReplacing () const { return nameToReplace.has_value (); }
	/** The question SAVE asks before it replaces a preset; empty while nothing is asked. */
	std::string getReplaceQuestion () const;
	/** YES replaces the preset the question is about, NO leaves it; the status line says which. */
	void answerReplaceQuestion (bool replace);

	/** Told what was just done (a preset applied or saved), for the editor's status line. */
	std::function<void (const std::string&)> onDone;

	const std::vector<PresetEntry>& entries () const { return presets; }
	/** The name, with " *" when the parameters differ from the preset, or the last message. */
	const std::string& shownText () const { return shown; }
	bool showsMessage () const { return messageShown; }
	bool isEdited () const { return edited; }

	UI::COptionMenu* getMenu () const { return menu; }
	UI::CTextEdit* getNameField () const { return nameField; }

	void valueChanged (UI::CControl* control) override;

private:
	std::optional<size_t> currentIndex () const;
	void applyChangedValues (const DeviceState& state);
	void setCurrent (const PresetEntry& entry, const DeviceState& state);
	/** The current preset in the menu, the name field and the bar's text. */
	void refresh ();
	void findPresetOfParameters ();
	void explainNoPresets ();
	bool isFactoryName (const std::string& name) const;
	bool write (const std::string& name, const std::string& done);
	/** The question SAVE asks before it replaces a preset, and its answers, over the bar's place. */
	void buildQuestion (UI::CViewContainer& parent, const UI::CRect& area, UI::CFontDesc* font);
	void showQuestion (bool asked);
	void showMessage (const std::string& text, const std::string& detail);
	void updateShown ();
	UI::CTextButton* makeButton (const UI::CRect& rect, int32 tag, const std::string& title);

	Steinberg::Vst::EditController& controller;
	CurrentPreset& current;
	PresetFolders folders;
	std::vector<PresetEntry> presets;
	bool edited = false;
	bool applying = false;
	bool messageShown = false;
	std::string shown;
	std::optional<std::string> nameToReplace;

	// Non-owning: the views belong to their container and go with the editor's frame.
	UI::COptionMenu* menu = nullptr;
	UI::CTextEdit* nameField = nullptr;
	/** The bar's controls, which the question and its answers take the place of while it is asked. */
	std::vector<UI::CView*> controls;
	UI::CTextLabel* question = nullptr;
	UI::CTextButton* replaceButton = nullptr;
	UI::CTextButton* keepButton = nullptr;
	/** The menu's entry of each preset (the menu counts its separator). */
	std::vector<int32> menuIndexOfEntry;
};

} // namespace Zorvani
