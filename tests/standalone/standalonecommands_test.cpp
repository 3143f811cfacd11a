// The application's commands: send at the cable's pace and to its end, export and info on a
// preset, what they refuse, and the help.
#include "standalonefixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace Zorvani;
using namespace Zorvani::StandaloneFixture;

namespace {

// Runs the application's send against the probe client and compares what arrived with the
// command-line host's full send of the same state. It then runs export on the same preset, whose
// summary line must give the same byte total and the message count that splitMidi finds.
TEST_F (StandaloneTest, SendExitsOnceTheFullSendHasLeftThePort)
{
	const DeviceState state = sampleState ();
	// The reference comes from a separate program, the command-line host run on the built bundle,
	// so a match shows that the application and the host encode a state identically.
	const Bytes expected = hostFullSend (state, folder.path ());
	const std::string preset = writePresetFile (folder.path () + "/sample.vstpreset", state);
	std::string output, errors;
	// environment() sets XDG_CONFIG_HOME to folder/config, so any state the application saved
	// would appear at statePath(). The check further down depends on that.
	ASSERT_EQ (runProgram ({kApp, "send", "--preset", preset, "--connect-out", probe->inputName ()}, output, errors,
	                       environment ()),
	           0)
	    << errors;
	// Everything is there the moment the command has ended.
	EXPECT_EQ (probe->receivedCount (), splitMidi (expected).size ());
	// joined concatenates the received messages in arrival order, so this checks both their order
	// and their content, not only how many arrived.
	EXPECT_TRUE (joined (probe->received ()) == expected);
	EXPECT_EQ (errors, "");
	// Where no terminal shows the progress (a script, a log), the outcome is still one line.
	const std::string total = std::to_string (expected.size ());
	// runProgram captures the output through a pipe rather than a terminal, so only the final line
	// is expected. For example, a 5000-byte send prints "sent 5000 of 5000 bytes (100 %)".
	EXPECT_EQ (output, "sent " + total + " of " + total + " bytes (100 %)\n");
	EXPECT_FALSE (fileExists (statePath ())); // a send changes no saved state

	const std::string syx = folder.path () + "/sample.syx";
	// Export runs without environment(), so it writes nothing under the test's configuration
	// folder.
	ASSERT_EQ (runProgram ({kApp, "export", "--preset", preset, "--syx", syx}, output, errors), 0) << errors;
	EXPECT_EQ (output, "wrote " + total + " bytes (" + std::to_string (splitMidi (expected).size ()) + " messages) to " +
	                       syx + "\n");
}

// Takes export's bytes as the unpaced reference. Each case sends the preset with some pacing
// options, then checks the timing of the messages on the JACK server's clock: no more than the
// rate in any one second, and gaps long enough between consecutive messages.
TEST_F (StandaloneTest, SendLeavesAtTheCablesPaceWithTheBytesOfTheUnpacedSend)
{
	const DeviceState state = sampleState ();
	const std::string preset = writePresetFile (folder.path () + "/sample.vstpreset", state);
	std::string output, errors;
	const std::string syx = folder.path () + "/export.syx";
	ASSERT_EQ (runProgram ({kApp, "export", "--preset", preset, "--syx", syx}, output, errors), 0) << errors;
	const Bytes unpaced = readBytes (syx);
	// With more than 4000 bytes, even the default 3125 bytes per second needs over a second, so
	// the one-second window below actually slides.
	ASSERT_GT (unpaced.size (), 4000u);

	struct Case
	{
		std::vector<std::string> options;
		double bytesPerSecond; // 0: unpaced
		double sysexPauseSeconds;
	};
	// Covers three cases: the default rate, an explicit rate with a 150 ms pause after each SysEx
	// message, and pacing turned off.
	const Case cases[] = {
	    {{}, 3125, 0},                              // the default: a DIN MIDI cable
	    {{"--midi-rate", "6000", "--sysex-pause", "150"}, 6000, 0.15},
	    {{"--midi-rate", "off"}, 0, 0},
	};
	// These must match startServer's values: 48000 Hz and a 64-frame period, so one cycle lasts
	// about 1.33 ms.
	constexpr double kRate = 48000, kPeriod = 64;
	for (const Case& c : cases)
	{
		// options[1] is the value of the first option, "6000" or "off", which is enough to tell
		// the cases apart in a failure message.
		SCOPED_TRACE (c.options.empty () ? "default" : c.options[1]);
		// Starting a new server and probe for each case empties the probe's record and restarts
		// the cycle count, so received holds only this case's send.
		startServer (64);
		std::vector<std::string> arguments {kApp, "send", "--preset", preset, "--connect-out", probe->inputName ()};
		arguments.insert (arguments.end (), c.options.begin (), c.options.end ());
		// This measures wall-clock time around the whole process, including its start-up, so it
		// can only bound the duration from below.
		const auto started = std::chrono::steady_clock::now ();
		ASSERT_EQ (runProgram (arguments, output, errors, environment ()), 0) << errors;
		const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now () - started).count ();
		const auto received = probe->received ();
		EXPECT_TRUE (joined (received) == unpaced) << "the send differs from the export";
		ASSERT_FALSE (received.empty ());

		std::vector<double> start; // seconds on the server's clock
		for (const ReceivedMessage& message : received)
			start.push_back ((double (message.cycle) * kPeriod + message.frame) / kRate);
		if (c.bytesPerSecond == 0)
		{
			// As fast as the processor makes it: one call per cycle, 47 calls.
			EXPECT_LT (start.back () - start.front (), 60 * kPeriod / kRate);
			continue;
		}
		// No second carries more than the cable, plus the message that starts at its end.
		size_t first = 0, bytes = 0;
		for (size_t last = 0; last < received.size (); ++last)
		{
			bytes += received[last].bytes.size ();
			while (start[last] - start[first] >= 1.0)
				bytes -= received[first++].bytes.size ();
			// The last message's size is allowed on top of the rate, because it begins inside the
			// window but may finish after it. The << last prints its index.
			ASSERT_LE (double (bytes), c.bytesPerSecond + double (received[last].bytes.size ())) << last;
		}
		for (size_t i = 1; i < received.size (); ++i)
		{
			const auto& previous = received[i - 1].bytes;
			// The gap after a message must cover its own bytes at the cable's rate, plus the pause
			// if it was SysEx. For example, a 3-byte message at 3125 bytes/s needs 0.96 ms, about
			// 46 frames.
			const double passed = double (previous.size ()) / c.bytesPerSecond +
			                      (previous[0] == 0xF0 ? c.sysexPauseSeconds : 0.0);
			// The added 1/kRate tolerates the rounding of each start time to a whole frame.
			ASSERT_GE (start[i] - start[i - 1] + 1.0 / kRate, passed) << i;
		}
		// And send waited for the last byte: the cable needs this long at the least.
		EXPECT_GE (seconds, double (unpaced.size ()) / c.bytesPerSecond - 0.1);
	}
}

