// zorvani: the stand-alone application. Runs the plug-in on JACK with its
// editor in a window of its own, or headless, and offers the scriptable
// commands send, export and info. On Windows (Zorvani.exe) the application and
// its commands reach the device through WinMM's ports.
#include "standalone/application.h"
#include "standalone/settings.h"
#include "foundation/utf.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#endif

using namespace Zorvani;

namespace {

// The help's end of the options and its keys of the window, alike on both platforms.
constexpr const char* kLastOptionsAndWindowHelp =
    "  --syx OUT.syx      where export writes (never over a preset, never into a missing folder)\n"
    "  --version          print the version\n"
    "  -h, --help         print this help\n"
    "\n"
    "In the window:\n"
    "  MIDI Out, MIDI In  the strip below the editor: pick the ports (remembered for the next start)\n"
    "  Ctrl+S             save the preset        Ctrl+O  open a preset\n"
    "  Ctrl+Q             quit (the state is saved)\n"
    "\n"
    "The editor's keys:\n"
    "  Tab, Shift+Tab     move the focus ring through the controls; Escape takes it away\n"
    "  arrows             step the focused knob (Shift: finer); Page Up/Down further, Home/End its ends\n"
    "  Enter              type the focused knob's value (Enter sends it, Escape leaves it)\n"
    "  Space              click the focused button or switch; open the focused menu\n"
    "  Ctrl+plus, Ctrl+minus, Ctrl+0   zoom in, out, back to 100 %\n"
#if defined(_WIN32)
    "  Ctrl+Z, Ctrl+Y     undo, redo\n";
#else
    "  Ctrl+Z, Ctrl+Shift+Z   undo, redo\n";
#endif

#if defined(_WIN32)
// The Windows help: %% in %%APPDATA%% prints one percent sign because the text is a printf format,
// and the shared tail enters through %s.
void printUsage (FILE* out)
{
	std::fprintf (out, "usage: Zorvani [--preset FILE] [--port NAME] [--state FILE] [--save-after MS]\n"
	                   "               [--midi-rate RATE] [--sysex-pause MS]\n"
	                   "       Zorvani send [--preset FILE] [--state FILE] [--midi-rate RATE] [--sysex-pause MS]\n"
	                   "                    [--port NAME]\n"
	                   "       Zorvani export [--preset FILE] [--state FILE] --syx OUT.syx\n"
	                   "       Zorvani info [--preset] FILE.vstpreset\n"
	                   "       Zorvani ports\n"
	                   "       Zorvani --version | --help\n"
	                   "\n"
	                   "Commands:\n"
	                   "  (none)             the editor in a window, with the MIDI ports below it\n"
	                   "  send               send the preset (or the saved state) in full to the device, then exit;\n"
	                   "                     without --port to the MIDI Out port chosen in the window\n"
	                   "  export             write the full send as raw MIDI bytes\n"
	                   "  info               list what a preset holds for the device\n"
	                   "  ports              list the MIDI ports\n"
	                   "\n"
	                   "Options:\n"
	                   "  --preset FILE      the .vstpreset to load at start, send, export or list\n"
	                   "  --port NAME        the MIDI output the device listens on, by its name (Zorvani ports)\n"
	                   "  --state FILE       keep the state in FILE instead of %%APPDATA%%\\Zorvani\\state.vstpreset;\n"
	                   "                     send and export start from it\n"
	                   "  --save-after MS    write the state this long after the last change (default 1000)\n"
	                   "  --midi-rate RATE   how fast the output sends: din (a MIDI cable, 3125 bytes/s, the\n"
	                   "                     default), a number of bytes per second, or off (at once)\n"
	                   "  --sysex-pause MS   a pause after each SysEx message (default 0)\n"
	                   "%s", kLastOptionsAndWindowHelp);
}
#else
// The help for the other platforms, with the backend choice and the example of wiring to a device.
void printUsage (FILE* out)
{
	std::fprintf (out,
	              "usage: zorvani [--backend alsa|jack] [--no-gui] [--preset FILE] [--connect-out PORT]\n"
	              "               [--connect-in PORT] [--state FILE] [--save-after MS] [--midi-rate RATE]\n"
	              "               [--sysex-pause MS]\n"
	              "       zorvani send [--backend alsa|jack] [--preset FILE] [--state FILE] [--midi-rate RATE]\n"
	              "                    [--sysex-pause MS] [--connect-out PORT]\n"
	              "       zorvani export [--preset FILE] [--state FILE] --syx OUT.syx\n"
	              "       zorvani info [--preset] FILE.vstpreset\n"
	              "       zorvani ports [--backend alsa|jack]\n"
	              "       zorvani --version | --help\n"
	              "\n"
	              "  Runs the Zorvani editor as an ALSA sequencer client \"Zorvani\" with the ports MIDI Out\n"
	              "  (to the device) and MIDI In (switch notes, passed through to the device), or with\n"
	              "  --backend jack as a JACK client \"Zorvani\" with the ports midi_out and midi_in.\n"
	              "\n"
	              "Commands:\n"
	              "  (none)             the editor in a window, or headless with --no-gui\n"
	              "  send               send the preset (or the saved state) in full, then exit; without\n"
	              "                     --connect-out to the MIDI Out port chosen in the window\n"
	              "  export             write the full send as raw MIDI bytes (for amidi -s)\n"
	              "  info               list what a preset holds for the device\n"
	              "  ports              list the MIDI ports the output and the input can be connected to\n"
	              "\n"
	              "Options:\n"
	              "  --backend NAME     alsa: the ALSA sequencer, which every MIDI interface shows (the\n"
	              "                     default); jack: a JACK server's MIDI ports. The application's\n"
	              "                     choice is remembered for the next start ($ZORVANI_BACKEND overrides)\n"
	              "  --no-gui           run without a window\n"
	              "  --preset FILE      the .vstpreset to load at start, send, export or list\n"
	              "  --connect-out PORT connect the output to this port (the device's input), as zorvani\n"
	              "                     ports lists it\n"
	              "  --connect-in PORT  connect this port (a keyboard, a sequencer) to the input\n"
	              "  --state FILE       keep the state in FILE instead of\n"
	              "                     $XDG_CONFIG_HOME/zorvani/state.vstpreset; send and export start from it\n"
	              "  --save-after MS    write the state this long after the last change (default 1000)\n"
	              "  --midi-rate RATE   how fast the output sends: din (a MIDI cable, 3125 bytes/s, the\n"
	              "                     default), a number of bytes per second, or off (at once)\n"
	              "  --sysex-pause MS   a pause after each SysEx message, for a device that needs time\n"
	              "                     to store it (default 0)\n"
	              "%s"
	              "\n"
	              "Wiring to a device:\n"
	              "  zorvani ports                                   # find the device's port\n"
	              "  zorvani --connect-out 'USB MIDI Interface:USB MIDI Interface MIDI 1'\n"
	              "                                                  # or pick it in the window once\n"
	              "  On JACK, a port of an ALSA bridge (a2j:, PipeWire's Midi-Bridge:) may drop the\n"
	              "  device's long SysEx configuration: reach such an interface with --backend alsa.\n",
	              kLastOptionsAndWindowHelp);
}
#endif

/** The device's port: a JACK port on Linux, a WinMM output by its name on Windows. */
#if defined(_WIN32)
constexpr const char* kPortOption = "--port";
// The program's name in the hint to run --help, matching the executable's name on each platform.
constexpr const char* kProgramName = "Zorvani";
#else
// takeOption compares with kPortOption, so one branch handles --port on Windows and --connect-out
// elsewhere.
constexpr const char* kPortOption = "--connect-out";
constexpr const char* kProgramName = "zorvani";
#endif
// One hour in milliseconds, the upper bound of --save-after.
constexpr long kMaxSaveDelayMs = 3600000;

/** The problem and where to read more: the whole help would bury the one line that matters. */
int usageError (const std::string& problem)
{
	std::fprintf (stderr, "zorvani: %s\n", problem.c_str ());
	std::fprintf (stderr, "Run '%s --help' for the commands and their options.\n", kProgramName);
	// 2 is the exit code every usage error hands back through parseArguments and runCommand.
	return 2;
}

/** What an option's value may be, for the message that refuses one. */
std::string validValuesOf (const std::string& option)
{
	if (option == "--midi-rate")
		return "din (a MIDI cable, 3125 bytes/s), a number of bytes per second, or off";
	if (option == "--sysex-pause")
		return "a whole number of milliseconds from 0 to " + std::to_string (kMaxSysexPauseMs);
	if (option == "--save-after")
		return "a whole number of milliseconds from 0 to " + std::to_string (kMaxSaveDelayMs);
	if (option == "--preset" || option == "--state" || option == "--syx")
		return "a file's path";
	return "a port's name (zorvani ports lists them)";
}

std::string badValueProblem (int argc, char** argv, int optionIndex)
{
	// optionIndex is the option's own position, kept before takeOption moved i onto its value.
	// With no word after it the value is missing; otherwise the word is quoted, as in
	// "'--sysex-pause abc' is refused: the value is a whole number of milliseconds from 0 to ...".
	const std::string option = argv[optionIndex];
	if (optionIndex + 1 >= argc)
		return "'" + option + "' needs a value: " + validValuesOf (option);
	return "'" + option + " " + argv[optionIndex + 1] + "' is refused: the value is " + validValuesOf (option);
}

struct Arguments
{
	// Empty for the window run, else one of the four words isCommand knows; syx and infoFile serve
	// only export and info.
	std::string command;
	AppOptions app;
	std::string syx;
	std::string infoFile;
};

// Moves i onto the value, so the caller's loop steps past it; at the last argument i stays and
// false is returned.
bool takeValue (int argc, char** argv, int& i, std::string& value)
{
	if (i + 1 >= argc)
		return false;
	value = argv[++i];
	return true;
}

bool isCommand (const char* word)
{
	for (const char* command : {"send", "export", "info", "ports"})
		if (std::strcmp (word, command) == 0)
			return true;
	return false;
}

/** A whole number of milliseconds from 0 to maximum. */
bool parseMilliseconds (const std::string& value, long maximum, long& ms)
{
	char* end = nullptr;
	// end is left just past the digits, so a trailing character fails the test: "250" gives 250,
	// "250ms" stops at m and fails, "-5" parses but falls below 0. An empty string gives 0 with
	// end at its terminator, and passes.
	ms = std::strtol (value.c_str (), &end, 10);
	return end && *end == 0 && ms >= 0 && ms <= maximum;
}

enum class OptionResult
{
	taken,
	badValue,
	unknown
};

/** Takes the option at argv[i], and the value after it, into arguments. */
OptionResult takeOption (int argc, char** argv, int& i, Arguments& arguments)
{
	const std::string arg = argv[i];
	std::string value;
	long ms = 0;
	bool ok = true;
	// The branches are tried in order, so under info --preset fills infoFile, and only when no
	// file was named yet; a second file is a bad value.
	if (arg == "--no-gui")
		arguments.app.gui = false;
	else if (arg == "--preset" && arguments.command == "info")
		ok = arguments.infoFile.empty () && takeValue (argc, argv, i, arguments.infoFile);
	else if (arg == "--preset")
		ok = takeValue (argc, argv, i, arguments.app.preset);
	else if (arg == kPortOption)
		ok = takeValue (argc, argv, i, arguments.app.connectOut);
	else if (arg == "--connect-in")
		ok = takeValue (argc, argv, i, arguments.app.connectIn);
#if !defined(_WIN32)
	else if (arg == "--backend")
		ok = takeValue (argc, argv, i, arguments.app.backend) &&
		     (arguments.app.backend == kAlsaBackend || arguments.app.backend == kJackBackend);
#endif
	else if (arg == "--state")
		ok = takeValue (argc, argv, i, arguments.app.statePath);
	else if (arg == "--syx")
		ok = takeValue (argc, argv, i, arguments.syx);
	else if (arg == "--midi-rate")
		ok = takeValue (argc, argv, i, value) && parseMidiRate (value, arguments.app.pacing);
	else if (arg == "--sysex-pause")
	{
		// The empty check is there because parseMilliseconds passes an empty string as 0.
		ok = takeValue (argc, argv, i, value) && !value.empty () &&
		     parseMilliseconds (value, long (kMaxSysexPauseMs), ms);
		arguments.app.pacing.sysexPauseMs = static_cast<uint32_t> (ms);
	}
	else if (arg == "--save-after")
	{
		ok = takeValue (argc, argv, i, value) && parseMilliseconds (value, kMaxSaveDelayMs, ms);
		arguments.app.saveDelayMs = static_cast<int> (ms);
	}
	else if (arguments.command == "info" && arguments.infoFile.empty () && arg.rfind ("--", 0) != 0)
		arguments.infoFile = arg;
	else
		return OptionResult::unknown;
	return ok ? OptionResult::taken : OptionResult::badValue;
}

// Negative, unlike 0 and 2, so runMain can tell "go on" from an exit code.
constexpr int kGoOn = -1;

/** The command and options into arguments: kGoOn, or the exit code of --version, --help or a
    usage error. */
int parseArguments (int argc, char** argv, Arguments& arguments)
{
	int first = 1;
	// A command counts only as the first argument: in "zorvani --no-gui send" the word send is an
	// unknown argument.
	if (argc > 1 && isCommand (argv[1]))
	{
		arguments.command = argv[1];
		first = 2;
	}
	for (int i = first; i < argc; ++i)
	{
		const std::string arg = argv[i];
		const int optionIndex = i;
		// --version and --help act wherever they stand, unless an earlier argument was refused,
		// since parsing stops at the first error.
		if (arg == "--version")
		{
			std::printf ("zorvani %s\n", ZORVANI_APP_VERSION);
			return 0;
		}
		if (arg == "-h" || arg == "--help")
		{
			printUsage (stdout);
			return 0;
		}
		switch (takeOption (argc, argv, i, arguments))
		{
		case OptionResult::taken:
			break;
		case OptionResult::badValue:
			return usageError (badValueProblem (argc, argv, optionIndex));
		case OptionResult::unknown:
			return usageError ("unknown argument '" + arg + "'");
		}
	}
	return kGoOn;
}

/** The back end of this run: --backend, else $ZORVANI_BACKEND, else the one remembered, else the
    ALSA sequencer. The application remembers one given with --backend for its next start. */
void chooseBackend (Arguments& arguments, AppSettings& settings)
{
#if !defined(_WIN32)
	// A reference, so the choice lands in arguments.app.backend for the rest of the run.
	std::string& backend = arguments.app.backend;
	// Taken before the environment or the settings can fill the backend in.
	const bool given = !backend.empty ();
	const char* fromEnvironment = std::getenv ("ZORVANI_BACKEND");
	// An environment value other than alsa or jack is ignored.
	if (backend.empty () && fromEnvironment && (std::string (fromEnvironment) == kAlsaBackend ||
	                                            std::string (fromEnvironment) == kJackBackend))
		backend = fromEnvironment;
	if (backend.empty ())
		backend = settings.backend == kJackBackend ? kJackBackend : kAlsaBackend;
	// Only the window run, with no command, remembers the choice, and only when it differs from
	// the stored one.
	if (given && arguments.command.empty () && settings.backend != backend)
	{
		settings.backend = backend;
		std::string error;
		const std::string path =
		    arguments.app.settingsPath.empty () ? defaultSettingsPath () : arguments.app.settingsPath;
		if (!writeSettings (path, settings, error))
			std::fprintf (stderr, "zorvani: the choice of back end cannot be remembered: %s\n", error.c_str ());
	}
#else
	(void)arguments;
	(void)settings;
#endif
}

int runCommand (Arguments& arguments, int argc)
{
	// Read before chooseBackend fills the backend in, so it is true only for --backend on the
	// command line.
	const bool backendGiven = !arguments.app.backend.empty ();
	AppSettings settings = readSettings (defaultSettingsPath ());
	chooseBackend (arguments, settings);
	if (arguments.command == "send")
	{
		// The port chosen in the window is the device's, for send too.
		if (arguments.app.connectOut.empty ())
			arguments.app.connectOut = settings.port (arguments.app.backend, true);
		if (arguments.app.connectOut.empty ())
			return usageError (std::string ("send needs ") + kPortOption +
			                   " PORT (or a MIDI Out port chosen in the window)");
		return runSendCommand (arguments.app.preset, arguments.app.connectOut, arguments.app.statePath,
		                       arguments.app.pacing, arguments.app.backend);
	}
	if (arguments.command == "export")
	{
		if (arguments.syx.empty ())
			return usageError ("export needs --syx OUT.syx");
		return runExportCommand (arguments.app.preset, arguments.syx, arguments.app.statePath);
	}
	if (arguments.command == "ports")
	{
		// ports allows the program's name, "ports" and at most "--backend NAME": "zorvani ports
		// --backend jack" has argc 4 and passes, "zorvani ports --no-gui" has argc 3 and is
		// refused.
		if (argc > 2 + (backendGiven ? 2 : 0))
			return usageError ("ports takes no arguments but --backend");
		return runPortsCommand (arguments.app.backend);
	}
	if (arguments.command == "info")
	{
		if (arguments.infoFile.empty ())
			return usageError ("info needs a preset file");
		return runInfoCommand (arguments.infoFile);
	}
#if defined(_WIN32)
	// Started from the Start menu, the program has a console of its own that nobody reads: it goes.
	DWORD consoleProcesses[2] = {};
	// A count of 1 means this process is the console's only user, so the console was made for it;
	// started from a command prompt, the count is at least 2 and the console stays.
	if (arguments.app.gui && GetConsoleProcessList (consoleProcesses, 2) == 1)
		FreeConsole ();
#endif
	// With no command, the application itself runs, in a window or headless.
	return runApplication (arguments.app);
}

int runMain (int argc, char** argv)
{
	Arguments arguments;
	const int exitCode = parseArguments (argc, argv, arguments);
	// Either the command's result or the code parseArguments returned for --version, --help or a
	// usage error.
	return exitCode == kGoOn ? runCommand (arguments, argc) : exitCode;
}

} // namespace

#if defined(_WIN32)
/** The arguments in UTF-16, as Windows has them, made UTF-8 as the rest of the program takes them. */
int wmain (int argc, wchar_t** wideArgv)
{
	// arguments stays alive for the whole of runMain, which works on its argv.
	Utf8Arguments arguments (argc, wideArgv);
	return runMain (argc, arguments.argv ());
}
#else
int main (int argc, char** argv) { return runMain (argc, argv); }
#endif
