// The stand-alone application as its users meet it: a real JACK server (the
// dummy driver, one per test), the application as a child process, and a probe
// client that records midi_out and plays into midi_in. What leaves midi_out is
// compared byte for byte with the command-line host's full send of the same
// state, and decoded as the device decodes it.
#include "support/bundle.h"
#include "support/devicedecoder.h"
#include "host/hostsession.h"
#include "support/jackserver.h"
#include "support/xserver.h"

#include "host/controllersession.h"
#include "presets/presetfile.h"
#include "standalone/statefile.h"

#include "plugin/cids.h"

#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/vstpresetfile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <random>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Zorvani;
using namespace Zorvani::TestSupport;

namespace {

using MidiBytes = std::vector<unsigned char>;

// The application's and the command-line host's executables come from build-time macros, so the
// test runs the programs just built.
const std::string kApp = ZORVANI_APP_PROGRAM;
const std::string kHost = ZORVANI_HOST_PROGRAM;

/** A configuration away from the defaults in every kind of value. */
DeviceState sampleState ()
{
	DeviceState state;
	state.chips[0].volume = 0.5;
	state.chips[1].switches[2] = true;
	state.chips[3].noisePeriod = 1.0;
	state.voices[3].noteChannel = 5;
	state.voices[7].transpose = 0.25;
	state.gates[2] = {2, 3, 4, 5, 6, 7, 8};
	state.channelUnison[4] = true;
	return state;
}

// Serialises the state with its own writeTo into a memory stream and returns everything the stream
// holds; the byte form both the host and preset files carry.
Bytes stateBytes (const DeviceState& state)
{
	MemoryStream stream;
	state.writeTo (&stream);
	return readAll (stream);
}

// The temporary stream creates or truncates the file and closes it at the end of the statement, so
// the bytes are on disk when it returns.
void writeBytes (const std::string& path, const Bytes& bytes)
{
	std::ofstream (path, std::ios::binary).write (reinterpret_cast<const char*> (bytes.data ()), long (bytes.size ()));
}

void writeText (const std::string& path, const std::string& text)
{
	writeBytes (path, Bytes (text.begin (), text.end ()));
}

Bytes readBytes (const std::string& path)
{
	std::vector<uint8> bytes;
	readWholeFile (path, bytes);
	return bytes;
}

/** A .vstpreset with the state and no controller chunk. */
std::string writePresetFile (const std::string& path, const DeviceState& state)
{
	PresetContents contents;
	contents.componentState = stateBytes (state);
	writeBytes (path, presetBytes (contents));
	return path;
}

/** The command-line host's full send of state from the built bundle, as raw MIDI bytes. */
Bytes hostFullSend (const DeviceState& state, const std::string& folder)
{
	const std::string statePath = folder + "/host-state.bin", syxPath = folder + "/host.syx";
	writeBytes (statePath, stateBytes (state));
	std::string output, errors;
	EXPECT_EQ (runProgram ({kHost, "process", "--state", statePath, "--syx", syxPath, bundlePath ()}, output, errors),
	           0)
	    << errors;
	return readBytes (syxPath);
}

/** Splits raw MIDI into messages as a port carries them. */
std::vector<MidiBytes> splitMidi (const Bytes& bytes)
{
	std::vector<MidiBytes> messages;
	for (size_t i = 0; i < bytes.size ();)
	{
		size_t end = i + 3;
		if (bytes[i] == 0xF0)
		{
			end = i;
			while (end < bytes.size () && bytes[end] != 0xF7)
				++end;
			++end;
		}
		end = std::min (end, bytes.size ());
		messages.emplace_back (bytes.begin () + long (i), bytes.begin () + long (end));
		i = end;
	}
	return messages;
}

// Concatenates the bytes of up to count messages starting at index first; the default count takes
// every message to the end.
Bytes joined (const std::vector<ReceivedMessage>& messages, size_t first = 0, size_t count = ~size_t (0))
{
	Bytes bytes;
	for (size_t i = first; i < messages.size () && i - first < count; ++i)
		bytes.insert (bytes.end (), messages[i].bytes.begin (), messages[i].bytes.end ());
	return bytes;
}

/** Both configuration SysEx messages of a full send, decoded as the device does, against state. */
void expectConfigurationOf (const Bytes& fullSend, const DeviceState& state)
{
	int sysexCount = 0;
	for (const MidiBytes& message : splitMidi (fullSend))
	{
		if (message.empty () || message[0] != 0xF0)
			continue;
		++sysexCount;
		Bytes payload;
		DecodedConfiguration config;
		std::string why;
		ASSERT_TRUE (decodeSysex (Bytes (message.begin (), message.end ()), payload, why)) << why;
		ASSERT_TRUE (decodeConfiguration (payload, config, why)) << why;
		EXPECT_EQ (compareWithState (config, state), "");
	}
	EXPECT_EQ (sysexCount, 2);
}

// Counts newline characters, so a single message ending in '\n' counts 1 and text with no newline
// counts 0.
size_t lineCount (const std::string& text) { return size_t (std::count (text.begin (), text.end (), '\n')); }

bool fileExists (const std::string& path) { return ::access (path.c_str (), F_OK) == 0; }

// Names starting with '.' are left out, which also drops . and ..; the order is readdir's, and a
// folder that cannot be opened gives an empty list.
std::vector<std::string> filesIn (const std::string& folder)
{
	std::vector<std::string> names;
	if (DIR* directory = opendir (folder.c_str ()))
	{
		while (const dirent* entry = readdir (directory))
			if (entry->d_name[0] != '.')
				names.push_back (entry->d_name);
		closedir (directory);
	}
	return names;
}

/** The device state a preset file holds. */
bool stateOfPresetFile (const std::string& path, DeviceState& state)
{
	PresetContents contents;
	if (!readPresetBytes (readBytes (path), contents))
		return false;
	MemoryStream stream (contents.componentState.data (), TSize (contents.componentState.size ()));
	return state.readFrom (&stream);
}

//------------------------------------------------------------------------
class StandaloneTest : public ::testing::Test
{
protected:
	// Every fixture test starts on its own server at 64 frames per period; a test may replace it
	// through startServer.
	void SetUp () override
	{
		ASSERT_TRUE (programExists ("jackd")) << "jackd is needed (scripts/install-deps.sh installs jackd2)";
		startServer (64);
	}

