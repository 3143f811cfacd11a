/*
 * Builds the module information a host reads from a loaded module's factory and writes it to
 * standard output or to a file. moduleInfoJson reads the factory info, then each class through
 * IPluginFactory2; classEntry adds the class's snapshot images, found by listing the bundle's
 * Snapshots folder through filesIn and snapshotsOf. runModuleInfoCommand parses its arguments,
 * loads the module and writes the text to a ".part" file first, which replaceFile then moves over
 * the target.
 */
#include "cli/moduleinfocommand.h"

#include "hosting/hostsession.h"
#include "foundation/split.h"

#include "pluginterfaces/base/ipluginbase.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <regex>
#include <vector>

#if SMTG_OS_WINDOWS
#include "foundation/utf.h"

#include <windows.h>
#endif

namespace Zorvani {
namespace Host {

namespace {

/** Moves from over to, replacing what to holds (rename does not replace a file on Windows). */
bool replaceFile (const std::string& from, const std::string& to)
{
#if SMTG_OS_WINDOWS
	// MoveFileExW returns nonzero on success, so the comparison turns it into the same
	// true-on-success result the rename branch gives.
	return MoveFileExW (toWide (from).c_str (), toWide (to).c_str (), MOVEFILE_REPLACE_EXISTING) != 0;
#else
	return std::rename (from.c_str (), to.c_str ()) == 0;
#endif
}

using namespace Steinberg;
using nlohmann::ordered_json;


// Sorting fixes the order of the snapshot list whatever order the directory returns. A folder that
// cannot be opened gives an empty list. Entries such as "." and ".." are kept, but the snapshot
// pattern never matches them.
std::vector<std::string> filesIn (const std::string& folder)
{
	std::vector<std::string> names;
#if SMTG_OS_WINDOWS
	// The wide functions: the narrow ones take the ANSI code page, not UTF-8.
	if (_WDIR* dir = _wopendir (toWide (folder).c_str ()))
	{
		while (_wdirent* entry = _wreaddir (dir))
			names.push_back (fromWide (entry->d_name));
		_wclosedir (dir);
	}
#else
	if (DIR* dir = opendir (folder.c_str ()))
	{
		while (dirent* entry = readdir (dir))
			names.emplace_back (entry->d_name);
		closedir (dir);
	}
#endif
	std::sort (names.begin (), names.end ());
	return names;
}

/** The class's images in Resources/Snapshots: <CID>_snapshot.png at scale 1, <CID>_snapshot_<F>x.png at F. */
ordered_json snapshotsOf (const std::string& cid, const std::string& bundlePath)
{
	ordered_json list = ordered_json::array ();
	// The pattern must match the whole file name, in any letter case. Group 2 holds the scale
	// text: "<CID>_snapshot_2x.png" gives "2" and "<CID>_snapshot_1.5x.png" gives "1.5", while
	// "<CID>_snapshot.png" leaves group 2 unmatched.
	const std::regex name (cid + "_snapshot(_([0-9]+(\\.[0-9]+)?)x)?\\.png", std::regex::icase);
	for (const std::string& file : filesIn (bundlePath + "/Contents/Resources/Snapshots"))
	{
		std::smatch match;
		if (!std::regex_match (file, match, name))
			continue;
		// The group can hold only digits with an optional fraction, so stod always gets a number.
		// An unmatched group means the plain snapshot name, at scale 1.
		double scale = match[2].matched ? std::stod (match[2].str ()) : 1.0;
		list.push_back ({{"Scale Factor", scale}, {"Path", "Snapshots/" + file}});
	}
	return list;
}

// The keys are inserted in the order the JSON shows, because ordered_json keeps insertion order.
// The sub-category string is split at each '|' by splitNonEmpty.
ordered_json classEntry (const PClassInfo2& info, const std::string& bundlePath)
{
	const std::string cid = uidToString (info.cid);
	return {
	    {"CID", cid},
	    {"Category", info.category},
	    {"Name", info.name},
	    {"Vendor", info.vendor},
	    {"Version", info.version},
	    {"SDKVersion", info.sdkVersion},
	    {"Sub Categories", splitNonEmpty (info.subCategories, '|')},
	    {"Class Flags", info.classFlags},
	    {"Cardinality", info.cardinality},
	    {"Snapshots", snapshotsOf (cid, bundlePath)},
	};
}

} // namespace

// The module's "Version" is taken from the first class that reads successfully. It stays empty
// when there is no class or when the factory does not offer IPluginFactory2. In that second case
// the loop never runs and "Classes" is an empty array. "Compatibility" is always written as an
// empty array.
std::string moduleInfoJson (const Module& module, const std::string& bundlePath)
{
	IPluginFactory* factory = module.getFactory ();
	PFactoryInfo factoryInfo {};
	factory->getFactoryInfo (&factoryInfo);

	ordered_json classes = ordered_json::array ();
	std::string moduleVersion;
	// Every class description a host reads comes from the second version of the factory.
	FUnknownPtr<IPluginFactory2> factory2 (factory);
	for (int32 i = 0; factory2 && i < factory->countClasses (); ++i)
	{
		PClassInfo2 info {};
		if (factory2->getClassInfo2 (i, &info) != kResultOk)
			continue;
		if (moduleVersion.empty ())
			moduleVersion = info.version;
		classes.push_back (classEntry (info, bundlePath));
	}

	const ordered_json json = {
	    {"Name", bundleName (bundlePath)},
	    {"Version", moduleVersion},
	    {"Factory Info",
	     {
	         {"Vendor", factoryInfo.vendor},
	         {"URL", factoryInfo.url},
	         {"E-Mail", factoryInfo.email},
	         {"Flags",
	          {
	              {"Unicode", (factoryInfo.flags & PFactoryInfo::kUnicode) != 0},
	              {"Classes Discardable", (factoryInfo.flags & PFactoryInfo::kClassesDiscardable) != 0},
	              {"Component Non Discardable", (factoryInfo.flags & PFactoryInfo::kComponentNonDiscardable) != 0},
	          }},
	     }},
	    {"Compatibility", ordered_json::array ()},
	    {"Classes", classes},
	};
	// The text is indented by two spaces and ends with a newline, so both stdout and the file end
	// in one.
	return json.dump (2) + "\n";
}

const char* moduleInfoCommandUsage ()
{
	return "       zorvani-host moduleinfo [--output FILE] BUNDLE.vst3\n"
	       "  moduleinfo       the module information hosts read (moduleinfo.json), to FILE or stdout\n";
}

// "--output" takes the next argument only when one follows. A trailing "--output", any other flag
// or a second bundle falls to the usage branch and returns 2.
int runModuleInfoCommand (int argc, char** argv)
{
	std::string output;
	std::string bundle;
	for (int i = 1; i < argc; ++i)
	{
		std::string arg = argv[i];
		if (arg == "--output" && i + 1 < argc)
			output = argv[++i];
		else if (bundle.empty () && arg.rfind ("--", 0) != 0)
			bundle = arg;
		else
		{
			std::fprintf (stderr, "usage: %s", moduleInfoCommandUsage ());
			return 2;
		}
	}
	if (bundle.empty ())
	{
		std::fprintf (stderr, "usage: %s", moduleInfoCommandUsage ());
		return 2;
	}
	std::string error;
	auto module = Module::load (bundle, error);
	if (!module)
	{
		std::fprintf (stderr, "zorvani-host: %s\n", error.c_str ());
		return 1;
	}
	const std::string json = moduleInfoJson (*module, bundle);
	if (output.empty ())
	{
		std::fputs (json.c_str (), stdout);
		return 0;
	}
	// Written whole or not at all, so that a failed run leaves no half file for the build to keep.
	const std::string partial = output + ".part";
	// removeFile runs whichever step failed, so neither a ".part" file nor a half-written target
	// is left behind.
	if (!writeFile (partial, std::vector<uint8> (json.begin (), json.end ())) || !replaceFile (partial, output))
	{
		removeFile (partial);
		std::fprintf (stderr, "zorvani-host: cannot write %s\n", output.c_str ());
		return 1;
	}
	return 0;
}

} // namespace Host
} // namespace Zorvani
