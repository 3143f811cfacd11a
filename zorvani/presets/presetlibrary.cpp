/*
 * Finds the platform's preset folders, lists the preset files in them, builds and reads the XML
 * meta information, checks preset names, and reads and writes whole preset files. presetFolders
 * starts from platformFolders and lets two environment variables replace the result. listPresets
 * scans those folders with addFolder and puts the factory entries before the user's. Reading
 * collects a file's bytes under a size cap and passes them to readPresetBytes for checking.
 * Writing goes through presetBytes, first makes the folder with makeSharedFolders, and then calls
 * writeFileAtomically; meta values are written by appendAttribute and found again by a plain text
 * search in metaInfoValue.
 */
#include "presets/presetlibrary.h"

#include "foundation/atomicwrite.h"
#include "foundation/split.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
#endif

namespace Zorvani {

namespace fs = std::filesystem;

namespace {

// The attribute that names a preset's file, as hosts name it in a stream's attributes.
constexpr const char* kFilePathAttribute = "FilePathString";

// <vendor>/<plug-in> below every preset folder, as hosts address the presets of one plug-in.
constexpr const char* kVendorAndPlugIn = "Zorvani/Zorvani";

#ifdef _WIN32
// Separates the folders in ZORVANI_FACTORY_PRESETS, as PATH does on Windows.
constexpr char kListSeparator = ';';

// Returns the folder's UTF-16 path as UTF-8, or empty when the folder cannot be found or its path
// is empty.
std::string knownFolder (REFKNOWNFOLDERID id)
{
	PWSTR wide = nullptr;
	std::string result;
	if (SUCCEEDED (SHGetKnownFolderPath (id, 0, nullptr, &wide)))
	{
		// The first call only measures: with a length of -1 the size it gives counts the
		// terminating null.
		int size = WideCharToMultiByte (CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
		// A size of 1 is only the null, that is, an empty path; for "C:\Users" the size is 9, and
		// the resize below leaves 8 bytes.
		if (size > 1)
		{
			result.resize (static_cast<size_t> (size));
			WideCharToMultiByte (CP_UTF8, 0, wide, -1, result.data (), size, nullptr, nullptr);
			result.resize (static_cast<size_t> (size - 1));
		}
	}
	// Freed on every path; CoTaskMemFree does nothing with a null pointer.
	CoTaskMemFree (wide);
	return result;
}

PresetFolders platformFolders ()
{
	PresetFolders folders;
	// A folder that cannot be found leaves its field empty, so listPresets and
	// makeUserPresetFolder skip it.
	const std::string documents = knownFolder (FOLDERID_Documents);
	if (!documents.empty ())
		folders.user = documents + "\\VST3 Presets\\Zorvani\\Zorvani";
	const std::string programData = knownFolder (FOLDERID_ProgramData);
	if (!programData.empty ())
		folders.factory.push_back (programData + "\\VST3 Presets\\Zorvani\\Zorvani");
	return folders;
}
#else
// Separates the folders in ZORVANI_FACTORY_PRESETS, as PATH does on this platform.
constexpr char kListSeparator = ':';

PresetFolders platformFolders ()
{
	PresetFolders folders;
	// An unset or empty HOME leaves the user folder empty, and then no user presets are listed or
	// saved.
	if (const char* home = std::getenv ("HOME"); home && *home)
		folders.user = std::string (home) + "/.vst3/presets/" + kVendorAndPlugIn;
	// Both shared folders are always listed; listPresets lists a preset found in both only once.
	for (const char* shared : {"/usr/share/vst3/presets/", "/usr/local/share/vst3/presets/"})
		folders.factory.push_back (std::string (shared) + kVendorAndPlugIn);
	return folders;
}
#endif

// Names are kept as UTF-8 strings; converting through u8path and u8string keeps non-ASCII names
// intact where the native path is wide.
fs::path pathOf (const std::string& utf8) { return fs::u8path (utf8); }

std::string utf8Of (const fs::path& path)
{
	const auto text = path.u8string ();
	return std::string (text.begin (), text.end ());
}


// Compares byte by byte with ASCII case folded, so "apple" < "Banana" < "cello". Bytes above ASCII
// compare by their value.
bool lessByName (const PresetEntry& a, const PresetEntry& b)
{
	return std::lexicographical_compare (
	    a.name.begin (), a.name.end (), b.name.begin (), b.name.end (), [] (char x, char y) {
		    return std::tolower (static_cast<unsigned char> (x)) < std::tolower (static_cast<unsigned char> (y));
	    });
}

// Reads only the top level of the folder. A missing or unreadable folder adds nothing, and an
// error partway through keeps the entries found so far.
void addFolder (const std::string& folder, bool factory, std::vector<PresetEntry>& entries)
{
	std::error_code error;
	fs::directory_iterator it (pathOf (folder), error);
	if (error)
		return;
	// The error_code form of increment reports failure in error instead of throwing.
	for (; it != fs::directory_iterator (); it.increment (error))
	{
		if (error)
			break;
		const fs::path& path = it->path ();
		// Folders and other non-regular files are skipped even when their name ends in the preset
		// extension.
		if (path.extension () != kPresetExtension || !it->is_regular_file (error))
			continue;
		entries.push_back ({utf8Of (path.stem ()), utf8Of (path), factory});
	}
}

// Quotes are escaped because every value is written inside double quotes.
std::string escapedXml (const std::string& text)
{
	std::string out;
	for (char c : text)
	{
		switch (c)
		{
			case '&': out += "&amp;"; break;
			case '<': out += "&lt;"; break;
			case '>': out += "&gt;"; break;
			case '"': out += "&quot;"; break;
			default: out += c;
		}
	}
	return out;
}

// Decodes in a single left-to-right pass, so "&amp;lt;" becomes "&lt;", not "<". An '&' that
// starts none of these entities is kept as it is.
std::string unescapedXml (const std::string& text)
{
	static const std::pair<const char*, char> kEntities[] = {
	    {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
	std::string out;
	for (size_t i = 0; i < text.size ();)
	{
		bool replaced = false;
		// compare stops at the end of text, so an entity cut off at the end does not match and is
		// copied byte by byte.
		for (const auto& [entity, c] : kEntities)
			if (text.compare (i, std::char_traits<char>::length (entity), entity) == 0)
			{
				out += c;
				i += std::char_traits<char>::length (entity);
				replaced = true;
				break;
			}
		if (!replaced)
			out += text[i++];
	}
	return out;
}

// Every attribute is one self-closing Attr line with id before value; metaInfoValue relies on this
// order when it reads a value back.
void appendAttribute (std::string& xml, const char* id, const std::string& value)
{
	xml += "\t<Attr id=\"";
	xml += id;
	xml += "\" value=\"" + escapedXml (value) + "\" type=\"string\" flags=\"writeProtected\"/>\n";
}

// Only text is folded to upper case, so upper must already be given in capitals: "nul" matches
// "NUL".
bool equalsIgnoringCase (std::string_view text, std::string_view upper)
{
	return text.size () == upper.size () &&
	       std::equal (text.begin (), text.end (), upper.begin (),
	                   [] (char a, char b) { return std::toupper (static_cast<unsigned char> (a)) == b; });
}

/** Whether Windows takes a file of this name for a device: the part before the first dot, blanks
    at its end left out, is a device's name, whatever the extension (NUL.txt is NUL). */
bool isDeviceName (const std::string& name)
{
	// With no dot, find gives npos and substr keeps the whole name.
	std::string_view base (name);
	base = base.substr (0, base.find ('.'));
	// For example, "NUL .txt" becomes "NUL" and still counts as a device.
	while (!base.empty () && base.back () == ' ')
		base.remove_suffix (1);
	for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
		if (equalsIgnoringCase (base, device))
			return true;
	// A base shorter than three bytes gives a shorter prefix, which fails the size check in
	// equalsIgnoringCase.
	const std::string_view prefix = base.substr (0, 3);
	if (!equalsIgnoringCase (prefix, "COM") && !equalsIgnoringCase (prefix, "LPT"))
		return false;
	// A digit, or the superscripts 1, 2 and 3 of Latin-1 in UTF-8, which Windows counts as digits here.
	const std::string_view number = base.substr (3);
	// Exactly one digit, so "COM0" and "LPT9" are devices and "COM10" is not.
	const bool digit = number.size () == 1 && std::isdigit (static_cast<unsigned char> (number[0]));
	return digit || number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

/** Made as the user's other folders are, for hosts and other programs to read (the atomic writer
    would make missing ones private); whether the folder is there now. */
bool makeSharedFolders (const fs::path& folder)
{
	// The error from creation is ignored. The result depends only on whether the folder exists
	// afterwards, so a folder that was already there gives true.
	std::error_code error;
	fs::create_directories (folder, error);
	return fs::is_directory (folder, error);
}

} // namespace

// A variable that is set replaces the platform's value even when it is empty; an empty
// ZORVANI_USER_PRESETS leaves no user folder.
PresetFolders presetFolders ()
{
	PresetFolders folders = platformFolders ();
	if (const char* user = std::getenv ("ZORVANI_USER_PRESETS"))
		folders.user = user;
	if (const char* factory = std::getenv ("ZORVANI_FACTORY_PRESETS"))
		folders.factory = splitNonEmpty (factory, kListSeparator);
	return folders;
}

std::vector<PresetEntry> listPresets (const PresetFolders& folders)
{
	std::vector<PresetEntry> factory;
	for (const std::string& folder : folders.factory)
		addFolder (folder, true, factory);
	// std::unique drops only neighbouring equal names, so sorting must come first. Because
	// std::sort is not stable, which folder's copy remains is not fixed. Names that differ only in
	// case sort together but are both kept, since unique compares exactly.
	std::sort (factory.begin (), factory.end (), lessByName);
	// One library installed in two shared folders is listed once.
	factory.erase (std::unique (factory.begin (), factory.end (),
	                            [] (const PresetEntry& a, const PresetEntry& b) { return a.name == b.name; }),
	               factory.end ());
	std::vector<PresetEntry> user;
	// User presets are not checked against factory names, so a shared name appears once in each
	// part of the list.
	if (!folders.user.empty ())
		addFolder (folders.user, false, user);
	std::sort (user.begin (), user.end (), lessByName);
	// The factory part comes first and the user part follows.
	factory.insert (factory.end (), user.begin (), user.end ());
	return factory;
}

// MusicalCategory and MediaComment are added only when they are non-empty. Name is always written,
// even when it is empty.
std::string presetMetaInfo (const std::string& name, const std::string& category, const std::string& description)
{
	std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MetaInfo>\n";
	appendAttribute (xml, "MediaType", "VstPreset");
	appendAttribute (xml, "PlugInName", "Zorvani");
	appendAttribute (xml, "PlugInCategory", kPresetPlugInCategory);
	appendAttribute (xml, "Name", name);
	if (!category.empty ())
		appendAttribute (xml, "MusicalCategory", category);
	if (!description.empty ())
		appendAttribute (xml, "MediaComment", description);
	xml += "</MetaInfo>\n";
	return xml;
}

std::string currentPresetMetaInfo (const CurrentPreset& preset)
{
	// A preset with no file has no path to put in the meta information, so nothing is written.
	if (!preset.isSet () || preset.path.empty ())
		return {};
	std::string xml = presetMetaInfo (preset.name, "", "");
	std::string path;
	appendAttribute (path, kFilePathAttribute, preset.path);
	// The path attribute goes just before the closing tag that presetMetaInfo has just appended,
	// so rfind always finds it.
	return xml.insert (xml.rfind ("</MetaInfo>"), path);
}

std::string currentPresetPathOf (const std::string& metaInfo) { return metaInfoValue (metaInfo, kFilePathAttribute); }

// Returns the first attribute whose id matches. Because escaping turns every quote inside a value
// into &quot;, an id written by appendAttribute cannot appear inside another attribute's value.
// For example, value="A &amp; B" gives "A & B".
std::string metaInfoValue (const std::string& xml, const std::string& id)
{
	const std::string key = "id=\"" + id + "\"";
	size_t at = xml.find (key);
	if (at == std::string::npos)
		return {};
	const size_t end = xml.find ('>', at);
	// The search stops at the next '>', so a value= belonging to a later element is never read.
	const std::string attribute = xml.substr (at, end == std::string::npos ? std::string::npos : end - at);
	const size_t start = attribute.find ("value=\"");
	if (start == std::string::npos)
		return {};
	// 7 is the length of the text value=" .
	const size_t close = attribute.find ('"', start + 7);
	if (close == std::string::npos)
		return {};
	return unescapedXml (attribute.substr (start + 7, close - start - 7));
}

// The rules are checked in order and the first one broken is returned: " CON" gives kBlankAtEnd,
// not kDeviceName.
PresetNameProblem presetNameProblem (const std::string& name)
{
	if (name.empty ())
		return PresetNameProblem::kEmpty;
	// The limit counts bytes, so 40 characters of three bytes each (120 bytes) still pass.
	if (name.size () > kMaxPresetNameBytes)
		return PresetNameProblem::kTooLong;
	for (char c : name)
		if (static_cast<unsigned char> (c) < 0x20 || std::string ("/\\:*?\"<>|").find (c) != std::string::npos)
			return PresetNameProblem::kForbiddenCharacter;
	if (name.front () == ' ' || name.back () == ' ')
		return PresetNameProblem::kBlankAtEnd;
	if (name.front () == '.' || name.back () == '.')
		return PresetNameProblem::kDotAtEnd;
	// The device check runs on every platform, not only on Windows.
	if (isDeviceName (name))
		return PresetNameProblem::kDeviceName;
	return PresetNameProblem::kNone;
}

std::string presetNameProblemText (PresetNameProblem problem)
{
	switch (problem)
	{
		// kNone has no text; it falls through to the empty string below.
		case PresetNameProblem::kNone: break;
		case PresetNameProblem::kEmpty: return "empty";
		case PresetNameProblem::kTooLong: return "longer than " + std::to_string (kMaxPresetNameBytes) + " bytes";
		case PresetNameProblem::kForbiddenCharacter: return "/ \\ : * ? \" < > | or a control character in it";
		case PresetNameProblem::kBlankAtEnd: return "a blank at its start or end";
		case PresetNameProblem::kDotAtEnd: return "a dot at its start or end";
		case PresetNameProblem::kDeviceName:
			return "on Windows CON, PRN, AUX, NUL, COM0-9 and LPT0-9 are devices, with any extension";
	}
	return {};
}

bool readPresetFile (const std::string& path, PresetContents& contents, std::string& why)
{
	// Binary mode keeps the bytes exactly as they are in the file.
	std::ifstream file (pathOf (path), std::ios::binary);
	if (!file)
	{
		why = "the file cannot be opened";
		return false;
	}
	std::vector<Steinberg::uint8> bytes;
	char buffer[4096];
	// The last, partial block makes read fail but leaves gcount above zero, so it is still
	// appended; the next read gives 0 and ends the loop.
	while (file.read (buffer, sizeof (buffer)) || file.gcount () > 0)
	{
		bytes.insert (bytes.end (), buffer, buffer + file.gcount ());
		// The cap is four chunks, 4 × 1,048,576 = 4,194,304 bytes, and reading stops as soon as it
		// is passed instead of loading a huge file whole.
		if (bytes.size () > 4 * static_cast<size_t> (kMaxPresetChunkSize))
		{
			why = "the file is too large for a preset of this plug-in";
			return false;
		}
	}
	return readPresetBytes (bytes, contents, &why);
}

bool writePresetFile (const std::string& path, const PresetContents& contents, std::string& why)
{
	// presetBytes gives an empty vector when writePreset fails.
	const std::vector<Steinberg::uint8> bytes = presetBytes (contents);
	if (bytes.empty ())
	{
		why = "the preset cannot be written";
		return false;
	}
	// Creating the folder here first gives missing folders the usual shared permissions. Its
	// result is ignored because writeFileAtomically reports any failure to write.
	makeSharedFolders (pathOf (path).parent_path ());
	return writeFileAtomically (path, bytes, why);
}

std::string makeUserPresetFolder ()
{
	const std::string folder = presetFolders ().user;
	// The folder is returned only when it exists after the attempt to make it.
	return !folder.empty () && makeSharedFolders (pathOf (folder)) ? folder : std::string ();
}

std::string presetNameOfPath (const std::string& path) { return utf8Of (pathOf (path).stem ()); }

// The preset gets no controller chunk, its name comes from the file name, and its category is
// "User".
bool writeUserPreset (const std::string& path, const std::vector<Steinberg::uint8>& componentState, std::string& why)
{
	PresetContents contents;
	contents.componentState = componentState;
	contents.metaInfo = presetMetaInfo (presetNameOfPath (path), "User", "");
	// Without processor state the file would not pass readPreset, so nothing is written.
	if (componentState.empty ())
	{
		why = "the preset cannot be written";
		return false;
	}
	return writePresetFile (path, contents, why);
}

} // namespace Zorvani