	// The probe is released before the server is replaced and opened again afterwards, so it never
	// belongs to a server that has gone.
	void startServer (int period)
	{
		probe.reset ();
		server = std::make_unique<PrivateJackServer> (48000, period);
		ASSERT_TRUE (server->isRunning ());
		probe = std::make_unique<ProbeClient> ();
		ASSERT_TRUE (probe->isOpen ());
	}

	// The same folder that environment hands the application through XDG_CONFIG_HOME, with the
	// zorvani folder and state file below it.
	std::string statePath () const { return folder.path () + "/config/zorvani/state.vstpreset"; }
	std::vector<std::string> environment () const { return {"XDG_CONFIG_HOME=" + folder.path () + "/config"}; }

	/** The application, headless, wired to the probe both ways. */
	std::unique_ptr<ChildProgram> startApp (std::vector<std::string> extra = {})
	{
		// The application's output goes to the probe's input and the probe's output feeds the
		// application's input, so the probe both records and plays.
		std::vector<std::string> arguments {kApp,           "--no-gui",          "--connect-out", probe->inputName (),
		                                    "--connect-in", probe->outputName ()};
		arguments.insert (arguments.end (), extra.begin (), extra.end ());
		return std::make_unique<ChildProgram> (arguments, environment ());
	}

	/** Waits for one whole full send more than already received; its bytes. */
	Bytes nextFullSend (size_t expectedMessages, size_t alreadyReceived = 0)
	{
		EXPECT_TRUE (probe->waitForMessages (alreadyReceived + expectedMessages, 20000));
		const auto messages = probe->received ();
		EXPECT_EQ (messages.size (), alreadyReceived + expectedMessages);
		return joined (messages, alreadyReceived);
	}