// Gives the send a pseudo-terminal through the `script` utility and expects several distinct
// progress counts before the final 100 % line.
TEST_F (StandaloneTest, SendShowsItsProgressOnATerminal)
{
	ASSERT_TRUE (programExists ("script"));
	const std::string preset = writePresetFile (folder.path () + "/sample.vstpreset", sampleState ());
	const size_t total = hostFullSend (sampleState (), folder.path ()).size ();
	std::string output, errors;
	// script gives the command a terminal of its own.
	ASSERT_EQ (runProgram ({"script", "-qec", "'" + kApp + "' send --preset '" + preset + "' --connect-out '" +
	                                             probe->inputName () + "'",
	                        "/dev/null"},
	                       output, errors, environment ()),
	           0)
	    << output << errors;
	std::set<std::string> shown;
	// Collects each "sent … )" fragment. The set removes repeats, so only distinct counts are
	// counted.
	for (size_t at = output.find ("sent "); at != std::string::npos; at = output.find ("sent ", at + 1))
		shown.insert (output.substr (at, output.find (')', at) + 1 - at));
	EXPECT_GT (shown.size (), 3u) << output; // the count moves while the cable carries the send
	const std::string last = "sent " + std::to_string (total) + " of " + std::to_string (total) + " bytes (100 %)";
	EXPECT_NE (output.find (last), std::string::npos) << output;
}

