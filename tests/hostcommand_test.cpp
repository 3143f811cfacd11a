// zorvani-host process: the full send of a saved state, printed and written to
// a .syx file of raw MIDI that a MIDI tool sends to the device unchanged.
#include "support/bundle.h"
#include "support/devicedecoder.h"

#include "hosting/midicodec.h"

#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#if !defined(_WIN32)
#include <sys/wait.h>
#endif

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Zorvani;
using namespace Zorvani::TestSupport;

namespace {

// Messages of a raw MIDI file, sorted by kind. System-exclusive messages are kept whole, control
// changes are kept as decoded events for reassembly, and notes are only counted. The error field
// names the first thing that stopped parsing.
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
	// If splitting fails, the result carries only the error that splitRawMidi reported.
	if (!splitRawMidi (bytes, messages, midi.error))
		return midi;
	for (const Bytes& message : messages)
	{
		Event e {};
		// The comma expression sets the error and then returns midi, so a caller tests error
		// alone.
		if (!Host::decodeMidi (message.data (), message.size (), e))
			return midi.error = "a message the plug-in takes no event for", midi;
		// A control change numbered 128 or above is not kept here. It falls through to the error
		// branch.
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

// exitCode stays -1 when the pipe cannot be opened. Off Windows, it also stays -1 when the process
// did not exit normally.
struct HostRun
{
	std::string output; // standard output and error
	int exitCode = -1;
};

HostRun runHostCommand (const std::string& command, const std::string& arguments)
{
	HostRun run;
	// Standard error is merged into the pipe, so usage and refusal messages appear in output.
	FILE* pipe = popen ((std::string (ZORVANI_HOST_PROGRAM) + " " + command + " " + arguments + " 2>&1").c_str (), "r");
	if (!pipe)
		return run;
	char buffer[4096];
	// Reading ends when fread returns 0, at end of stream or on a read error.
	while (size_t n = std::fread (buffer, 1, sizeof (buffer), pipe))
		run.output.append (buffer, n);
	int status = pclose (pipe);
#if defined(_WIN32)
	run.exitCode = status;
#else
	// pclose returns a wait status, which WEXITSTATUS unpacks. On Windows the value is taken as it
	// is.
	run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
#endif
	return run;
}

std::string runHost (const std::string& arguments) { return runHostCommand ("process", arguments).output; }

} // namespace

TEST (HostCommand, WritesTheFullSendOfASavedStateAsRawMidi)
{
	// These fields differ from a default state, and compareWithState checks them in both encodings
	// below.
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
		// The state goes into a file because the host runs as a separate process that reads it
		// through --state.
		std::ofstream (statePath, std::ios::binary)
		    .write (reinterpret_cast<const char*> (bytes.data ()), long (bytes.size ()));
	}
	std::string output =
	    runHost ("--state " + quoted (statePath) + " --syx " + quoted (syxPath) + " " + quoted (bundlePath ()));
	// Summary lines are matched by their exact text, spacing included.
	EXPECT_NE (output.find ("1570 events"), std::string::npos) << output.substr (0, 2000);
	EXPECT_NE (output.find ("call 0 @0  sysex    1446 bytes: F0 08 6B 77 74 14 00 00 06 18 0A 00 10"),
	           std::string::npos);
	EXPECT_NE (output.find ("call 45 @0  cc       ch 13 controller 3 value 1"), std::string::npos);
	EXPECT_NE (output.find ("call 4 @0  note-on  ch 15 pitch 7 velocity 100"), std::string::npos);

	std::ifstream in (syxPath, std::ios::binary);
	const Bytes raw ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char> ());
	const RawMidi midi = parseRawMidi (raw);
	ASSERT_EQ (midi.error, "");
	// Only the first of the two sysex messages is decoded below.
	ASSERT_EQ (midi.sysex.size (), 2u);
	EXPECT_EQ (midi.noteOns, 40u);
	EXPECT_EQ (midi.noteOffs, 40u);

	// The control changes carry another encoding of the configuration, which the assembler must
	// rebuild into exactly one frame.
	StreamAssembler device;
	device.feed (midi.controlChanges);
	ASSERT_EQ (device.frames ().size (), 1u);
	// Trimming the first and last byte removes the sysex start and end bytes. That leaves the same
	// seven-bit form as the assembled frame, and each must decode to the saved state.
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
	// These invocations are judged by the text they print, not by their exit code.
	EXPECT_NE (runHost ("--state /nonexistent/state.bin " + quoted (bundlePath ())).find ("cannot restore"),
	           std::string::npos);
	EXPECT_NE (runHost ("--param 1001 " + quoted (bundlePath ())).find ("usage:"), std::string::npos);
	EXPECT_NE (runHost ("--note 17:1:1 " + quoted (bundlePath ())).find ("usage:"), std::string::npos);
}

// Each value is negative or above 32 bits. It must end with a nonzero exit, the range message and
// no call run, while 4294967295 itself is accepted.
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

// Each text is out of range or not a number. It must give exit code 1 and the same message, and
// the empty text is passed as a quoted empty argument.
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
