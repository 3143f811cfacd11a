// The application's files on Windows, under wine: the state and the settings
// in the roaming application data folder of a user whose folder name has
// letters beyond any ANSI code page, presets beside them, the state's lock, and
// writes that fail half-way without harm to the file they were to replace.
#include "presets/presetlibrary.h"
#include "standalone/settings.h"
#include "standalone/statefile.h"
#include "foundation/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace Zorvani {
namespace {

using Steinberg::uint8;

const char* const kUserFolder = "C:\\users\\Zoë Ünïcode Ωμέγα";
const wchar_t* const kShellFolders = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

std::filesystem::path pathOf (const std::string& utf8) { return std::filesystem::path (toWide (utf8)); }

std::vector<uint8> bytesOf (const std::string& text) { return {text.begin (), text.end ()}; }

std::vector<uint8> contentOf (const std::string& path)
{
	std::vector<uint8> bytes;
	EXPECT_TRUE (readWholeFile (path, bytes)) << path;
	return bytes;
}

/** The names in a folder, as Windows lists them. */
std::set<std::string> namesIn (const std::string& folder)
{
	std::set<std::string> names;
	WIN32_FIND_DATAW found {};
	HANDLE search = FindFirstFileW ((toWide (folder) + L"\\*").c_str (), &found);
	if (search == INVALID_HANDLE_VALUE)
		return names;
	do
	{
		const std::string name = fromWide (found.cFileName);
		if (name != "." && name != "..")
			names.insert (name);
	} while (FindNextFileW (search, &found));
	FindClose (search);
	return names;
}

/** The names in a folder but the copies that wine's ReplaceFileW makes of a file it is to
    replace (rf<hex>.tmp) and leaves when it fails: Windows' own leaves none. */
std::set<std::string> namesOfOurs (const std::string& folder)
{
	std::set<std::string> names = namesIn (folder);
	for (auto name = names.begin (); name != names.end ();)
		name = name->rfind ("rf", 0) == 0 && name->size () > 4 && name->substr (name->size () - 4) == ".tmp"
		           ? names.erase (name)
		           : std::next (name);
	return names;
}

PresetContents factoryPreset ()
{
	PresetContents contents;
	std::string why;
	EXPECT_TRUE (readPresetFile (std::string (ZORVANI_FACTORY_PRESETS) + "\\Unison Quartet.vstpreset", contents, why))
	    << why;
	return contents;
}

/** The user's roaming application data folder moved into the Unicode user folder, as the
    registry of a user of that name has it; put back afterwards. */
class UnicodeUserFolder : public ::testing::Test
{
protected:
	void SetUp () override
	{
		std::error_code ignored;
		std::filesystem::remove_all (pathOf (kUserFolder), ignored);
		std::filesystem::create_directories (pathOf (roaming));
		ASSERT_EQ (RegOpenKeyExW (HKEY_CURRENT_USER, kShellFolders, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key),
		           ERROR_SUCCESS);
		wchar_t value[MAX_PATH] = {};
		DWORD size = sizeof (value);
		hadValue = RegQueryValueExW (key, L"AppData", nullptr, &valueType, reinterpret_cast<BYTE*> (value), &size) ==
		           ERROR_SUCCESS;
		original = value;
		// A run that crashed left its own folder there: the prefix's own is the default one.
		if (original.find (toWide (kUserFolder)) != std::wstring::npos)
			original = L"%USERPROFILE%\\AppData\\Roaming";
		setAppData (toWide (roaming), REG_EXPAND_SZ);
	}

	void TearDown () override
	{
		if (hadValue)
			setAppData (original, valueType);
		else
			RegDeleteValueW (key, L"AppData");
		RegCloseKey (key);
		std::error_code ignored;
		std::filesystem::remove_all (pathOf (kUserFolder), ignored);
	}

	const std::string roaming = std::string (kUserFolder) + "\\AppData\\Roaming";
	const std::string folder = roaming + "\\Zorvani";

private:
	void setAppData (const std::wstring& value, DWORD type)
	{
		ASSERT_EQ (RegSetValueExW (key, L"AppData", 0, type, reinterpret_cast<const BYTE*> (value.c_str ()),
		                           static_cast<DWORD> ((value.size () + 1) * sizeof (wchar_t))),
		           ERROR_SUCCESS);
	}