	TemporaryFolder folder;
	std::unique_ptr<PrivateJackServer> server;
	std::unique_ptr<ProbeClient> probe;
};

TEST_F (StandaloneTest, FullSendIsByteForByteTheCommandLineHostsForTheSameState)
{
	const DeviceState state = sampleState ();
	const Bytes expected = hostFullSend (state, folder.path ());
	ASSERT_FALSE (expected.empty ());
	auto app = startApp ({"--preset", writePresetFile (folder.path () + "/sample.vstpreset", state)});
	// The number of messages to wait for is taken from splitting the host's own full send of the
	// same state.
	const Bytes sent = nextFullSend (splitMidi (expected).size ());
	EXPECT_TRUE (sent == expected) << "midi_out differs from the command-line host's full send";
	expectConfigurationOf (sent, state);
	EXPECT_EQ (app->stop (SIGTERM), 0) << app->errorOutput ();
	EXPECT_EQ (app->errorOutput (), "");
}

TEST_F (StandaloneTest, SwitchNoteAndMappedControllerGiveWhatTheDeviceExpects)
{
	auto app = startApp ();
	// A default state's full send arrives first on start, since no preset is given and no state
	// file exists yet.
	const size_t fullSend = splitMidi (hostFullSend (DeviceState (), folder.path ())).size ();
	nextFullSend (fullSend);

	// A track's note-on on MIDI channel 13, pitch 5, velocity 127: passed to the device unchanged,
	// and switch 105 follows it.
	probe->send ({0x9C, 5, 127});
	ASSERT_TRUE (probe->waitForMessages (fullSend + 1, 5000));
	EXPECT_EQ (probe->received ().back ().bytes, (MidiBytes {0x9C, 5, 127}));

	// Controller 7 on MIDI channel 13 drives chip 1's volume: value 64 is 50 %, which the device
	// receives as its volume controller 50 * 127 / 100 = 63.
	probe->send ({0xBC, 7, 64});
	ASSERT_TRUE (probe->waitForMessages (fullSend + 2, 5000));
	EXPECT_EQ (probe->received ().back ().bytes, (MidiBytes {0xBC, 7, 63}));
	EXPECT_EQ (probe->receivedCount (), fullSend + 2);

	// Stopping with SIGTERM must exit 0, and the state file written on the way out must show both
	// the note's switch and the controller's volume.
	ASSERT_EQ (app->stop (SIGTERM), 0) << app->errorOutput ();
	DeviceState saved;
	ASSERT_TRUE (stateOfPresetFile (statePath (), saved));
	EXPECT_TRUE (saved.chips[0].switches[4]);
	// The saved volume is the raw controller value 64 over 127, not the 63 the device was sent.
	EXPECT_DOUBLE_EQ (saved.chips[0].volume, 64.0 / 127.0);
}

// 100 rounds of 100 ms make the ten seconds; each round plays a note on MIDI channel 14, pitches 1
// to 10, velocity alternating 100 and 20.
TEST_F (StandaloneTest, NoXrunInTenSecondsAt64Frames)
{
	// Ten seconds of cycles with switch notes passing through all along; the xruns the server reports.
	auto xrunsInTenSeconds = [this] {
		const auto xrunsBefore = probe->xruns ();
		const auto cyclesBefore = probe->cycles ();
		for (int i = 0; i < 100; ++i)
		{
			probe->send ({0x9D, uint8 (1 + i % 10), uint8 (i % 2 ? 100 : 20)});
			std::this_thread::sleep_for (std::chrono::milliseconds (100));
		}
		// At 48000 Hz and 64 frames a period the server runs 48000 / 64 = 750 cycles a second,
		// 7500 in ten seconds; 6000 leaves room for timing slack.
		EXPECT_GT (probe->cycles () - cyclesBefore, 6000u); // 750 cycles a second, with room
		return probe->xruns () - xrunsBefore;
	};
	auto app = startApp ();
	nextFullSend (splitMidi (hostFullSend (DeviceState (), folder.path ())).size ());
	const auto withApplication = xrunsInTenSeconds ();
	ASSERT_TRUE (app->isRunning ());
	EXPECT_EQ (app->stop (SIGTERM), 0) << app->errorOutput ();
	// The measurement without the application is only taken when the run with it saw xruns.
	if (withApplication == 0)
		return;
	// A machine too busy to keep 64-frame deadlines misses them without the application too;
	// then its xruns say nothing about the application.
	const auto without = xrunsInTenSeconds ();
	if (without > 0)
		GTEST_SKIP () << "the server alone misses 64-frame deadlines on this machine: " << without
		              << " xruns in 10 s without the application, " << withApplication << " with it";
	ADD_FAILURE () << withApplication << " xruns in 10 s with the application, none without it";
}

TEST_F (StandaloneTest, BufferSizesFrom16To4096WhileRunning)
{
	// Replaces the 64-frame server from SetUp with one at 16 frames before the application starts.
	startServer (16);
	const DeviceState state = sampleState ();
	const Bytes expected = hostFullSend (state, folder.path ());
	auto app = startApp ({"--preset", writePresetFile (folder.path () + "/sample.vstpreset", state)});
	EXPECT_TRUE (nextFullSend (splitMidi (expected).size ()) == expected);
	// The probe's client changes the server's buffer size while the application runs; after each
	// change a note on channel 15 must come back unchanged.
	for (jack_nframes_t frames : {4096u, 256u, 16u, 64u})
	{
		ASSERT_EQ (jack_set_buffer_size (probe->getClient (), frames), 0) << frames;
		const size_t before = probe->receivedCount ();
		probe->send ({0x9E, 7, 90});
		ASSERT_TRUE (probe->waitForMessages (before + 1, 5000)) << frames;
		EXPECT_EQ (probe->received ().back ().bytes, (MidiBytes {0x9E, 7, 90})) << frames;
	}
	EXPECT_EQ (app->stop (SIGTERM), 0) << app->errorOutput ();
}

// Each case must exit 1 with one line on standard error containing its message, and leave no
// Zorvani:midi_out port behind on the server.
TEST_F (StandaloneTest, RefusalsAreOneLineWithExitCodeOneAndLeaveNothingRunning)
{
	struct Case
	{
		std::vector<std::string> arguments;
		std::vector<std::string> environment;
		std::string message;
	};
	// The cases reach no server, name a missing port, offer an input port where an output is
	// wanted, clear DISPLAY, name a missing preset, and give send a missing port.
	const std::vector<Case> cases {
	    {{kApp, "--no-gui"}, {"JACK_DEFAULT_SERVER=no-such-server"}, "zorvani: no JACK server is running"},
	    {{kApp, "--no-gui", "--connect-out", "nosuch:port"}, {}, "zorvani: no JACK port named 'nosuch:port'"},
	    {{kApp, "--no-gui", "--connect-in", probe->inputName ()}, {}, "is not a MIDI output port"},
	    {{kApp}, {"DISPLAY="}, "zorvani: cannot open the display"},
	    {{kApp, "--no-gui", "--preset", folder.path () + "/missing.vstpreset"}, {}, "zorvani: cannot read "},
	    {{kApp, "send", "--connect-out", "nosuch:port"}, {}, "zorvani: no JACK port named 'nosuch:port'"},
	};
	for (const Case& c : cases)
	{
		// The fixture's configuration folder comes first and each case's own variables are added
		// after it.
		std::vector<std::string> variables = environment ();
		variables.insert (variables.end (), c.environment.begin (), c.environment.end ());
		std::string output, errors;
		EXPECT_EQ (runProgram (c.arguments, output, errors, variables), 1) << c.message;
		EXPECT_NE (errors.find (c.message), std::string::npos) << errors;
		EXPECT_EQ (lineCount (errors), 1u) << errors;
		EXPECT_EQ (jack_port_by_name (probe->getClient (), "Zorvani:midi_out"), nullptr) << c.message;
	}
}

// Unlike the other fixture tests the application runs to completion here, so everything is checked
// after it has exited.
TEST_F (StandaloneTest, SendExitsOnceTheFullSendHasLeftThePort)
{
	const DeviceState state = sampleState ();
	const Bytes expected = hostFullSend (state, folder.path ());
	const std::string preset = writePresetFile (folder.path () + "/sample.vstpreset", state);
	std::string output, errors;
	ASSERT_EQ (runProgram ({kApp, "send", "--preset", preset, "--connect-out", probe->inputName ()}, output, errors,
	                       environment ()),
	           0)
	    << errors;
	// Everything is there the moment the command has ended.
	EXPECT_EQ (probe->receivedCount (), splitMidi (expected).size ());
	EXPECT_TRUE (joined (probe->received ()) == expected);
	EXPECT_EQ (errors, "");
	EXPECT_FALSE (fileExists (statePath ())); // a send changes no saved state
}

// Bytes that are no preset are put where the state file lives before the application's first
// start.
TEST_F (StandaloneTest, ADamagedStateIsSetAsideAndTheDefaultsAreSent)
{
	::mkdir ((folder.path () + "/config").c_str (), 0700);
	::mkdir ((folder.path () + "/config/zorvani").c_str (), 0700);
	const Bytes garbage {'n', 'o', 't', ' ', 'a', ' ', 'p', 'r', 'e', 's', 'e', 't'};
	writeBytes (statePath (), garbage);
	auto app = startApp ();
	const Bytes expected = hostFullSend (DeviceState (), folder.path ());
	EXPECT_TRUE (nextFullSend (splitMidi (expected).size ()) == expected);
	ASSERT_EQ (app->stop (SIGTERM), 0);
	const std::string errors = app->errorOutput ();
	EXPECT_NE (errors.find ("is damaged or not a Zorvani state"), std::string::npos) << errors;
	EXPECT_EQ (lineCount (errors), 1u) << errors;
	// The damaged file counts as set aside only when a file named with the prefix
	// state.vstpreset.damaged- holds exactly the garbage bytes.
	bool setAside = false;
	for (const std::string& name : filesIn (folder.path () + "/config/zorvani"))
		if (name.rfind ("state.vstpreset.damaged-", 0) == 0)
			setAside = readBytes (folder.path () + "/config/zorvani/" + name) == garbage;
	EXPECT_TRUE (setAside);
	DeviceState saved;
	// After the defaults are sent the state file is a readable preset again.
	EXPECT_TRUE (stateOfPresetFile (statePath (), saved));
}

TEST_F (StandaloneTest, KillingTheApplicationWhileItWritesTheStateNeverLeavesAFileThatFailsToLoad)
{
	// A fixed seed makes the kill delays the same on every run.
	std::mt19937 random (12345);
	std::atomic<bool> playing {true};
	// Switch notes all the time: every one changes the state, which is written at once.
	std::thread player ([&] {
		for (int i = 0; playing; ++i)
		{
			probe->send ({0x9C, uint8 (1 + i % 10), uint8 (i % 3 ? 100 : 10)});
			std::this_thread::sleep_for (std::chrono::milliseconds (2));
		}
	});
	int kills = 0;
	// Twelve rounds, each killing a freshly started application with SIGKILL while notes keep
	// changing its state.
	for (int round = 0; round < 12; ++round)
	{
		auto app = startApp ({"--save-after", "0"});
		// Killed only once it runs: a JACK client killed inside jack_client_open leaves the
		// library's shared metadata database locked for every later client on the machine.
		for (int i = 0; i < 2000 && jack_port_connected (
		                                jack_port_by_name (probe->getClient (), probe->inputName ().c_str ())) == 0;
		     ++i)
			std::this_thread::sleep_for (std::chrono::milliseconds (5));
		// A delay of 0 to 299 ms after the connection puts each kill at a different point of the
		// writing.
		std::this_thread::sleep_for (std::chrono::milliseconds (random () % 300));
		// Only a stop that reports 128 + SIGKILL = 137 counts as a kill, so an application that
		// had already exited is not counted.
		if (app->stop (SIGKILL) == 128 + SIGKILL)
			++kills;
		// The state file may not exist yet in an early round; when it does, it must always load.
		if (fileExists (statePath ()))
		{
			DeviceState saved;
			EXPECT_TRUE (stateOfPresetFile (statePath (), saved)) << "round " << round;
		}
	}
	playing = false;
	player.join ();
	EXPECT_EQ (kills, 12);
	ASSERT_TRUE (fileExists (statePath ()));
	// The next start clears what the killed writes left behind.
	const size_t before = probe->receivedCount ();
	auto app = startApp ();
	// The full send of 1570 messages is waited for beyond what the player's notes already brought
	// back.
	nextFullSend (1570, before);
	EXPECT_EQ (app->stop (SIGTERM), 0) << app->errorOutput ();
	// After a clean stop only state.vstpreset may remain in the folder, none of the killed writes'
	// leftovers.
	EXPECT_EQ (filesIn (folder.path () + "/config/zorvani"), std::vector<std::string> {"state.vstpreset"});
}

TEST_F (StandaloneTest, PresetsMoveBetweenADawAndTheApplication)
{
	// The state travels from a preset saved through the SDK's preset code, through the
	// application, back into a fresh processor and controller.
	const DeviceState state = sampleState ();
	// A DAW's preset: saved from the bundle's components through the SDK's preset code.
	const std::string dawPreset = folder.path () + "/daw.vstpreset";
	{
		// The block ends this processor and controller before the application is started.
		Host::ProcessorSession processor (loadedModule (), kProcessorUID);
		ASSERT_TRUE (processor.restoreState (stateBytes (state)));
		Host::ControllerSession controller (loadedModule (), processor);
		ASSERT_TRUE (controller.isValid ());
		MemoryStream stream;
		ASSERT_TRUE (
		    PresetFile::savePreset (&stream, kProcessorUID, processor.getComponent (), controller.getController ()));
		writeBytes (dawPreset, readAll (stream));
	}
	// ... opens in the application, which sends it and keeps it as its state.
	const Bytes expected = hostFullSend (state, folder.path ());
	auto app = startApp ({"--preset", dawPreset});
	EXPECT_TRUE (nextFullSend (splitMidi (expected).size ()) == expected);
	ASSERT_EQ (app->stop (SIGTERM), 0) << app->errorOutput ();

	// The application's file opens in a fresh instance through the plug-in's interfaces, as a DAW opens it.
	const Bytes written = readBytes (statePath ());
	ASSERT_FALSE (written.empty ());
	Host::ProcessorSession processor (loadedModule (), kProcessorUID);
	Host::ControllerSession controller (loadedModule (), processor);
	ASSERT_TRUE (controller.isValid ());
	MemoryStream stream (const_cast<uint8*> (written.data ()), TSize (written.size ()));
	ASSERT_TRUE (
	    PresetFile::loadPreset (&stream, kProcessorUID, processor.getComponent (), controller.getController ()));
	// The processor's saved state must equal the original state's bytes, and two controller
	// parameters must show the values that state implies.
	EXPECT_EQ (processor.saveState (), stateBytes (state));
	EXPECT_DOUBLE_EQ (controller.getController ()->getParamNormalized (113), 0.5);
	EXPECT_DOUBLE_EQ (controller.getController ()->getParamNormalized (203), 1.0);
}

//------------------------------------------------------------------------
TEST (StandaloneCommands, ExportWritesTheCommandLineHostsFullSend)
{
	TemporaryFolder folder;
	const DeviceState state = sampleState ();
	const std::string preset = writePresetFile (folder.path () + "/sample.vstpreset", state);
	const std::string syx = folder.path () + "/out.syx";
	std::string output, errors;
	ASSERT_EQ (runProgram ({kApp, "export", "--preset", preset, "--syx", syx}, output, errors), 0) << errors;
	const Bytes exported = readBytes (syx);
	EXPECT_TRUE (exported == hostFullSend (state, folder.path ()));
	expectConfigurationOf (exported, state);
}

// The parameter listing must show a count of 192 and a set of named lines with values in the
// host's units.
TEST (StandaloneCommands, InfoShowsTheParametersAsTheHostShowsThem)
{
	TemporaryFolder folder;
	const std::string preset = writePresetFile (folder.path () + "/sample.vstpreset", sampleState ());
	std::string output, errors;
	ASSERT_EQ (runProgram ({kApp, "info", preset}, output, errors), 0) << errors;
	EXPECT_NE (output.find ("parameters: 192\n"), std::string::npos) << output;
	for (const char* line :
	     {"\nChip 1 Volume: 50 %\n", "\nChip 2 Env to C: On\n", "\nChip 4 Noise Period: 31\n",
	      "\nVoice 2A Note Channel: 5\n", "\nVoice 3B Transpose: -6 semi\n", "\nGate 1C Mode: Note\n",
	      "\nGate 1C Gate Length: 7 ms\n", "\nChannel 5 Mode: Unison\n", "\nGate 4C AY Voice: 12\n"})
		EXPECT_NE (output.find (line), std::string::npos) << line;

	const std::string damaged = folder.path () + "/damaged.vstpreset";
	// Half of a good preset file makes a damaged one, which info must refuse with exit 1 and a
	// single error line.
	Bytes bytes = readBytes (preset);
	bytes.resize (bytes.size () / 2);
	writeBytes (damaged, bytes);
	EXPECT_EQ (runProgram ({kApp, "info", damaged}, output, errors), 1);
	EXPECT_EQ (lineCount (errors), 1u) << errors;
}

//------------------------------------------------------------------------
/** The preset reader refuses what is not a whole preset of this plug-in and changes nothing. */
TEST (PresetFile, RefusesBadInputWithNothingChanged)
{
	PresetContents good;
	good.componentState = stateBytes (sampleState ());
	const Bytes file = presetBytes (good);
	PresetContents read;
	ASSERT_TRUE (readPresetBytes (file, read));
	EXPECT_EQ (read.componentState, good.componentState);

	// Copies the file and overwrites eight bytes at the given offset with value, to damage one
	// field at a time.
	auto withInt64At = [&file] (size_t at, int64 value) {
		Bytes changed = file;
		std::memcpy (changed.data () + at, &value, sizeof (value));
		return changed;
	};
	// Layout: "VST3", version, 32-character class, list offset (at 40); chunks; "List", count,
	// then per entry id, offset, size.
	int64 listOffset = 0;
	// The list offset lies after the 4-byte magic, 4-byte version and 32-character class: 4 + 4 +
	// 32 = 40.
	std::memcpy (&listOffset, file.data () + 40, sizeof (listOffset));
	// The first list entry begins after the 4-byte "List" tag and the 4-byte count; in an entry
	// the offset lies at +4 and the size at +12.
	const size_t firstEntry = size_t (listOffset) + 8;
	Bytes foreign = file;
	// Byte 8 is the first character of the class id; changing it keeps the length but names
	// another class.
	foreign[8] = foreign[8] == 'A' ? 'B' : 'A';
	Bytes oldVersion = file;
	// Byte 48 follows the 48-byte header, where the component chunk begins.
	oldVersion[48] = 99; // the state stream's version, the chunk's first bytes
	const std::vector<std::pair<const char*, Bytes>> cases {
	    {"empty", {}},
	    {"header only", Bytes (file.begin (), file.begin () + 48)},
	    {"cut before the list", Bytes (file.begin (), file.begin () + long (listOffset))},
	    {"cut inside the list", Bytes (file.end () - 10, file.end ())},
	    {"another plug-in's class", foreign},
	    {"a state version the processor refuses", oldVersion},
	    {"list offset past the end", withInt64At (40, int64 (file.size ()) + 100)},
	    {"chunk past the end", withInt64At (firstEntry + 4, int64 (file.size ()))},
	    {"negative chunk size", withInt64At (firstEntry + 12, -5)},
	    {"huge chunk size", withInt64At (firstEntry + 12, int64 (1) << 40)},
	    {"short chunk", withInt64At (firstEntry + 12, 100)},
	};
	for (const auto& [name, bytes] : cases)
	{
		PresetContents untouched;
		untouched.componentState = {1, 2, 3};
		untouched.controllerState = {4};
		std::string why;
		EXPECT_FALSE (readPresetBytes (bytes, untouched, &why)) << name;
		EXPECT_FALSE (why.empty ()) << name;
		EXPECT_EQ (untouched.componentState, (Bytes {1, 2, 3})) << name;
		EXPECT_EQ (untouched.controllerState, (Bytes {4})) << name;
	}
}

//------------------------------------------------------------------------
TEST (StandaloneWindow, OpensSizedByTheEditorSendAllGivesOneFullSendAndThePageComesBack)
{
	// The window test needs a virtual X server, xdotool to drive it and jackd.
	ASSERT_TRUE (programExists ("Xvfb") && programExists ("xdotool") && programExists ("jackd"));
	PrivateXServer display (1280, 1024);
	ASSERT_TRUE (display.isRunning ());
	PrivateJackServer server;
	ASSERT_TRUE (server.isRunning ());
	ProbeClient probe;
	ASSERT_TRUE (probe.isOpen ());
	TemporaryFolder folder;
	// XDG_CONFIG_HOME points at the temporary folder, so both starts of the application share one
	// state.
	ChildProgram app ({kApp, "--connect-out", probe.inputName ()},
	                  {"DISPLAY=" + display.getName (), "XDG_CONFIG_HOME=" + folder.path ()});
	// A start sends the state in full unasked; those 1570 messages are the reference for SEND ALL.
	ASSERT_TRUE (probe.waitForMessages (1570, 20000));
	ASSERT_EQ (probe.receivedCount (), 1570u);
	const Bytes first = joined (probe.received ());

	auto run = [&display] (const std::string& command) {
		std::string output, errors;
		runProgram ({"sh", "-c", command}, output, errors, {"DISPLAY=" + display.getName ()});
		return output;
	};
	std::string window;
	// The window is looked for by exact title, up to 100 times 50 ms, since it appears some time
	// after the start.
	for (int i = 0; i < 100 && window.empty (); ++i)
	{
		window = run ("xdotool search --name '^Zorvani$' | head -1");
		window = window.substr (0, window.find ('\n'));
		if (window.empty ())
			std::this_thread::sleep_for (std::chrono::milliseconds (50));
	}
	ASSERT_FALSE (window.empty ());
	EXPECT_NE (run ("xdotool getwindowgeometry " + window).find ("Geometry: 752x592"), std::string::npos);

	// The click lands at window coordinates 620, 23; it must produce one more full send identical
	// to the first.
	run ("xdotool mousemove --window " + window + " 620 23 click 1"); // SEND ALL
	ASSERT_TRUE (probe.waitForMessages (2 * 1570, 20000));
	const auto messages = probe.received ();
	ASSERT_EQ (messages.size (), 2u * 1570u);
	EXPECT_TRUE (joined (messages, 1570) == first);

	// The gates page grows the window; page and zoom come back with the next start.
	auto waitForGeometry = [&] (const std::string& windowId, const std::string& size) {
		std::string geometry;
		for (int i = 0; i < 100 && geometry.find ("Geometry: " + size) == std::string::npos; ++i)
		{
			std::this_thread::sleep_for (std::chrono::milliseconds (50));
			geometry = run ("xdotool getwindowgeometry " + windowId);
		}
		return geometry;
	};
	run ("xdotool mousemove --window " + window + " 271 23 click 1"); // GATES
	EXPECT_NE (waitForGeometry (window, "752x609").find ("Geometry: 752x609"), std::string::npos);
	EXPECT_EQ (app.stop (SIGTERM), 0) << app.errorOutput ();

	// The second start must come back at the gates page's size, the page having been kept across
	// the restart.
	ChildProgram again ({kApp, "--connect-out", probe.inputName ()},
	                    {"DISPLAY=" + display.getName (), "XDG_CONFIG_HOME=" + folder.path ()});
	std::string reopened;
	for (int i = 0; i < 200 && reopened.empty (); ++i)
	{
		std::this_thread::sleep_for (std::chrono::milliseconds (50));
		reopened = run ("xdotool search --name '^Zorvani$' | head -1");
		reopened = reopened.substr (0, reopened.find ('\n'));
	}
	ASSERT_FALSE (reopened.empty ());
	EXPECT_NE (waitForGeometry (reopened, "752x609").find ("Geometry: 752x609"), std::string::npos);
	EXPECT_EQ (again.stop (SIGTERM), 0) << again.errorOutput ();
}

} // namespace

