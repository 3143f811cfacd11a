// zorvani-host process: the full send of a saved state, printed and written to
// a .syx file of raw MIDI that a MIDI tool sends to the device unchanged. And the
// host's paths: the file it names is the file it loads, and on Windows any path
// the file system takes, in any letters, works for the bundle and its files.
#include "support/bundle.h"
#include "support/devicedecoder.h"

#include "hosting/midicodec.h"

#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#if SMTG_OS_WINDOWS
#include "foundation/utf.h"

#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Zorvani;
using namespace Zorvani::TestSupport;

namespace {

struct RawMidi
{
	std::vector<Bytes> sysex;
	std::vector<Event> controlChanges;
	size_t noteOns = 0, noteOffs = 0;
	std::string error;
};

/** Splits a file of raw MIDI bytes into messages, as a MIDI port receives them. */
RawMidi parseRawMidi (const Bytes& bytes)
{
	RawMidi midi;
	std::vector<Bytes> messages;
	if (!splitRawMidi (bytes, messages, midi.error))
		return midi;
	for (const Bytes& message : messages)
	{
		Event e {};
		if (!Host::decodeMidi (message.data (), message.size (), e))
			return midi.error = "a message the plug-in takes no event for", midi;
		if (e.type == Event::kDataEvent)
			midi.sysex.push_back (message);
		else if (e.type == Event::kLegacyMIDICCOutEvent && e.midiCCOut.controlNumber < 128)
			midi.controlChanges.push_back (e);
		else if (e.type == Event::kNoteOnEvent)
			++midi.noteOns;
		else if (e.type == Event::kNoteOffEvent)
			++midi.noteOffs;
		else
			return midi.error = "an unexpected status byte", midi;
	}
	return midi;
}

/** A path as one argument to the shell (sh and cmd.exe alike). */
std::string quoted (const std::string& path) { return "\"" + path + "\""; }

struct CommandResult
{
	std::string output;
	int status = -1;
};

#if SMTG_OS_WINDOWS
/** Runs a program with the command line in UTF-16, as a shell hands on what was typed in any
    letters, its output and error output into a file. Not through a pipe: a process that the
    program starts under wine (its desktop process) may inherit the pipe and keep it open. */
CommandResult runCommand (const std::string& commandLine)
{
	CommandResult result;
	const std::filesystem::path outputPath = std::filesystem::temp_directory_path () / L"zorvani-host-output.txt";
	SECURITY_ATTRIBUTES inheritable {sizeof (SECURITY_ATTRIBUTES), nullptr, TRUE};
	HANDLE output = CreateFileW (outputPath.c_str (), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
	                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
	if (output == INVALID_HANDLE_VALUE)
		return result;
	STARTUPINFOW startup {};
	startup.cb = sizeof (startup);
	startup.dwFlags = STARTF_USESTDHANDLES;
	startup.hStdInput = GetStdHandle (STD_INPUT_HANDLE);
	startup.hStdOutput = output;
	startup.hStdError = output;
	PROCESS_INFORMATION process {};
	std::wstring line = toWide (commandLine);
	if (CreateProcessW (nullptr, line.data (), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
	{
		if (WaitForSingleObject (process.hProcess, 120000) != WAIT_OBJECT_0)
			TerminateProcess (process.hProcess, 1000);
		DWORD code = 0;
		if (GetExitCodeProcess (process.hProcess, &code))
			result.status = static_cast<int> (code);
		CloseHandle (process.hThread);
		CloseHandle (process.hProcess);
	}
	CloseHandle (output);
	std::ifstream in (outputPath, std::ios::binary);
	result.output.assign (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char> ());
	return result;
}
#else
/** Runs a command line through the shell, its error output with its output. */
CommandResult runCommand (const std::string& commandLine)
{
	CommandResult result;
	FILE* pipe = popen ((commandLine + " 2>&1").c_str (), "r");
	if (!pipe)
		return result;
	char buffer[4096];
	while (size_t n = std::fread (buffer, 1, sizeof (buffer), pipe))
		result.output.append (buffer, n);
	const int status = pclose (pipe);
	result.status = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
	return result;
}
#endif

struct HostRun
{
	std::string output; // standard output and error
	int exitCode = -1;
};

HostRun runHostCommand (const std::string& command, const std::string& arguments)
{
	CommandResult result = runCommand (quoted (ZORVANI_HOST_PROGRAM) + " " + command + " " + arguments);
	return {result.output, result.status};
}

std::string runHost (const std::string& arguments) { return runHostCommand ("process", arguments).output; }

} // namespace

TEST (HostCommand, WritesTheFullSendOfASavedStateAsRawMidi)
{
	DeviceState state;
	state.voices[4].noteChannel = 11;
	state.gates[7] = {2, 3, 4, 5, 6, 7, 8};
	state.chips[2].switches[6] = true;
	const std::string dir = testing::TempDir ();
	const std::string statePath = dir + "zorvani-state.bin", syxPath = dir + "zorvani-send.syx";
	{
		MemoryStream stream;
		ASSERT_TRUE (state.writeTo (&stream));
		Bytes bytes = readAll (stream);
		std::ofstream (statePath, std::ios::binary)
		    .write (reinterpret_cast<const char*> (bytes.data ()), long (bytes.size ()));
	}
	std::string output =
	    runHost ("--state " + quoted (statePath) + " --syx " + quoted (syxPath) + " " + quoted (bundlePath ()));
	EXPECT_NE (output.find ("1570 events"), std::string::npos) << output.substr (0, 2000);
	EXPECT_NE (output.find ("call 0 @0  sysex    1446 bytes: F0 08 6B 77 74 14 00 00 06 18 0A 00 10"),
	           std::string::npos);
	EXPECT_NE (output.find ("call 45 @0  cc       ch 13 controller 3 value 1"), std::string::npos);
	EXPECT_NE (output.find ("call 4 @0  note-on  ch 15 pitch 7 velocity 100"), std::string::npos);

	std::ifstream in (syxPath, std::ios::binary);
	const Bytes raw ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char> ());
	const RawMidi midi = parseRawMidi (raw);
	ASSERT_EQ (midi.error, "");
	ASSERT_EQ (midi.sysex.size (), 2u);
	EXPECT_EQ (midi.noteOns, 40u);
	EXPECT_EQ (midi.noteOffs, 40u);

	StreamAssembler device;
	device.feed (midi.controlChanges);
	ASSERT_EQ (device.frames ().size (), 1u);
	for (const Bytes& encoded : {Bytes (midi.sysex[0].begin () + 1, midi.sysex[0].end () - 1), device.frames ()[0]})
	{
		Bytes payload;
		DecodedConfiguration config;
		std::string why;
		ASSERT_TRUE (decodeSevenBit (encoded, payload, why)) << why;
		ASSERT_TRUE (decodeConfiguration (payload, config, why)) << why;
		EXPECT_EQ (compareWithState (config, state), "");
	}
	std::remove (statePath.c_str ());
	std::remove (syxPath.c_str ());
}

TEST (HostCommand, RefusesWhatItCannotUse)
{
	EXPECT_NE (runHost ("--state /nonexistent/state.bin " + quoted (bundlePath ())).find ("cannot restore"),
	           std::string::npos);
	EXPECT_NE (runHost ("--param 1001 " + quoted (bundlePath ())).find ("usage:"), std::string::npos);
	EXPECT_NE (runHost ("--note 17:1:1 " + quoted (bundlePath ())).find ("usage:"), std::string::npos);
}

TEST (HostCommand, RefusesParameterIdentifiersThatNoParamIdHolds)
{
	// Narrowed to 32 bits, each of these would have changed another parameter (1, 0, 113, 4294967295).
	for (const char* change : {"4294967297=0.5", "4294967296=1", "4294967409=0.5", "18446744073709551617=0.5",
	                           "-1=0.5"})
	{
		const HostRun run =
		    runHostCommand ("process", "--calls 1 --param " + std::string (change) + " " + quoted (bundlePath ()));
		EXPECT_NE (run.exitCode, 0) << change;
		EXPECT_NE (run.output.find ("a parameter identifier is a whole number from 0 to 4294967295"),
		           std::string::npos)
		    << change << ": " << run.output.substr (0, 500);
		EXPECT_EQ (run.output.find ("call 0"), std::string::npos) << change << ": nothing runs";
	}
	const HostRun largest = runHostCommand ("process", "--calls 1 --param 4294967295=0.5 " + quoted (bundlePath ()));
	EXPECT_NE (largest.output.find ("call 0"), std::string::npos);
	EXPECT_EQ (largest.exitCode, 0) << "the largest identifier is one";
}

TEST (HostCommand, EditorRefusesAScaleNoWindowCanHave)
{
	// Refused before any window opens, so no display is needed to see it.
	for (const char* scale : {"inf", "-inf", "nan", "1e9", "1e400", "0.2", "8.5", "0", "-1", "abc", "2x", ""})
	{
		SCOPED_TRACE (scale);
		HostRun run = runHostCommand ("editor", "--scale \"" + std::string (scale) + "\" " + quoted (bundlePath ()));
		EXPECT_EQ (run.exitCode, 1) << run.output;
		EXPECT_NE (run.output.find ("--scale takes a number from 0.25 to 8"), std::string::npos) << run.output;
	}
}
#if SMTG_OS_WINDOWS

namespace {

namespace fs = std::filesystem;

// The module's own name, at the top level of moduleinfo.json (the classes' names lie deeper).
constexpr const char* kBundleNameLine = "\n  \"Name\": \"Zorvani\",";

fs::path widePath (const std::string& utf8) { return fs::path (toWide (utf8)); }

Bytes distinctStateStream ()
{
	DeviceState state;
	state.voices[4].noteChannel = 11;
	state.gates[7] = {2, 3, 4, 5, 6, 7, 8};
	state.chips[2].switches[6] = true;
	MemoryStream stream;
	EXPECT_TRUE (state.writeTo (&stream));
	return readAll (stream);
}

Bytes fileBytes (const fs::path& path)
{
	std::ifstream in (path, std::ios::binary);
	return Bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char> ());
}

std::string backslashed (std::string path)
{
	std::replace (path.begin (), path.end (), '/', '\\');
	return path;
}

} // namespace

// A folder name with letters of no single ANSI code page: the host takes its arguments in UTF-16
// and opens every file through the UTF-16 functions.
TEST (HostPaths, ABundleAndStateFilesInAFolderOfAnyLetters)
{
	const std::string folder = backslashed (testing::TempDir ()) + "Zörvani-tëst-Ω";
	std::error_code ignored;
	fs::remove_all (widePath (folder), ignored);
	ASSERT_TRUE (fs::create_directories (widePath (folder)));
	const std::string bundle = folder + "\\Zorvani.vst3";
	fs::copy (widePath (bundlePath ()), widePath (bundle), fs::copy_options::recursive);
	const Bytes state = distinctStateStream ();
	const std::string stateIn = folder + "\\stäte.bin", stateOut = folder + "\\gésichert.bin";
	std::ofstream (widePath (stateIn), std::ios::binary)
	    .write (reinterpret_cast<const char*> (state.data ()), long (state.size ()));

	const CommandResult info = runCommand (quoted (ZORVANI_HOST_PROGRAM) + " info --state " + quoted (stateIn) +
	                                       " --save-state " + quoted (stateOut) + " " + quoted (bundle));
	EXPECT_EQ (info.status, 0) << info.output;
	EXPECT_NE (info.output.find ("module: " + bundle + "\\Contents\\x86_64-win\\Zorvani.vst3"), std::string::npos)
	    << info.output;
	EXPECT_NE (info.output.find ("restored state from " + stateIn), std::string::npos) << info.output;
	EXPECT_EQ (fileBytes (widePath (stateOut)), state);

	const std::string json = folder + "\\møduleinfo.json";
	const CommandResult moduleInfo =
	    runCommand (quoted (ZORVANI_HOST_PROGRAM) + " moduleinfo --output " + quoted (json) + " " + quoted (bundle));
	EXPECT_EQ (moduleInfo.status, 0) << moduleInfo.output;
	const Bytes written = fileBytes (widePath (json));
	const std::string text (written.begin (), written.end ());
	EXPECT_NE (text.find (kBundleNameLine), std::string::npos) << text;
	EXPECT_NE (text.find ("_snapshot_2.0x.png\""), std::string::npos) << "the snapshots in the folder were not found";
	fs::remove_all (widePath (folder), ignored);
}

// The bundle's name in the module information, whichever separator the path has.
TEST (HostPaths, ModuleInfoNamesTheBundleWhateverTheSeparators)
{
	for (const std::string& bundle : {bundlePath (), backslashed (bundlePath ())})
	{
		const CommandResult result = runCommand (quoted (ZORVANI_HOST_PROGRAM) + " moduleinfo " + quoted (bundle));
		EXPECT_EQ (result.status, 0) << result.output;
		EXPECT_NE (result.output.find (kBundleNameLine), std::string::npos) << bundle << "\n" << result.output;
	}
}

#else

namespace {

namespace fs = std::filesystem;

struct TemporaryFolder
{
	fs::path path = fs::temp_directory_path () / ("zorvani-hostpaths-" + std::to_string (::getpid ()));
	TemporaryFolder () { fs::create_directories (path); }
	~TemporaryFolder ()
	{
		std::error_code ignored;
		fs::remove_all (path, ignored);
	}
};

} // namespace

// A relative path names a file in the working folder: a bare library name is never looked up on the
// library path, where another library of that name may be.
TEST (HostPaths, ARelativePathLoadsTheFileInTheWorkingFolderAndNothingElse)
{
	TemporaryFolder scratch;
	const fs::path library = Host::libraryPathInBundle (bundlePath ());
	const fs::path libraryName = library.filename ();
	const fs::path bundleCopy = scratch.path / "bundle" / "Zorvani.vst3";
	fs::create_directories (bundleCopy / library.parent_path ().lexically_relative (bundlePath ()));
	fs::copy_file (library, bundleCopy / library.lexically_relative (bundlePath ()));
	fs::create_directories (scratch.path / "library");
	fs::copy_file (library, scratch.path / "library" / libraryName);
	fs::create_directories (scratch.path / "searchpath");
	fs::copy_file (library, scratch.path / "searchpath" / libraryName);
	fs::create_directories (scratch.path / "empty");

	struct Case
	{
		const char* workingFolder;
		std::string argument;
		fs::path expectedModule; // empty: nothing loads
	} cases[] = {
	    {"bundle", "Zorvani.vst3",
	     scratch.path / "bundle" / "Zorvani.vst3" / library.lexically_relative (bundlePath ())},
	    {"library", libraryName.string (), scratch.path / "library" / libraryName},
	    {"empty", libraryName.string (), {}},
	};
	for (const Case& c : cases)
	{
		const CommandResult result =
		    runCommand ("cd " + quoted ((scratch.path / c.workingFolder).string ()) +
		                " && LD_LIBRARY_PATH=" + quoted ((scratch.path / "searchpath").string ()) + " " +
		                ZORVANI_HOST_PROGRAM + " info " + quoted (c.argument));
		SCOPED_TRACE (std::string (c.workingFolder) + ": " + c.argument + "\n" + result.output);
		if (c.expectedModule.empty ())
		{
			EXPECT_NE (result.status, 0);
			EXPECT_NE (result.output.find ("cannot load " + (scratch.path / c.workingFolder / libraryName).string ()),
			           std::string::npos);
		}
		else
		{
			EXPECT_EQ (result.status, 0);
			EXPECT_NE (result.output.find ("module: " + c.expectedModule.string () + "\n"), std::string::npos);
		}
	}
}

#endif
