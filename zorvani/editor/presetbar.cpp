/*
 * Runs the header's preset bar: a menu of the factory and user presets found in the folders,
 * previous and next buttons, a name field and SAVE, and a YES or NO question that takes the bar's
 * place before one of the user's presets is overwritten. The shared CurrentPreset says which
 * preset is current (by file path, or only by name) and holds its values. edited compares the
 * controller's parameters with those values, and the menu then shows the name with " *". Loading
 * reads the file, applies only the parameters that differ inside one group edit, and then
 * setCurrent records the preset and refresh redraws. A refusal message replaces the shown text
 * until refresh runs, or until a parameter changes while a preset is current.
 */
#include "editor/presetbar.h"

#include "editor/editorlook.h"

#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

namespace Zorvani {

using namespace Steinberg;
using namespace Steinberg::Vst;
using UI::CRect;
using namespace EditorLook;

namespace {

// A parameter counts as changed beyond the rounding of a float on its way through a control.
constexpr double kSameValue = 1e-6;

// The text the menu shows when no preset is current.
const char* const kNoPreset = "No preset";

/** The menu shows the bar's text instead of its current entry, and reads the folders again
    each time it opens, so that presets saved elsewhere in the meantime are offered. */
class PresetMenu : public UI::COptionMenu
{
public:
	// The menu reports to the bar under kPresetMenuTag.
	PresetMenu (const CRect& size, PresetBar& bar) : COptionMenu (size, &bar, kPresetMenuTag), bar (bar) {}

	// Shows the bar's text (a message, or the name with " *") in place of the selected entry's
	// title.
	std::string getDisplayString () const override { return bar.shownText (); }