TEST_F (StandaloneTest, SendAndExportRefuseAStateThatCannotBeRead)
{
	// A mistyped name or a folder: the defaults would overwrite the device, so nothing is sent.
	const std::string folderState = folder.path () + "/a-folder";
	::mkdir (folderState.c_str (), 0700);
	const std::string syx = folder.path () + "/out.syx";
	// Two unreadable paths times two commands gives four runs. Each must exit with 1 and a single
	// error line naming the path.
	for (const std::string& state : {folder.path () + "/mistyped.vstpreset", folderState})
		for (const std::string command : {"send", "export"})
		{
			SCOPED_TRACE (command + " --state " + state);
			std::vector<std::string> arguments {kApp, command, "--state", state};
			if (command == "send")
				arguments.insert (arguments.end (), {"--connect-out", probe->inputName ()});
			else
				arguments.insert (arguments.end (), {"--syx", syx});
			std::string output, errors;
			EXPECT_EQ (runProgram (arguments, output, errors, environment ()), 1);
			EXPECT_NE (errors.find ("cannot read the state " + state), std::string::npos) << errors;
			EXPECT_EQ (lineCount (errors), 1u) << errors;
		}
	// None of the four runs may leave an export file behind.
	EXPECT_FALSE (fileExists (syx));
	// Gives any message that was sent time to reach the probe before its count is checked.
	std::this_thread::sleep_for (std::chrono::milliseconds (100));
	EXPECT_EQ (probe->receivedCount (), 0u);
}

//------------------------------------------------------------------------
TEST (StandaloneCommands, ExportWritesTheCommandLineHostsFullSend)
{
	// A plain TEST with no fixture, so no JACK server is needed.
	TemporaryFolder folder;
	const DeviceState state = sampleState ();
	const std::string preset = writePresetFile (folder.path () + "/sample.vstpreset", state);
	const std::string syx = folder.path () + "/out.syx";
	std::string output, errors;
	ASSERT_EQ (runProgram ({kApp, "export", "--preset", preset, "--syx", syx}, output, errors), 0) << errors;
	const Bytes exported = readBytes (syx);
	EXPECT_TRUE (exported == hostFullSend (state, folder.path ()));
	// Decodes both configuration SysEx messages as the device would, and compares them with the
	// state.
	expectConfigurationOf (exported, state);
}

TEST (StandaloneCommands, InfoShowsTheParametersAsTheHostShowsThem)
{
	TemporaryFolder folder;
	const std::string preset = writePresetFile (folder.path () + "/sample.vstpreset", sampleState ());
	std::string output, errors;
	ASSERT_EQ (runProgram ({kApp, "info", preset}, output, errors), 0) << errors;
	// The parameter count includes the operations that the next test checks are left out of the
	// list.
	EXPECT_NE (output.find ("parameters: 188\n"), std::string::npos) << output;
	for (const char* line :
	     {"\nChip 1 Volume: 50 %\n", "\nChip 2 Env to C: On\n", "\nChip 4 Noise Period: 31\n",
	      "\nVoice 2A Note Channel: 5\n", "\nVoice 3B Transpose: -6 semi\n", "\nGate 1C Mode: Note\n",
	      "\nGate 1C Gate Length: 7 ms\n", "\nChannel 5 Mode: Unison\n", "\nGate 4C AY Voice: 12\n"})
		EXPECT_NE (output.find (line), std::string::npos) << line;

	const std::string damaged = folder.path () + "/damaged.vstpreset";
	Bytes bytes = readBytes (preset);
	// Cutting the preset to half its length must be reported as damage, on one line, with exit
	// code 1.
	bytes.resize (bytes.size () / 2);
	writeBytes (damaged, bytes);
	EXPECT_EQ (runProgram ({kApp, "info", damaged}, output, errors), 1);
	EXPECT_EQ (lineCount (errors), 1u) << errors;
	EXPECT_NE (errors.find ("a damaged preset"), std::string::npos) << errors;

	// A missing file also exits with 1, and the message names the file.
	EXPECT_EQ (runProgram ({kApp, "info", folder.path () + "/missing.vstpreset"}, output, errors), 1);
	EXPECT_NE (errors.find ("missing.vstpreset: there is no such file or folder"), std::string::npos) << errors;
}