	HKEY key = nullptr;
	bool hadValue = false;
	DWORD valueType = REG_EXPAND_SZ;
	std::wstring original;
};

TEST_F (UnicodeUserFolder, StateSettingsAndPresetsRoundTripInTheRoamingFolder)
{
	ASSERT_EQ (defaultStatePath (), folder + "\\state.vstpreset");
	ASSERT_EQ (defaultSettingsPath (), folder + "\\settings");
	const PresetContents preset = factoryPreset ();

	{
		StateFile state (defaultStatePath ());
		ASSERT_TRUE (state.lock ());
		PresetContents loaded;
		std::string message;
		EXPECT_EQ (state.load (loaded, message), StateFile::LoadResult::kMissing) << message;
		std::string error;
		ASSERT_TRUE (state.save (presetBytes (preset), error)) << error;
		// A save over the first one replaces it.
		ASSERT_TRUE (state.save (presetBytes (preset), error)) << error;
	}
	StateFile state (defaultStatePath ());
	PresetContents loaded;
	std::string message;
	ASSERT_EQ (state.load (loaded, message), StateFile::LoadResult::kLoaded) << message;
	EXPECT_EQ (loaded.componentState, preset.componentState);
	EXPECT_EQ (loaded.controllerState, preset.controllerState);

	const AppSettings settings {"Zoë's MIDI Out Ω", "Вход MIDI"};
	std::string error;
	ASSERT_TRUE (writeSettings (defaultSettingsPath (), settings, error)) << error;
	const AppSettings read = readSettings (defaultSettingsPath ());
	EXPECT_EQ (read.midiOut, settings.midiOut);
	EXPECT_EQ (read.midiIn, settings.midiIn);

	// A preset as the application saves it and as the editor's preset bar does.
	const std::string saved = std::string (kUserFolder) + "\\Documents\\Ωμέγα.vstpreset";
	ASSERT_TRUE (writeFileAtomically (saved, presetBytes (preset), error)) << error;
	PresetContents reopened;
	ASSERT_TRUE (readPresetBytes (contentOf (saved), reopened));
	EXPECT_EQ (reopened.componentState, preset.componentState);
	const std::string barPreset = std::string (kUserFolder) + "\\Documents\\Zoë.vstpreset";
	ASSERT_TRUE (writePresetFile (barPreset, preset, error)) << error;
	ASSERT_TRUE (readPresetFile (barPreset, reopened, error)) << error;
	EXPECT_EQ (reopened.componentState, preset.componentState);

	// Nothing but the files themselves: no temporary file stays behind.
	EXPECT_EQ (namesIn (folder), (std::set<std::string> {".state.vstpreset.lock", "settings", "state.vstpreset"}));
	EXPECT_EQ (namesIn (std::string (kUserFolder) + "\\Documents"),
	           (std::set<std::string> {"Zoë.vstpreset", "Ωμέγα.vstpreset"}));
}

TEST_F (UnicodeUserFolder, AStateThatIsNotAPresetIsSetAsideAndWritesACrashCutShortAreRemoved)
{
	const std::string path = defaultStatePath ();
	std::string error;
	ASSERT_TRUE (writeFileAtomically (path, bytesOf ("not a preset"), error)) << error;
	ASSERT_TRUE (writeFileAtomically (path + ".tmp-1234-0", bytesOf ("half a write"), error)) << error;

	StateFile state (path);
	ASSERT_TRUE (state.lock ());
	PresetContents contents;
	std::string message;
	ASSERT_EQ (state.load (contents, message), StateFile::LoadResult::kSetAside) << message;

	const std::set<std::string> names = namesIn (folder);
	ASSERT_EQ (names.size (), 2u) << message;
	EXPECT_EQ (names.count (".state.vstpreset.lock"), 1u);
	const std::string aside = *std::next (names.begin ());
	EXPECT_EQ (aside.rfind ("state.vstpreset.damaged-", 0), 0u) << aside;
	EXPECT_EQ (contentOf (folder + "\\" + aside), bytesOf ("not a preset"));
	EXPECT_NE (message.find (folder + "\\" + aside), std::string::npos) << message;
}

TEST_F (UnicodeUserFolder, TheLockMakesASecondHolderRunWithoutSaving)
{
	const std::string path = defaultStatePath ();
	std::string error;
	ASSERT_TRUE (writeFileAtomically (path, presetBytes (factoryPreset ()), error)) << error;
	const std::vector<uint8> before = contentOf (path);
	{
		StateFile first (path);
		ASSERT_TRUE (first.lock ());
		StateFile second (path);
		EXPECT_FALSE (second.lock ());
		EXPECT_TRUE (second.isHeldElsewhere ());
		EXPECT_NE (second.getStatus ().find ("another Zorvani"), std::string::npos) << second.getStatus ();
		EXPECT_FALSE (second.save (bytesOf ("the second one's state"), error));
		EXPECT_EQ (contentOf (path), before);
		EXPECT_TRUE (first.save (before, error)) << error;
	}
	// The first one has ended: the state is free again.
	StateFile third (path);
	EXPECT_TRUE (third.lock ());
}

/** Something in the way of a replace, and what it leaves when it is gone. */
struct Obstacle
{
	const char* what;
	std::function<HANDLE (const std::wstring& target)> put; ///< returns a handle to close afterwards, or null
	std::function<void (const std::wstring& target)> clear;
};

TEST_F (UnicodeUserFolder, AWriteThatCannotReplaceTheFileLeavesItWholeAndNoTemporaryFile)
{
	const std::string path = folder + "\\Ωμέγα.vstpreset";
	const auto noClear = [] (const std::wstring&) {};
	const Obstacle obstacles[] = {
	    {"another program has it open without sharing its deletion (an editor, a virus scanner)",
	     [] (const std::wstring& target) {
		     return CreateFileW (target.c_str (), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
		                         OPEN_EXISTING, 0, nullptr);
	     },
	     noClear},
	    {"it is read-only",
	     [] (const std::wstring& target) {
		     SetFileAttributesW (target.c_str (), FILE_ATTRIBUTE_READONLY);
		     return HANDLE (nullptr);
	     },
	     [] (const std::wstring& target) { SetFileAttributesW (target.c_str (), FILE_ATTRIBUTE_NORMAL); }},
	};
	for (const Obstacle& obstacle : obstacles)
	{
		SCOPED_TRACE (obstacle.what);
		std::string error;
		ASSERT_TRUE (writeFileAtomically (path, bytesOf ("the old preset"), error)) << error;
		HANDLE held = obstacle.put (toWide (path));
		ASSERT_NE (held, INVALID_HANDLE_VALUE);
		EXPECT_FALSE (writeFileAtomically (path, bytesOf ("the new preset, which must not land"), error));
		EXPECT_NE (error.find ("cannot replace " + path), std::string::npos) << error;
		if (held)
			CloseHandle (held);
		obstacle.clear (toWide (path));
		EXPECT_EQ (contentOf (path), bytesOf ("the old preset"));
		EXPECT_EQ (namesOfOurs (folder), (std::set<std::string> {"Ωμέγα.vstpreset"}));
	}

	// A folder that cannot be made (a file has its name) stops the write before anything is written.
	std::string error;
	EXPECT_FALSE (writeFileAtomically (path + "\\inside.vstpreset", bytesOf ("x"), error));
	EXPECT_NE (error.find ("cannot create the folder"), std::string::npos) << error;
	EXPECT_EQ (contentOf (path), bytesOf ("the old preset"));
}

TEST_F (UnicodeUserFolder, AReplacedFileKeepsItsAttributes)
{
	const std::string path = folder + "\\settings";
	std::string error;
	ASSERT_TRUE (writeSettings (path, {"a", "b"}, error)) << error;
	ASSERT_TRUE (SetFileAttributesW (toWide (path).c_str (), FILE_ATTRIBUTE_HIDDEN));
	ASSERT_TRUE (writeSettings (path, {"c", "d"}, error)) << error;
	EXPECT_EQ (readSettings (path).midiOut, "c");
	const DWORD attributes = GetFileAttributesW (toWide (path).c_str ());
	EXPECT_NE (attributes & FILE_ATTRIBUTE_HIDDEN, 0u) << std::hex << attributes;
}

TEST (AppSettingsOnWindows, AFileSavedAgainByAWindowsEditorKeepsItsPortNames)
{
	const struct
	{
		const char* what;
		const char* text;
	} cases[] = {
	    {"as the application writes it", "midi-out=Zoë Out\nmidi-in=Zoë In\n"},
	    {"lines ended with CR LF", "midi-out=Zoë Out\r\nmidi-in=Zoë In\r\n"},
	    {"a byte order mark and CR LF", "\xEF\xBB\xBFmidi-out=Zoë Out\r\nmidi-in=Zoë In\r\n"},
	    {"a comment and a key of a later version", "# Zorvani\r\nmidi-rate=din\r\nmidi-out=Zoë Out\r\nmidi-in=Zoë In"},
	};
	wchar_t temporary[MAX_PATH] = {};
	ASSERT_GT (GetTempPathW (MAX_PATH, temporary), 0u);
	const std::string path = fromWide (temporary) + "zorvani-settings-Ωμέγα";
	for (const auto& entry : cases)
	{
		SCOPED_TRACE (entry.what);
		std::string error;
		ASSERT_TRUE (writeFileAtomically (path, bytesOf (entry.text), error)) << error;
		const AppSettings settings = readSettings (path);
		EXPECT_EQ (settings.midiOut, "Zoë Out");
		EXPECT_EQ (settings.midiIn, "Zoë In");
	}
	DeleteFileW (toWide (path).c_str ());

	// A name that could not be read back as it was is refused rather than remembered wrong.
	std::string error;
	EXPECT_FALSE (writeSettings (path, {"Out\r", ""}, error));
}

} // namespace
} // namespace Zorvani