	UI::CMouseEventResult onMouseDown (UI::CPoint& where, const UI::CButtonState& buttons) override
	{
		// The rescan comes before the base class handles the click, so the popup lists the files
		// as they are now.
		bar.rescan ();
		return COptionMenu::onMouseDown (where, buttons);
	}

private:
	PresetBar& bar;
};

DeviceState stateOf (const PresetContents& contents)
{
	DeviceState state;
	// MemoryStream needs a non-const pointer, and the bytes are only read through it.
	MemoryStream stream (const_cast<uint8*> (contents.componentState.data ()),
	                     static_cast<TSize> (contents.componentState.size ()));
	state.readFrom (&stream); // readPreset has read it once already
	return state;
}

/** The rule a name broke, short enough for the bar; the tooltip says more. */
const char* titleOf (PresetNameProblem problem)
{
	switch (problem)
	{
		// kNone has no title and falls through to the empty string.
		case PresetNameProblem::kNone: break;
		case PresetNameProblem::kEmpty: return "Name empty";
		case PresetNameProblem::kTooLong: return "Name too long";
		case PresetNameProblem::kForbiddenCharacter: return "Name not usable";
		case PresetNameProblem::kBlankAtEnd: return "Blank at start or end";
		case PresetNameProblem::kDotAtEnd: return "Dot at start or end";
		case PresetNameProblem::kDeviceName: return "Windows device name";
	}
	return "";
}

/** Names a list would show as one ("init" beside "Init"), as Windows' file names compare. */
bool sameName (const std::string& a, const std::string& b)
{
	// Equal lengths and every byte equal after std::tolower, so "init" matches "INIT" but not
	// "init ".
	return a.size () == b.size () && std::equal (a.begin (), a.end (), b.begin (), [] (char x, char y) {
		       return std::tolower (static_cast<unsigned char> (x)) == std::tolower (static_cast<unsigned char> (y));
	       });
}

bool sameFile (const std::string& a, const std::string& b)
{
	std::error_code error;
	// The same string, or std::filesystem::equivalent; an error (such as a missing file) counts as
	// a different file.
	return a == b || (std::filesystem::equivalent (std::filesystem::u8path (a), std::filesystem::u8path (b), error) &&
	                  !error);
}

std::vector<uint8> streamOf (const DeviceState& state)
{
	MemoryStream stream;
	// When writing fails the result is an empty vector.
	if (!state.writeTo (&stream))
		return {};
	const auto* data = reinterpret_cast<const uint8*> (stream.getData ());
	return std::vector<uint8> (data, data + stream.getSize ());
}

} // namespace

PresetBar::PresetBar (EditController& controller, CurrentPreset& current, PresetFolders folders)
: controller (controller), current (current), folders (std::move (folders))
{
	// The file is compared as it is now; a preset whose file went away is no longer offered.
	PresetContents contents;
	std::string why;
	// A preset named without a file is kept as it is; a file that cannot be read now clears
	// current.
	if (!current.path.empty ())
	{
		if (readPresetFile (current.path, contents, why))
			current.values = stateOf (contents);
		else
			current = {};
	}
	// This runs before build, so menu is still null and updateShown only sets the shown text.
	edited = differsFromPreset (controller, current);
	updateShown ();
}

UI::CTextButton* PresetBar::makeButton (const CRect& rect, int32 tag, const std::string& title)
{
	return makeBarButton (rect, this, tag, title, UI::CTextButton::kKickStyle);
}

void PresetBar::build (UI::CViewContainer& parent, const CRect& area)
{
	const UI::CCoord x = area.left, top = area.top, bottom = area.bottom;
	// Layout from area.left: "<" 0 to 18, the menu 20 to 146, ">" 148 to 166, the name 170 to 222
	// and SAVE from 224 to the right edge.
	auto* previous = makeButton (CRect (x, top, x + 18, bottom), kPreviousPresetTag, "<");
	previous->setTooltipText ("Previous preset");
	parent.addView (previous);
	// controls lists the views the question hides while it is asked.
	controls.push_back (previous);

	menu = new PresetMenu (CRect (x + 20, top, x + 146, bottom), *this);
	menu->setFontColor (kColorText);
	menu->setBackColor (kColorPanel);
	menu->setFrameColor (kColorBorder);
	menu->setStyle (UI::kNoFrame);
	menu->setFont (UI::kNormalFontSmall);
	parent.addView (menu);
	controls.push_back (menu);

	auto* next = makeButton (CRect (x + 148, top, x + 166, bottom), kNextPresetTag, ">");
	next->setTooltipText ("Next preset");
	parent.addView (next);
	controls.push_back (next);

	nameField = new UI::CTextEdit (CRect (x + 170, top, x + 222, bottom), this, kPresetNameTag);
	nameField->setFontColor (kColorText);
	nameField->setBackColor (kColorControl);
	nameField->setFrameColor (kColorBorder);
	nameField->setHoriAlign (UI::kLeftText);
	auto font = UI::makeOwned<UI::CFontDesc> (*UI::kNormalFontSmall);
	font->setSize (10);
	nameField->setFont (font);
	nameField->setTooltipText ("The name Save gives the preset");
	parent.addView (nameField);
	controls.push_back (nameField);

	auto* saveButton = makeButton (CRect (x + 224, top, area.right, bottom), kSavePresetTag, "SAVE");
	saveButton->setTooltipText ("Save the parameters as a preset of your own");
	parent.addView (saveButton);
	controls.push_back (saveButton);

	// The question reuses the name field's font.
	buildQuestion (parent, area, font.get ());

	// The menu exists now, so rescan fills it. The name field starts with the current preset's
	// name.
	rescan ();
	if (current.isSet ())
		nameField->setText (current.name);
	updateShown ();
}

void PresetBar::buildQuestion (UI::CViewContainer& parent, const CRect& area, UI::CFontDesc* font)
{
	// The question SAVE asks before it replaces a preset, in the bar's place while it is asked.
	const UI::CCoord x = area.left, top = area.top, bottom = area.bottom;
	// The question covers 0 to 170, YES 174 to 216 and NO 218 to the right edge: the same area as
	// the bar's controls.
	question = new UI::CTextLabel (CRect (x, top, x + 170, bottom));
	question->setMouseEnabled (false);
	question->setBackColor (kColorTransparent);
	question->setFrameColor (kColorTransparent);
	question->setFontColor (kColorAlert);
	question->setHoriAlign (UI::kRightText);
	question->setStyle (UI::kNoFrame);
	question->setFont (font);
	parent.addView (question);
	replaceButton = makeButton (CRect (x + 174, top, x + 216, bottom), kReplacePresetTag, "YES");
	keepButton = makeButton (CRect (x + 218, top, area.right, bottom), kKeepPresetTag, "NO");
	for (UI::CTextButton* answer : {replaceButton, keepButton})
	{
		// YES is drawn in the alert colour.
		setFace (answer, kColorControl, answer == replaceButton ? kColorAlert : kColorText);
		parent.addView (answer);
	}
	// Starts the question views and the bar's controls with the visibility that
	// isAskingBeforeReplacing calls for.
	showQuestion (isAskingBeforeReplacing ());
}

void PresetBar::rescan ()
{
	// The list is rebuilt even before build, so step and save work on fresh files.
	presets = listPresets (folders);
	menuIndexOfEntry.clear ();
	if (!menu)
		return;
	menu->removeAllEntry ();
	// menuIndexOfEntry maps a preset's index to its menu entry, where the separator takes an entry
	// of its own. With two factory presets and one user preset, the entries are 0 and 1, the
	// separator 2 and the user preset 3, giving {0, 1, 3}.
	for (size_t i = 0; i < presets.size (); ++i)
	{
		// The factory library first, then the user's own after a line.
		if (i > 0 && presets[i - 1].factory && !presets[i].factory)
			menu->addSeparator ();
		menuIndexOfEntry.push_back (menu->getNbEntries ());
		menu->addEntry (presets[i].name);
	}
	if (auto index = currentIndex ())
		menu->setCurrent (menuIndexOfEntry[*index], true);
	else
		menu->clearCurrent ();
}

// A preset a host named without its file is found by its name; one named by its file, by the file
// itself, however the host wrote its path ("/" or "\\", another case of letters on Windows).
std::optional<size_t> PresetBar::currentIndex () const
{
	if (!current.isSet ())
		return std::nullopt;
	// The first entry that matches wins.
	for (size_t i = 0; i < presets.size (); ++i)
		if (current.path.empty () ? sameName (presets[i].name, current.name) : sameFile (presets[i].path, current.path))
			return i;
	return std::nullopt;
}

void PresetBar::applyChangedValues (const DeviceState& state)
{
	// While applying is set, parameterChanged ignores the edits this loop causes.
	applying = true;
	// All changes form one group edit.
	controller.startGroupEdit ();
	for (int32 index = 0; index < controller.getParameterCount (); ++index)
	{
		ParameterInfo info {};
		if (controller.getParameterInfo (index, info) != kResultOk)
			continue;
		bool held = false;
		const double value = state.getNormalized (info.id, &held);
		// Parameters the state does not hold, or that lie within kSameValue of the current value,
		// send no edit; 0.5 against 0.5000004 is skipped.
		if (!held || std::abs (value - controller.getParamNormalized (info.id)) <= kSameValue)
			continue;
		controller.beginEdit (info.id);
		// setParamNormalized updates the controller's own value, and performEdit passes it on
		// inside the begin and end edit pair.
		controller.setParamNormalized (info.id, value);
		controller.performEdit (info.id, value);
		controller.endEdit (info.id);
	}
	controller.finishGroupEdit ();
	applying = false;
}

void PresetBar::setCurrent (const PresetEntry& entry, const DeviceState& state)
{
	current.path = entry.path;
	current.name = entry.name;
	current.values = state;
	refresh ();
}

void PresetBar::refresh ()
{
	// Recomputes edited and drops any message, so the bar shows the preset again.
	edited = differsFromPreset (controller, current);
	messageShown = false;
	if (menu)
	{
		if (auto index = currentIndex ())
			menu->setCurrent (menuIndexOfEntry[*index], true);
		else
			menu->clearCurrent ();
	}
	// Without a current preset, the name field keeps what the user typed.
	if (nameField && current.isSet ())
		nameField->setText (current.name);
	updateShown ();
}

void PresetBar::findPresetOfParameters ()
{
	rescan ();
	// The first listed preset whose values equal the current parameters becomes current; when none
	// does, only refresh runs.
	const DeviceState shown = deviceStateOfParameters (controller);
	for (const PresetEntry& entry : presets)
	{
		PresetContents contents;
		std::string why;
		if (readPresetFile (entry.path, contents, why) && sameDeviceValues (stateOf (contents), shown))
		{
			setCurrent (entry, stateOf (contents));
			return;
		}
	}
	refresh ();
}

bool PresetBar::load (size_t index)
{
	if (index >= presets.size ())
		return false;
	const PresetEntry entry = presets[index];
	PresetContents contents;
	std::string why;
	if (!readPresetFile (entry.path, contents, why))
	{
		// A refused file leaves the parameters and the current preset untouched.
		showMessage ("Refused: " + why, "\"" + entry.name + "\" was not loaded: " + why + " (" + entry.path + ")");
		return false;
	}
	const DeviceState state = stateOf (contents);
	// The values are applied before setCurrent, so the edited test in refresh compares them with
	// the new preset and finds no difference.
	applyChangedValues (state);
	setCurrent (entry, state);
	if (onDone)
		onDone ("Applied the preset \"" + entry.name + "\"");
	return true;
}

bool PresetBar::step (int32 direction)
{
	rescan ();
	if (presets.empty ())
	{
		explainNoPresets ();
		return false;
	}
	const auto count = static_cast<int64> (presets.size ());
	// With no current preset, forward starts at the first preset and backward at the last.
	// Otherwise it wraps: with 5 presets, index 0 going back gives (0 - 1 + 5) % 5 = 4, and index
	// 4 going forward gives 0.
	int64 next = direction > 0 ? 0 : count - 1;
	if (auto index = currentIndex ())
		next = (static_cast<int64> (*index) + (direction > 0 ? 1 : -1) + count) % count;
	return load (static_cast<size_t> (next));
}

bool PresetBar::save (const std::string& name)
{
	// Checks run in this order: the name's rules, a user folder, a factory name, then an existing
	// file.
	const PresetNameProblem problem = presetNameProblem (name);
	if (problem != PresetNameProblem::kNone)
	{
		showMessage (titleOf (problem), "A preset's name is its file's name: \"" + name + "\" cannot be one (" +
		                                    presetNameProblemText (problem) + ")");
		return false;
	}
	if (folders.user.empty ())
	{
		showMessage ("No folder to save in", "There is no folder for your presets");
		return false;
	}
	// The rescan comes before the factory check, so the check sees the folders as they are now.
	rescan ();
	if (isFactoryName (name))
	{
		showMessage ("Name of a factory preset",
		             "\"" + name + "\" is the name of a factory preset: give yours a name of its own");
		return false;
	}
	std::error_code error;
	// An existing file is not written yet: its name is kept and the question shown, and
	// answerReplaceQuestion finishes the save. A failure to check counts as no file.
	if (std::filesystem::exists (std::filesystem::u8path (folders.user + "/" + name + kPresetExtension), error))
	{
		nameToReplace = name;
		showQuestion (true);
		return false;
	}
	return write (name, "Saved the preset \"" + name + "\"");
}

// Where the menu looked, so that a user who expected the factory presets knows where they belong.
void PresetBar::explainNoPresets ()
{
	// The user folder first, then each factory folder, separated by commas.
	std::string searched = folders.user;
	for (const std::string& folder : folders.factory)
		searched += (searched.empty () ? "" : ", ") + folder;
	showMessage ("No presets found", "No presets in " + (searched.empty () ? std::string ("any folder") : searched) +
	                                     ": the factory presets are installed with the package (or by "
	                                     "install-bundle), and SAVE keeps yours");
}

bool PresetBar::isFactoryName (const std::string& name) const
{
	// Only factory entries count, compared without case, so a user preset of the same name does
	// not block a save.
	return std::any_of (presets.begin (), presets.end (),
	                    [&] (const PresetEntry& entry) { return entry.factory && sameName (entry.name, name); });
}

std::string PresetBar::getReplaceQuestion () const
{
	// Empty when no replacement is pending.
	return nameToReplace ? "Replace your preset \"" + *nameToReplace + "\"?" : std::string ();
}

void PresetBar::answerReplaceQuestion (bool replace)
{
	if (!nameToReplace)
		return;
	// The name is copied and cleared before writing, so a second answer finds nothing pending. NO
	// only reports.
	const std::string name = *nameToReplace;
	nameToReplace.reset ();
	showQuestion (false);
	if (replace)
		write (name, "Replaced the preset \"" + name + "\"");
	else if (onDone)
		onDone ("The preset \"" + name + "\" left as it was");
}

bool PresetBar::write (const std::string& name, const std::string& done)
{
	// What gets saved is the controller's parameters as they are now.
	const DeviceState state = deviceStateOfParameters (controller);
	const std::string path = folders.user + "/" + name + kPresetExtension;
	std::string why;
	if (!writeUserPreset (path, streamOf (state), why))
	{
		showMessage ("Not saved: " + why, "\"" + name + "\" was not saved: " + why);
		return false;
	}
	// After the rescan, every user entry whose name equals this one exactly (with case) is made
	// current in turn. When the listing spells it otherwise, current stays as it was.
	rescan ();
	for (const PresetEntry& entry : presets)
		if (!entry.factory && entry.name == name)
			setCurrent (entry, state);
	if (onDone)
		onDone (done);
	return true;
}

void PresetBar::showQuestion (bool asked)
{
	// Before build there is no question to show.
	if (!question)
		return;
	question->setText (getReplaceQuestion ());
	question->invalid ();
	// Asking hides every bar control and shows the question, YES and NO; not asking does the
	// reverse.
	for (UI::CView* control : controls)
		control->setVisible (!asked);
	for (UI::CView* view : std::initializer_list<UI::CView*> {question, replaceButton, keepButton})
		view->setVisible (asked);
}

void PresetBar::parameterChanged (ParamID)
{
	// Ignored while a preset is being applied, or when no preset is current.
	if (applying || !current.isSet ())
		return;
	const bool nowEdited = differsFromPreset (controller, current);
	// Redraws only when the edited state flips, or to replace a message that is shown.
	if (nowEdited != edited || messageShown)
	{
		edited = nowEdited;
		messageShown = false;
		updateShown ();
	}
}

void PresetBar::componentStateRestored ()
{
	// A restored state is compared again with the current preset; with none, a preset with the
	// same values is searched for.
	if (current.isSet ())
		refresh ();
	else
		findPresetOfParameters ();
}

void PresetBar::currentPresetChanged ()
{
	// The list is rescanned before refresh, so the new current preset can be found in it.
	rescan ();
	refresh ();
}

void PresetBar::showMessage (const std::string& text, const std::string& detail)
{
	// While messageShown is set, updateShown leaves the text and tooltip alone.
	messageShown = true;
	shown = text;
	if (menu)
	{
		menu->setFontColor (kColorAlert);
		menu->setTooltipText (detail);
		menu->invalid ();
	}
}

void PresetBar::updateShown ()
{
	if (messageShown)
		return;
	// "No preset", "name *" when edited, or just the name.
	shown = !current.isSet () ? kNoPreset : edited ? current.name + " *" : current.name;
	// The tooltip names the file, or only the name when the host gave no file.
	const std::string& where = current.path.empty () ? current.name : current.path;
	if (menu)
	{
		menu->setFontColor (!current.isSet () ? kColorDimText : kColorText);
		menu->setTooltipText (!current.isSet () ? "Choose a preset" : edited ? where + " (edited)" : where);
		menu->invalid ();
	}
}

void PresetBar::valueChanged (UI::CControl* control)
{
	if (!control)
		return;
	// A push button reports a click twice, pressed and let go: it acts on the press.
	if (auto* button = dynamic_cast<UI::CTextButton*> (control); button && button->getValue () < button->getMax ())
		return;
	switch (control->getTag ())
	{
		case kPreviousPresetTag: step (-1); break;
		case kNextPresetTag: step (1); break;
		case kSavePresetTag:
			// SAVE uses the name field's text; without a field it does nothing.
			if (nameField)
				save (nameField->getText ());
			break;
		case kReplacePresetTag: answerReplaceQuestion (true); break;
		case kKeepPresetTag: answerReplaceQuestion (false); break;
		case kPresetMenuTag:
			// The chosen menu entry is looked up in menuIndexOfEntry to find its preset, and a
			// separator matches none.
			if (presets.empty ())
				explainNoPresets ();
			else if (menu)
				for (size_t i = 0; i < menuIndexOfEntry.size (); ++i)
					if (menuIndexOfEntry[i] == menu->getCurrentIndex (true))
					{
						// A refused preset leaves the menu on the one that still applies.
						if (!load (i) && currentIndex ())
							menu->setCurrent (menuIndexOfEntry[*currentIndex ()], true);
						break;
					}
			break;
		default: break;
	}
}

} // namespace Zorvani
