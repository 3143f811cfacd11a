// Zorvani.exe's commands as a user runs them, against the stand-in winmm.dll beside it
// (winmmstandin/), which records what reaches its ports and when.
#include "device/devicestate.h"
#include "standalone/plugininstance.h"
#include "standalone/processdriver.h"

#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace Zorvani {
namespace {

using namespace Steinberg;
using Bytes = std::vector<uint8>;

const std::string kPortA = "Zorvani Test Port A";

// Builds a path in the temporary folder that carries this process's id, so runs side by side do
// not share files: with id 4242, "winmm.log" becomes zorvani-app-4242-winmm.log; u8path keeps
// names with non-ASCII letters whole.
std::filesystem::path scratch (const char* name)
{
	return std::filesystem::temp_directory_path () /
	       std::filesystem::u8path ("zorvani-app-" + std::to_string (GetCurrentProcessId ()) + "-" + name);
}

// A null module handle gives the running test executable's own path; Zorvani.exe is expected in
// the same folder.
std::filesystem::path programFolder ()
{
	wchar_t path[MAX_PATH] = {};
	GetModuleFileNameW (nullptr, path, MAX_PATH);
	return std::filesystem::path (path).parent_path ();
}

// A file that cannot be opened yields no bytes, which the size checks in the tests then catch.
Bytes readBytes (const std::filesystem::path& path)
{
	std::ifstream in (path, std::ios::binary);
	return Bytes (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char> ());
}

struct ProgramRun
{
	std::string output; // standard output and error
	// Stays -1 when the output file or the process could not be created.
	int exitCode = -1;
};

/** Zorvani.exe with these arguments, its output into a file (not a pipe: a process wine starts
    beside it may inherit a pipe and keep it open). */
ProgramRun runZorvani (const std::string& arguments)
{
	ProgramRun run;
	const std::filesystem::path outputPath = scratch ("output.txt");
	// The handle must be inheritable, and CreateProcessW below must pass TRUE for inheritance, or
	// the child could not write to it.
	SECURITY_ATTRIBUTES inheritable {sizeof (SECURITY_ATTRIBUTES), nullptr, TRUE};
	HANDLE output = CreateFileW (outputPath.c_str (), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
	                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
	if (output == INVALID_HANDLE_VALUE)
		return run;
	STARTUPINFOW startup {};
	startup.cb = sizeof (startup);
	startup.dwFlags = STARTF_USESTDHANDLES;
	startup.hStdInput = GetStdHandle (STD_INPUT_HANDLE);
	startup.hStdOutput = output;
	startup.hStdError = output;
	PROCESS_INFORMATION process {};
	std::wstring line = L"\"" + (programFolder () / L"Zorvani.exe").wstring () + L"\" " +
	                    std::filesystem::u8path (arguments).wstring ();
	if (CreateProcessW (nullptr, line.data (), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
	{
		// Waits at most 120 seconds, then ends the program with code 1000, which matches neither
		// the 0 nor the 1 the tests expect.
		if (WaitForSingleObject (process.hProcess, 120000) != WAIT_OBJECT_0)
			TerminateProcess (process.hProcess, 1000);
		DWORD code = 0;
		if (GetExitCodeProcess (process.hProcess, &code))
			run.exitCode = static_cast<int> (code);
		CloseHandle (process.hThread);
		CloseHandle (process.hProcess);
	}
	// Our handle is closed before reading, so the text read is everything the child wrote.
	CloseHandle (output);
	const Bytes text = readBytes (outputPath);
	// Text on Windows ends its lines with CR LF.
	for (uint8 c : text)
		if (c != '\r')
			run.output.push_back (static_cast<char> (c));
	std::filesystem::remove (outputPath);
	return run;
}

// The quotes keep paths with spaces, such as the "Zoë Désktop" folder, as one argument.
std::string quoted (const std::filesystem::path& path) { return "\"" + path.u8string () + "\""; }

struct Received
{
	// The time field of a log line, in microseconds; only differences between messages are used.
	long long micros = 0;
	Bytes bytes;
};

std::vector<std::string> logLines (const std::filesystem::path& log)
{
	std::ifstream file (log);
	std::vector<std::string> lines;
	for (std::string line; std::getline (file, line);)
		lines.push_back (line);
	return lines;
}

// Reads lines of the form "kind port micros hex" and keeps only those of kind "out": "out 0 1500
// F07E" gives micros 1500 and bytes F0 7E. Other lines, and lines that do not parse, are skipped;
// a trailing odd hex digit is dropped because the loop needs two digits.
std::vector<Received> receivedAt (const std::filesystem::path& log)
{
	std::vector<Received> result;
	for (const std::string& line : logLines (log))
	{
		std::istringstream fields (line);
		std::string kind, hex;
		int port = 0;
		Received message;
		if (!(fields >> kind >> port >> message.micros >> hex) || kind != "out")
			continue;
		for (size_t i = 0; i + 1 < hex.size (); i += 2)
			message.bytes.push_back (static_cast<uint8> (std::stoul (hex.substr (i, 2), nullptr, 16)));
		result.push_back (message);
	}
	return result;
}

/** A preset far from the defaults, as the application saves one. */
std::filesystem::path writePreset ()
{
	DeviceState state;
	state.voices[4].noteChannel = 11;
	state.gates[7] = {2, 3, 4, 5, 6, 7, 8};
	state.chips[2].switches[6] = true;
	// Only the component state comes from this stream; everything else is what a fresh instance
	// captures.
	IPtr<MemoryStream> stream = owned (new MemoryStream);
	EXPECT_TRUE (state.writeTo (stream));
	PluginInstance instance (false);
	PresetContents contents = instance.capture ();
	contents.componentState.assign (stream->getData (), stream->getData () + stream->getSize ());
	const Bytes bytes = presetBytes (contents);
	const std::filesystem::path path = scratch ("preset.vstpreset");
	std::ofstream (path, std::ios::binary).write (reinterpret_cast<const char*> (bytes.data ()), long (bytes.size ()));
	return path;
}

class AppCommandsTest : public ::testing::Test
{
protected:
	void SetUp () override
	{
		// The environment changes below are made in this process, and the child inherits them
		// because CreateProcessW is passed no environment of its own.
		preset = writePreset ();
		// Removes the previous log so that each test sees only the messages from its own runs.
		std::filesystem::remove (log);
		SetEnvironmentVariableW (L"ZORVANI_WINMM_LOG", log.c_str ());
		// Commands that start from the saved state must not find one of the user's.
		SetEnvironmentVariableW (L"APPDATA", scratch ("appdata").c_str ());
	}
	void TearDown () override
	{
		// The busy variable is cleared even though only one test sets it, so it cannot reach a
		// later test.
		for (const wchar_t* name : {L"ZORVANI_WINMM_LOG", L"ZORVANI_WINMM_BUSY"})
			SetEnvironmentVariableW (name, nullptr);
		std::filesystem::remove (log);
		std::filesystem::remove (preset);
		std::filesystem::remove (syx);
	}

	std::filesystem::path preset;
	const std::filesystem::path log = scratch ("winmm.log");
	const std::filesystem::path syx = scratch ("export.syx");
};

TEST_F (AppCommandsTest, SendCarriesExactlyWhatExportWritesAtTheCablesPace)
{
	const ProgramRun exported = runZorvani ("export --preset " + quoted (preset) + " --syx " + quoted (syx));
	ASSERT_EQ (exported.exitCode, 0) << exported.output;
	const Bytes expected = readBytes (syx);
	// Guards against two empty results comparing as equal.
	ASSERT_GT (expected.size (), 1000u);

	const ProgramRun sent = runZorvani ("send --preset " + quoted (preset) + " --port \"" + kPortA + "\"");
	ASSERT_EQ (sent.exitCode, 0) << sent.output;
	const std::vector<Received> messages = receivedAt (log);
	Bytes received;
	// The messages are joined in log order, so the comparison also checks their order.
	for (const Received& message : messages)
		received.insert (received.end (), message.bytes.begin (), message.bytes.end ());
	EXPECT_TRUE (received == expected) << "sent " << received.size () << " bytes, the export has " << expected.size ();

	// The cable's pace: no stretch of the send carries more than 3125 bytes a second, give or take
	// the message that starts at its end and a block of the engine's clock.
	size_t before = 0, largest = 0;
	// The largest message is used as slack, since one message may start right at the limit.
	for (const Received& message : messages)
		largest = std::max (largest, message.bytes.size ());
	for (const Received& message : messages)
	{
		// Worked example: at 1.0 s with a largest message of 300 bytes, at most (1.0 + 0.011) *
		// 3125 + 300 ≈ 3459 bytes may have been handed over before it.
		const double elapsed = (message.micros - messages.front ().micros) / 1e6;
		EXPECT_LE (before, (elapsed + 0.011) * 3125 + largest) << "handed over too early, after " << elapsed << " s";
		before += message.bytes.size ();
	}
	// rfind with position 0 tests whether the line starts with "FAULT".
	for (const std::string& line : logLines (log))
		EXPECT_NE (line.rfind ("FAULT", 0), 0u) << line;
}

TEST_F (AppCommandsTest, APortThatCannotBeUsedIsNamedWithTheReason)
{
	// This variable makes port B report itself as in use, while the second case names a port that
	// does not exist.
	SetEnvironmentVariableW (L"ZORVANI_WINMM_BUSY", L"Zorvani Test Port B");
	struct Case
	{
		std::string port;
		std::string message;
	};
	const Case cases[] = {
	    {"Zorvani Test Port B",
	     "zorvani: cannot open the MIDI port 'Zorvani Test Port B': port in use by another program"},
	    {"Zorvani Port", "zorvani: no MIDI output named 'Zorvani Port'; the MIDI outputs there are: 'Zorvani Test "
	                     "Port A', 'Zorvani Test Port B' (zorvani ports lists them)"},
	};
	for (const Case& test : cases)
	{
		const ProgramRun run = runZorvani ("send --preset " + quoted (preset) + " --port \"" + test.port + "\"");
		EXPECT_EQ (run.exitCode, 1);
		EXPECT_NE (run.output.find (test.message), std::string::npos) << run.output;
	}
	// Neither failed run may have put any message out.
	EXPECT_TRUE (receivedAt (log).empty ());
}

TEST_F (AppCommandsTest, ExportWritesIntoAFolderNamedInAnyLetters)
{
	// A folder name in Latin and CJK letters checks that paths pass through the command line and
	// the export unchanged.
	const std::filesystem::path folder = scratch (u8"\u00FCber-\u65E5\u672C");
	std::filesystem::create_directory (folder);
	const ProgramRun run = runZorvani ("export --preset " + quoted (preset) + " --syx " + quoted (folder / "out.syx"));
	EXPECT_EQ (run.exitCode, 0) << run.output;
	EXPECT_GT (readBytes (folder / "out.syx").size (), 1000u);
	std::filesystem::remove_all (folder);
}

TEST_F (AppCommandsTest, ExportRefusesToReplaceAFolder)
{
	const std::filesystem::path folder = scratch (u8"Zo\u00EB D\u00E9sktop");
	std::filesystem::create_directory (folder);
	const std::filesystem::path inside = folder / "kept.txt";
	std::ofstream (inside) << "kept";
	// The target is the folder itself, which export must refuse rather than replace.
	const ProgramRun run = runZorvani ("export --preset " + quoted (preset) + " --syx " + quoted (folder));
	EXPECT_EQ (run.exitCode, 1) << run.output;
	EXPECT_NE (run.output.find ("it is a folder"), std::string::npos) << run.output;
	EXPECT_TRUE (std::filesystem::is_directory (folder));
	// Both the folder and its contents must still be there after the refusal.
	EXPECT_TRUE (std::filesystem::exists (inside)) << "the folder's contents went with it";
	std::filesystem::remove_all (folder);
}

TEST_F (AppCommandsTest, PortsAndInfoTellWhatThereIs)
{
	const ProgramRun ports = runZorvani ("ports");
	EXPECT_EQ (ports.exitCode, 0);
	// The expected listing covers both ports in order, with its header line; the CR characters
	// were already removed by runZorvani.
	EXPECT_NE (ports.output.find ("MIDI Out: ports the device can be reached through (send --port NAME):\n"
	                              "  Zorvani Test Port A\n  Zorvani Test Port B\n"),
	           std::string::npos)
	    << ports.output;
	EXPECT_NE (ports.output.find ("MIDI In: ports switch notes can come from:\n"
	                              "  Zorvani Test Port A\n  Zorvani Test Port B\n"),
	           std::string::npos)
	    << ports.output;

	const ProgramRun info = runZorvani ("info " + quoted (preset));
	EXPECT_EQ (info.exitCode, 0) << info.output;
	// info must echo the preset's path in UTF-8.
	EXPECT_NE (info.output.find ("preset: " + preset.u8string ()), std::string::npos) << info.output;
	EXPECT_NE (info.output.find ("parameters: "), std::string::npos) << info.output;

	// A missing file is worded for a Windows user, not in the C library's words.
	const ProgramRun missing = runZorvani ("info " + quoted (scratch ("missing.vstpreset")));
	EXPECT_EQ (missing.exitCode, 1);
	EXPECT_NE (missing.output.find ("missing.vstpreset: there is no such file or folder"), std::string::npos)
	    << missing.output;
	// The word "directory" must not appear anywhere in the output.
	EXPECT_EQ (missing.output.find ("directory"), std::string::npos) << missing.output;
}

} // namespace
} // namespace Zorvani