namespace {

/** The application in a window on a private X server, wired to a probe. */
class StandaloneWindowTest : public ::testing::Test
{
protected:
	// The members start in declaration order, the X server and JACK server before the probe; SetUp
	// only checks they all came up.
	void SetUp () override
	{
		ASSERT_TRUE (programExists ("Xvfb") && programExists ("xdotool") && programExists ("jackd"));
		ASSERT_TRUE (display.isRunning ());
		ASSERT_TRUE (server.isRunning ());
		ASSERT_TRUE (probe.isOpen ());
	}

	// Runs a shell command against the private display and returns its standard output; errors and
	// exit code are ignored.
	std::string run (const std::string& command)
	{
		std::string output, errors;
		runProgram ({"sh", "-c", command}, output, errors, {"DISPLAY=" + display.getName ()});
		return output;
	}
	/** The first window with exactly this title; empty when none appears in time. */
	std::string findWindow (const std::string& title)
	{
		// Up to 200 tries 50 ms apart, about ten seconds, before giving up with an empty id.
		for (int i = 0; i < 200; ++i)
		{
			std::string id = run ("xdotool search --name '^" + title + "$' | head -1");
			id = id.substr (0, id.find ('\n'));
			if (!id.empty ())
				return id;
			std::this_thread::sleep_for (std::chrono::milliseconds (50));
		}
		return {};
	}
	std::unique_ptr<ChildProgram> startApp (const std::string& path)
	{
		// PATH is replaced entirely, so only the given folders are searched for helper programs;
		// HOME points at the temporary folder.
		return std::make_unique<ChildProgram> (
		    std::vector<std::string> {kApp, "--connect-out", probe.inputName ()},
		    std::vector<std::string> {"DISPLAY=" + display.getName (), "XDG_CONFIG_HOME=" + folder.path () + "/config",
		                              "HOME=" + folder.path (), "PATH=" + path});
	}
	/** Real key presses (XTEST) with the pointer over window at x, y, as a user types into it. */
	void keys (const std::string& window, const std::string& what, int x = 300, int y = 300)
	{
		// The pointer is moved over window first so the keys go where a user's typing would.
		run ("xdotool mousemove --window " + window + " " + std::to_string (x) + " " + std::to_string (y) +
		     " && xdotool " + what);
	}
	bool waitForFile (const std::string& path)
	{
		// Up to 200 checks 50 ms apart; the final check gives the result.
		for (int i = 0; i < 200 && !fileExists (path); ++i)
			std::this_thread::sleep_for (std::chrono::milliseconds (50));
		return fileExists (path);
	}

