// zorvani-host: loads a VST 3 bundle exactly as a host does and prints what a
// host sees of it.
#include "cli/editorcommand.h"
#include "hosting/hostsession.h"
#include "hosting/module.h"
#include "cli/moduleinfocommand.h"
#include "cli/paramscommand.h"
#include "cli/processcommand.h"
#include "foundation/utf.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if SMTG_OS_WINDOWS
#include "foundation/utf.h"
#endif

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Zorvani::Host;

namespace {

// stateIn and stateOut stay empty when their flags are not given, which runInfo reads as "restore
// nothing" and "write nothing".
struct Options
{
	std::string command = "info";
	std::string bundle;
	std::string stateIn;
	std::string stateOut;
};

// Prints the info usage, then the params command lines. runCommand adds the process and moduleinfo
// lines after these.
void printUsage ()
{
	std::fprintf (stderr, "usage: zorvani-host [info] [--state FILE] [--save-state FILE] BUNDLE.vst3\n"
	                      "  info             factory, classes, the processor's buses and its saved state\n"
	                      "  --state FILE     restore the processor from a saved state file first\n"
	                      "  --save-state F   write the processor's saved state to F\n");
	std::fprintf (stderr, "%s", paramsCommandUsage ());
}

bool parseOptions (int argc, char** argv, Options& options)
{
	for (int i = 1; i < argc; ++i)
	{
		std::string arg = argv[i];
		// The lambda advances i past the value so the loop does not see it again as an argument.
		// It returns null when the flag is the last argument.
		auto value = [&] () -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
		// Both flags share this branch, and the ternary picks which field takes the value.
		if (arg == "--state" || arg == "--save-state")
		{
			const char* v = value ();
			if (!v)
				return false;
			(arg == "--state" ? options.stateIn : options.stateOut) = v;
		}
		else if (arg == "info")
			options.command = arg;
		else if (arg == "-h" || arg == "--help")
			return false;
		else if (options.bundle.empty ())
			options.bundle = arg;
		else
			return false;
	}
	// Parsing succeeds only when a bundle was given, so "info" alone, or no argument at all,
	// prints the usage.
	return !options.bundle.empty ();
}

// When the factory does not offer IPluginFactory2, factory2 stays null: the class count is still
// printed, but no class lines. The query adds a reference, which the release at the end gives
// back.
void printFactory (IPluginFactory* factory)
{
	PFactoryInfo info {};
	factory->getFactoryInfo (&info);
	std::printf ("factory: vendor \"%s\", url \"%s\", email \"%s\", flags %d\n", info.vendor, info.url, info.email,
	             info.flags);
	IPluginFactory2* factory2 = nullptr;
	factory->queryInterface (IPluginFactory2::iid, reinterpret_cast<void**> (&factory2));
	int32 count = factory->countClasses ();
	std::printf ("classes: %d\n", count);
	for (int32 i = 0; i < count; ++i)
	{
		PClassInfo2 info2 {};
		if (factory2 && factory2->getClassInfo2 (i, &info2) == kResultOk)
			std::printf ("  [%d] %s \"%s\" category \"%s\" sub-categories \"%s\" version \"%s\" sdk \"%s\" flags %u\n",
			             i, uidToString (info2.cid).c_str (), info2.name, info2.category, info2.subCategories,
			             info2.version, info2.sdkVersion, info2.classFlags);
	}
	if (factory2)
		factory2->release ();
}

void printBuses (IComponent* component)
{
	// The arrays are indexed by the SDK values themselves: kAudio and kInput are 0, kEvent and
	// kOutput are 1.
	const char* mediaNames[] = {"audio", "event"};
	const char* directionNames[] = {"input", "output"};
	for (MediaType media : {kAudio, kEvent})
		for (BusDirection direction : {kInput, kOutput})
		{
			int32 count = component->getBusCount (media, direction);
			for (int32 i = 0; i < count; ++i)
			{
				BusInfo bus {};
				component->getBusInfo (media, direction, i, bus);
				std::printf ("  %s %s %d: \"%s\" channels %d type %s flags %u\n", mediaNames[media],
				             directionNames[direction], i, toUtf8 (bus.name).c_str (), bus.channelCount,
				             bus.busType == kMain ? "main" : "aux", bus.flags);
			}
		}
}

// Prints at most limit bytes, 16 per line, and ends the last line early. For example, 20 bytes
// with limit 48 give one line of 16 bytes and one of 4.
void printHex (const std::vector<uint8>& bytes, size_t limit)
{
	for (size_t i = 0; i < bytes.size () && i < limit; ++i)
		std::printf ("%02X%s", bytes[i], (i % 16 == 15 || i + 1 == bytes.size () || i + 1 == limit) ? "\n" : " ");
}

// The state is saved only after any restore, so the printed size, the hex and the --save-state
// file show the restored state. Every failure prints the reason and returns 1.
int runInfo (const Options& options)
{
	std::string error;
	auto module = Module::load (options.bundle, error);
	if (!module)
	{
		std::fprintf (stderr, "zorvani-host: %s\n", error.c_str ());
		return 1;
	}
	std::printf ("module: %s\n", module->getLibraryPath ().c_str ());
	printFactory (module->getFactory ());

	auto session = openProcessor (*module, options.stateIn, error);
	if (!session)
	{
		std::fprintf (stderr, "zorvani-host: %s\n", error.c_str ());
		return 1;
	}
	TUID controllerId {};
	session->getComponent ()->getControllerClassId (controllerId);
	std::printf ("controller class: %s\n", uidToString (controllerId).c_str ());
	std::printf ("buses:\n");
	printBuses (session->getComponent ());
	if (!options.stateIn.empty ())
		std::printf ("restored state from %s\n", options.stateIn.c_str ());
	std::vector<uint8> state = session->saveState ();
	std::printf ("saved state: %zu bytes\n", state.size ());
	printHex (state, 48);
	if (!options.stateOut.empty () && !writeFile (options.stateOut, state))
	{
		std::fprintf (stderr, "zorvani-host: cannot write %s\n", options.stateOut.c_str ());
		return 1;
	}
	return 0;
}

// The editor, moduleinfo and process commands get argv shifted by one, so their argv[0] is the
// command word. The params commands get main's arguments unchanged and read the command from
// argv[1]. Every other command line goes to the info parser, which also takes one with no command
// word.
int runCommand (int argc, char** argv)
{
	if (argc > 1 && std::strcmp (argv[1], "editor") == 0)
		return runEditorCommand (argc - 1, argv + 1);
	if (argc > 1 && isParamsCommand (argv[1]))
		return runParamsCommand (argc, argv);
	if (argc > 1 && std::strcmp (argv[1], "moduleinfo") == 0)
		return runModuleInfoCommand (argc - 1, argv + 1);
	if (argc > 1 && std::strcmp (argv[1], "process") == 0)
		return runProcessCommand (argc - 1, argv + 1);
	Options options;
	if (!parseOptions (argc, argv, options))
	{
		printUsage ();
		printProcessUsage ();
		std::fprintf (stderr, "%s", moduleInfoCommandUsage ());
		return 2;
	}
	return runInfo (options);
}

} // namespace

#if SMTG_OS_WINDOWS
// Windows hands main() its arguments in the ANSI code page, which cannot hold every path; the
// UTF-16 arguments are made UTF-8 here, once, the text the whole host works in. The manifest's
// UTF-8 code page would do it without code, but only from Windows 10 1903 on; wmain works on
// every Windows version and under wine alike.
int wmain (int argc, wchar_t** argv)
{
	// arguments holds the UTF-8 conversions and stays alive for the whole run of runCommand.
	Zorvani::Utf8Arguments arguments (argc, argv);
	return runCommand (argc, arguments.argv ());
}
#else
// Other systems pass the arguments through as main receives them.
int main (int argc, char** argv) { return runCommand (argc, argv); }
#endif