// What a host's preset browser shows of a preset is its meta information: info shows it too, and
// a preset without any says so rather than nothing.
TEST (StandaloneCommands, InfoShowsThePresetsNameCategoryAndDescription)
{
	TemporaryFolder folder;
	const std::string described =
	    writePresetFile (folder.path () + "/described.vstpreset", sampleState (),
	                     presetMetaInfo ("Lead & Bass", "Synth|Lead", "Two voices <split> over the keys"));
	std::string output, errors;
	ASSERT_EQ (runProgram ({kApp, "info", described}, output, errors), 0) << errors;
	for (const char* line :
	     {"\nname: Lead & Bass\n", "\ncategory: Synth|Lead\n", "\ndescription: Two voices <split> over the keys\n"})
		EXPECT_NE (output.find (line), std::string::npos) << line << " in " << output.substr (0, 300);

	const std::string bare = writePresetFile (folder.path () + "/bare.vstpreset", sampleState ());
	ASSERT_EQ (runProgram ({kApp, "info", bare}, output, errors), 0) << errors;
	EXPECT_NE (output.find ("\nname: (none: the preset holds no meta information)\n"), std::string::npos)
	    << output.substr (0, 300);
	// A preset without meta information shows a name line explaining why, but no category line at
	// all.
	EXPECT_EQ (output.find ("\ncategory:"), std::string::npos);
}

TEST (StandaloneCommands, InfoTakesPresetLikeTheOtherCommandsAndListsOnlyWhatTheDeviceHolds)
{
	TemporaryFolder folder;
	const std::string preset = writePresetFile (folder.path () + "/sample.vstpreset", sampleState ());
	std::string positional, named, errors;
	ASSERT_EQ (runProgram ({kApp, "info", preset}, positional, errors), 0) << errors;
	ASSERT_EQ (runProgram ({kApp, "info", "--preset", preset}, named, errors), 0) << errors;
	// The positional and --preset forms must print identical output.
	EXPECT_EQ (named, positional);
	// The device's operations are parameters a host shows, but nothing the device holds.
	EXPECT_NE (named.find ("parameters: 188\n"), std::string::npos) << named;
	for (const char* operation : {"\nSend Config:", "\nSlot:", "\nLoad Slot:", "\nSave Slot:"})
		EXPECT_EQ (named.find (operation), std::string::npos) << operation;
	// --preset without a file is a usage error, which gives exit code 2, unlike the exit code 1
	// for unreadable files.
	EXPECT_EQ (runProgram ({kApp, "info", "--preset"}, named, errors), 2);
}

TEST (StandaloneCommands, ExportRefusesToOverwriteAPresetOrToMakeFolders)
{
	TemporaryFolder folder;
	const std::string preset = writePresetFile (folder.path () + "/sample.vstpreset", sampleState ());
	const Bytes presetContents = readBytes (preset);
	// A preset under another name is a preset still.
	const std::string disguised = folder.path () + "/live.syx";
	// These preset files sit under names that do not end in .vstpreset in lower case. Export must
	// still recognise them as presets and refuse to overwrite them.
	writeBytes (disguised, presetContents);
	const std::string upperCase = folder.path () + "/LIVE.VSTPRESET";
	writeBytes (upperCase, presetContents);
	// A folder is no file to write over: what it holds stays.
	const std::string existingFolder = folder.path () + "/sounds.syx";
	ASSERT_EQ (::mkdir (existingFolder.c_str (), 0700), 0);
	writeBytes (existingFolder + "/kept.vstpreset", presetContents);
	struct Case
	{
		const char* name;
		std::string syx;
		std::string mustStay;     // a file that must keep its bytes
		std::string mustNotExist; // a folder that must not be made
	};
	// Each case names the output path, a file whose bytes must survive, and a folder that must not
	// be created. An empty string skips that check.
	const std::vector<Case> cases {
	    {"the preset being exported", preset, preset, {}},
	    {"another preset in capitals", upperCase, upperCase, {}},
	    {"a preset named .syx", disguised, disguised, {}},
	    {"a missing folder", folder.path () + "/missing/out.syx", {}, folder.path () + "/missing"},
	    {"an existing folder", existingFolder, existingFolder + "/kept.vstpreset", {}},
	};
	for (const Case& c : cases)
	{
		std::string output, errors;
		// Each refusal exits with 1 and must produce exactly one error line.
		EXPECT_EQ (runProgram ({kApp, "export", "--preset", preset, "--syx", c.syx}, output, errors), 1) << c.name;
		EXPECT_EQ (lineCount (errors), 1u) << c.name << ": " << errors;
		if (!c.mustStay.empty ())
		{
			EXPECT_TRUE (readBytes (c.mustStay) == presetContents) << c.name;
		}
		if (!c.mustNotExist.empty ())
		{
			EXPECT_FALSE (fileExists (c.mustNotExist)) << c.name;
		}
	}
}