	PrivateXServer display {1280, 1024};
	PrivateJackServer server;
	ProbeClient probe;
	TemporaryFolder folder;
};

TEST_F (StandaloneWindowTest, CtrlSAndCtrlOGoThroughZenityWithoutAShell)
{
	// A stand-in for zenity that notes its arguments and answers with a path, as zenity does.
	const std::string bin = folder.path () + "/bin";
	::mkdir (bin.c_str (), 0755);
	const std::string answer = folder.path () + "/answer", arguments = folder.path () + "/arguments";
	{
		const std::string script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + arguments + "'\ncat '" + answer + "'\n";
		writeText (bin + "/zenity", script);
	}
	::chmod ((bin + "/zenity").c_str (), 0755);
	auto app = startApp (bin + ":/usr/bin:/bin");
	ASSERT_TRUE (probe.waitForMessages (1570, 20000));
	const std::string window = findWindow ("Zorvani");
	ASSERT_FALSE (window.empty ());

	// Ctrl+S: a name with spaces and a quote reaches the file system as it is; the extension is added.
	const std::string chosen = folder.path () + "/my 'live' set";
	writeText (answer, chosen + "\n");
	keys (window, "key ctrl+s");
	ASSERT_TRUE (waitForFile (chosen + ".vstpreset"));
	DeviceState saved;
	EXPECT_TRUE (stateOfPresetFile (chosen + ".vstpreset", saved));
	const Bytes noted = readBytes (arguments);
	const std::string argumentLines (noted.begin (), noted.end ());
	// The application must have asked for a file selection in save mode.
	EXPECT_NE (argumentLines.find ("--file-selection\n"), std::string::npos) << argumentLines;
	EXPECT_NE (argumentLines.find ("--save\n"), std::string::npos) << argumentLines;

	// Ctrl+O: the chosen preset is loaded and sent to the device in full.
	const DeviceState state = sampleState ();
	const std::string preset = writePresetFile (folder.path () + "/sample.vstpreset", state);
	writeText (answer, preset + "\n");
	const size_t before = probe.receivedCount ();
	keys (window, "key ctrl+o");
	ASSERT_TRUE (probe.waitForMessages (before + 1570, 20000));
	EXPECT_TRUE (joined (probe.received (), before) == hostFullSend (state, folder.path ()));
	EXPECT_EQ (app->stop (SIGTERM), 0) << app->errorOutput ();
}

TEST_F (StandaloneWindowTest, WithoutZenityAPathFieldOpensThePreset)
{
	// With PATH naming only an empty folder no zenity can be found.
	const std::string empty = folder.path () + "/empty-bin";
	::mkdir (empty.c_str (), 0755);
	auto app = startApp (empty);
	ASSERT_TRUE (probe.waitForMessages (1570, 20000));
	const std::string window = findWindow ("Zorvani");
	ASSERT_FALSE (window.empty ());
	const DeviceState state = sampleState ();
	writePresetFile (folder.path () + "/sample.vstpreset", state);
	const size_t before = probe.receivedCount ();

	keys (window, "key ctrl+o");
	// Ctrl+O opens a window of its own, found by its exact title.
	const std::string field = findWindow ("Zorvani: open preset");
	ASSERT_FALSE (field.empty ());
	// The field starts with the home folder; the name completes the path.
	keys (field, "type sample.vstpreset", 200, 40);
	run ("xdotool key Return");
	ASSERT_TRUE (probe.waitForMessages (before + 1570, 20000));
	// The full send after Return must equal the host's for the sample state.
	EXPECT_TRUE (joined (probe.received (), before) == hostFullSend (state, folder.path ()));
	EXPECT_EQ (app->stop (SIGTERM), 0) << app->errorOutput ();
}

} // namespace
