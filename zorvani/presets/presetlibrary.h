// Where presets live and what a folder of them offers. VST 3 hosts look for a
// plug-in's presets in <folder>/<vendor>/<plug-in>/, one .vstpreset file per
// preset, named as the preset: the user's own folder, where saving writes, and
// the shared folders the factory library is installed into. The editor's bar
// and the hosts' own preset menus read the same files.
#pragma once

#include "presets/presetfile.h"
#include "plugin/currentpreset.h"

#include <string>
#include <vector>

namespace Zorvani {

constexpr const char* kPresetExtension = ".vstpreset";
/** What the meta information names as the plug-in's category (the class's sub-categories). */
constexpr const char* kPresetPlugInCategory = "Instrument|External";

struct PresetFolders
{
	/** Where the user's presets are saved and found. */
	std::string user;
	/** Where the factory library is installed; read only. */
	std::vector<std::string> factory;
};

struct PresetEntry
{
	std::string name;
	std::string path;
	bool factory = false;
};

/** The folders hosts use on this platform. ZORVANI_USER_PRESETS replaces the user's folder and
    ZORVANI_FACTORY_PRESETS (a list, separated as PATH is) the factory folders, so that tests
    and portable set-ups never touch the real ones. */
PresetFolders presetFolders ();

/** The presets of the folders in the order a menu shows them: the factory library, then the
    user's own, each sorted by name. A user preset of a factory preset's name is listed too. */
std::vector<PresetEntry> listPresets (const PresetFolders& folders);

/** The meta information of a preset: media type, plug-in name and category, the preset's name,
    its category and its description, as the XML the preset file format carries. */
std::string presetMetaInfo (const std::string& name, const std::string& category, const std::string& description);

/** The meta information of a state that came from the current preset: the preset's name and its
    file (the attribute hosts pass a preset's path by), so that the state names it again when it is
    read back; empty for a preset without a file. */
std::string currentPresetMetaInfo (const CurrentPreset& preset);
/** The file of the preset that a state's meta information names; empty when it names none. */
std::string currentPresetPathOf (const std::string& metaInfo);

/** A value of the meta information by its attribute identifier; empty when it has none. */
std::string metaInfoValue (const std::string& xml, const std::string& id);

/** The longest name a preset may have, in bytes of UTF-8: its file's name stays well inside
    what every file system takes. */
constexpr size_t kMaxPresetNameBytes = 120;

/** The rule a name breaks that keeps it from being a preset's file name. The rules are the same
    on every platform, since a preset saved on Linux may be moved to Windows. */
enum class PresetNameProblem
{
	kNone,
	kEmpty,
	kTooLong,
	/** a folder separator, a character Windows refuses in file names, or a control character */
	kForbiddenCharacter,
	/** Windows drops blanks at a name's end, and a leading one sorts the preset out of place */
	kBlankAtEnd,
	/** a leading dot hides the file on Linux, Windows drops a trailing one */
	kDotAtEnd,
	/** CON, PRN, AUX, NUL, COM0-9 or LPT0-9 (or COM and LPT with a superscript 1, 2 or 3), and the
	    console's CONIN$ and CONOUT$, in any case and before any extension: on Windows such a file
	    is the device itself */
	kDeviceName,
};

PresetNameProblem presetNameProblem (const std::string& name);

/** The rule in a few words for the user: "longer than 120 bytes". */
std::string presetNameProblemText (PresetNameProblem problem);

inline bool isValidPresetName (const std::string& name) { return presetNameProblem (name) == PresetNameProblem::kNone; }

/** Reads and checks a whole preset file; false with the reason in why. */
bool readPresetFile (const std::string& path, PresetContents& contents, std::string& why);

/** Writes a preset file whole or not at all, creating its folder (writeFileAtomically: two
    writers of one preset never meet in a temporary file); false with the reason in why. */
bool writePresetFile (const std::string& path, const PresetContents& contents, std::string& why);

/** The user's preset folder, made as writePresetFile makes it when missing; empty when there is
    none or it cannot be made. */
std::string makeUserPresetFolder ();

/** The name a preset's file gives it: the file's name without folder and extension. */
std::string presetNameOfPath (const std::string& path);

/** Saves the processor's state as a preset of the user's at path, with the meta information that
    names it (after its file) in hosts' lists; the editor's SAVE and the application's save both
    write their presets here. False with the reason in why. */
bool writeUserPreset (const std::string& path, const std::vector<Steinberg::uint8>& componentState,
                      std::string& why);

} // namespace Zorvani