TEST (StandaloneCommands, HelpShowsEveryCommandOptionAndShortcutWithAWiringExample)
{
	std::string output, errors;
	// Every command, option and keyboard shortcut listed must appear somewhere in the help text.
	ASSERT_EQ (runProgram ({kApp, "--help"}, output, errors), 0);
	for (const char* item :
	     {"zorvani send [--backend alsa|jack] [--preset FILE] [--state FILE] [--midi-rate RATE]",
	      "[--connect-out PORT]", "--midi-rate RATE", "--sysex-pause MS", "zorvani ports [--backend alsa|jack]",
	      "zorvani export [--preset FILE] [--state FILE] --syx OUT.syx", "zorvani info [--preset] FILE.vstpreset",
	      "zorvani ports", "--no-gui", "--connect-in PORT", "--save-after MS", "--version", "--help", "Ctrl+S",
	      "Ctrl+O", "Ctrl+Q", "MIDI Out", "zorvani --connect-out '", "--backend alsa", "Tab, Shift+Tab", "Ctrl+Z",
	      "Ctrl+plus", "Enter", "Space"})
		EXPECT_NE (output.find (item), std::string::npos) << item;
	// a2jmidid drops every message longer than 16 bytes: the device's configuration.
	EXPECT_EQ (output.find ("a2jmidid"), std::string::npos);
}

// A mistyped option is answered with the mistake and what the option takes, not buried under the
// whole help.
TEST (StandaloneCommands, ARefusedOptionSaysWhatItTakesInAFewLines)
{
	// Each case must exit with 2, print at most two error lines, point to "zorvani --help", and
	// contain every listed text about what the option accepts.
	const struct
	{
		std::vector<std::string> arguments;
		std::vector<std::string> said;
	} cases[] = {
	    {{"--midi-rate", "fast"}, {"'--midi-rate fast'", "din", "bytes per second", "off"}},
	    {{"--midi-rate"}, {"'--midi-rate' needs a value", "din"}},
	    {{"--sysex-pause", "-3"}, {"'--sysex-pause -3'", "milliseconds from 0 to 10000"}},
	    {{"--save-after", "soon"}, {"'--save-after soon'", "milliseconds from 0 to 3600000"}},
	    {{"--bogus"}, {"unknown argument '--bogus'"}},
	    {{"export", "--preset", "x.vstpreset"}, {"export needs --syx OUT.syx"}},
	};
	for (const auto& c : cases)
	{
		std::vector<std::string> command {kApp};
		command.insert (command.end (), c.arguments.begin (), c.arguments.end ());
		std::string output, errors;
		EXPECT_EQ (runProgram (command, output, errors), 2) << c.arguments.front ();
		EXPECT_LE (lineCount (errors), 2u) << errors;
		EXPECT_NE (errors.find ("zorvani --help"), std::string::npos) << errors;
		for (const std::string& text : c.said)
			EXPECT_NE (errors.find (text), std::string::npos) << text << " in " << errors;
	}
}

} // namespace
