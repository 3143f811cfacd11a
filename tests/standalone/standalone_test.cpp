// The stand-alone application as its users meet it: a real JACK server (the
// dummy driver, one per test), the application as a child process, and a probe
// client that records midi_out and plays into midi_in. What leaves midi_out is
// compared byte for byte with the command-line host's full send of the same
// state, and decoded as the device decodes it.
#include "support/bundle.h"
#include "support/devicedecoder.h"
#include "hosting/hostsession.h"
#include "support/jackserver.h"
#include "support/xserver.h"

#include "hosting/controllersession.h"
#include "presets/presetfile.h"
#include "standalone/statefile.h"

#include "plugin/cids.h"

#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/vstpresetfile.h"
#include "base/source/fstreamer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <functional>
#include <sys/stat.h>
#include <fstream>
#include <random>
#include <set>
#include <sys/stat.h>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Zorvani;
using namespace Zorvani::TestSupport;

namespace {

using MidiBytes = std::vector<unsigned char>;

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

Bytes stateBytes (const DeviceState& state)
{
	MemoryStream stream;
	state.writeTo (&stream);
	return readAll (stream);
}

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
	std::vector<Bytes> messages;
	std::string why;
	EXPECT_TRUE (splitRawMidi (bytes, messages, why)) << why;
	return messages;
}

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

size_t lineCount (const std::string& text) { return size_t (std::count (text.begin (), text.end (), '\n')); }

bool fileExists (const std::string& path) { return ::access (path.c_str (), F_OK) == 0; }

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
	void SetUp () override
	{
		ASSERT_TRUE (programExists ("jackd")) << "jackd is needed (scripts/install-deps.sh installs jackd2)";
		startServer (64);
	}

	void startServer (int period)
	{
		probe.reset ();
		server = std::make_unique<PrivateJackServer> (48000, period);
		ASSERT_TRUE (server->isRunning ());
		probe = std::make_unique<ProbeClient> ();
		ASSERT_TRUE (probe->isOpen ());
	}

	std::string statePath () const { return folder.path () + "/config/zorvani/state.vstpreset"; }
	std::vector<std::string> environment () const { return {"XDG_CONFIG_HOME=" + folder.path () + "/config"}; }

	/** The application, headless, wired to the probe both ways. */
	std::unique_ptr<ChildProgram> startApp (std::vector<std::string> extra = {})
	{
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
	const Bytes sent = nextFullSend (splitMidi (expected).size ());
	EXPECT_TRUE (sent == expected) << "midi_out differs from the command-line host's full send";
	expectConfigurationOf (sent, state);
	EXPECT_EQ (app->stop (SIGTERM), 0) << app->errorOutput ();
	EXPECT_EQ (app->errorOutput (), "");
}

TEST_F (StandaloneTest, SwitchNoteAndMappedControllerGiveWhatTheDeviceExpects)
{
	auto app = startApp ();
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

	ASSERT_EQ (app->stop (SIGTERM), 0) << app->errorOutput ();
	DeviceState saved;
	ASSERT_TRUE (stateOfPresetFile (statePath (), saved));
	EXPECT_TRUE (saved.chips[0].switches[4]);
	EXPECT_DOUBLE_EQ (saved.chips[0].volume, 64.0 / 127.0);
}

TEST_F (StandaloneTest, SwitchNotesPassThroughInOrderForTenSecondsAt64Frames)
{
	// Whether a busy machine keeps 64-frame deadlines is the benchmark's to measure (its Jack rows
	// time the glue of each cycle); here every note must come through, unchanged and in order.
	auto app = startApp ();
	nextFullSend (splitMidi (hostFullSend (DeviceState (), folder.path ())).size ());
	const size_t before = probe->receivedCount ();
	std::vector<MidiBytes> sent;
	for (int i = 0; i < 100; ++i)
	{
		sent.push_back ({0x9D, uint8 (1 + i % 10), uint8 (i % 2 ? 100 : 20)});
		probe->send (sent.back ());
		std::this_thread::sleep_for (std::chrono::milliseconds (100));
	}
	ASSERT_TRUE (probe->waitForMessages (before + sent.size (), 5000));
	std::vector<MidiBytes> notes;
	const auto messages = probe->received ();
	for (size_t i = before; i < messages.size (); ++i)
		if (!messages[i].bytes.empty () && messages[i].bytes[0] == 0x9D)
			notes.push_back (messages[i].bytes);
	EXPECT_EQ (notes, sent);
	EXPECT_EQ (app->stop (SIGTERM), 0) << app->errorOutput ();
}

TEST_F (StandaloneTest, BufferSizesFrom16To4096WhileRunning)
{
	startServer (16);
	const DeviceState state = sampleState ();
	const Bytes expected = hostFullSend (state, folder.path ());
	auto app = startApp ({"--preset", writePresetFile (folder.path () + "/sample.vstpreset", state)});
	EXPECT_TRUE (nextFullSend (splitMidi (expected).size ()) == expected);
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

TEST_F (StandaloneTest, RefusalsAreOneLineWithExitCodeOneAndLeaveNothingRunning)
{
	struct Case
	{
		std::vector<std::string> arguments;
		std::vector<std::string> environment;
		std::string message;
	};
	const std::vector<Case> cases {
	    {{kApp, "--no-gui"}, {"JACK_DEFAULT_SERVER=no-such-server"}, "zorvani: no JACK server is running"},
	    {{kApp, "--no-gui", "--connect-out", "nosuch:port"}, {}, "zorvani: no JACK port named 'nosuch:port'"},
	    {{kApp, "--no-gui", "--connect-in", probe->inputName ()}, {}, "is not a MIDI output port"},
	    {{kApp}, {"DISPLAY="}, "zorvani: cannot open the display"},
	    {{kApp, "--no-gui", "--preset", folder.path () + "/missing.vstpreset"}, {}, "zorvani: cannot open "},
	    {{kApp, "send", "--connect-out", "nosuch:port"}, {}, "zorvani: no JACK port named 'nosuch:port'"},
	};
	for (const Case& c : cases)
	{
		std::vector<std::string> variables = environment ();
		variables.insert (variables.end (), c.environment.begin (), c.environment.end ());
		std::string output, errors;
		EXPECT_EQ (runProgram (c.arguments, output, errors, variables), 1) << c.message;
		EXPECT_NE (errors.find (c.message), std::string::npos) << errors;
		EXPECT_EQ (lineCount (errors), 1u) << errors;
		EXPECT_EQ (jack_port_by_name (probe->getClient (), "Zorvani:midi_out"), nullptr) << c.message;
	}
}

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

TEST_F (StandaloneTest, SendLeavesAtTheCablesPaceWithTheBytesOfTheUnpacedSend)
{
	const DeviceState state = sampleState ();
	const std::string preset = writePresetFile (folder.path () + "/sample.vstpreset", state);
	std::string output, errors;
	const std::string syx = folder.path () + "/export.syx";
	ASSERT_EQ (runProgram ({kApp, "export", "--preset", preset, "--syx", syx}, output, errors), 0) << errors;
	const Bytes unpaced = readBytes (syx);
	ASSERT_GT (unpaced.size (), 4000u);

	struct Case
	{
		std::vector<std::string> options;
		double bytesPerSecond; // 0: unpaced
		double sysexPauseSeconds;
	};
	const Case cases[] = {
	    {{}, 3125, 0},                              // the default: a DIN MIDI cable
	    {{"--midi-rate", "6000", "--sysex-pause", "150"}, 6000, 0.15},
	    {{"--midi-rate", "off"}, 0, 0},
	};
	constexpr double kRate = 48000, kPeriod = 64;
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.options.empty () ? "default" : c.options[1]);
		startServer (64);
		std::vector<std::string> arguments {kApp, "send", "--preset", preset, "--connect-out", probe->inputName ()};
		arguments.insert (arguments.end (), c.options.begin (), c.options.end ());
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
			ASSERT_LE (double (bytes), c.bytesPerSecond + double (received[last].bytes.size ())) << last;
		}
		for (size_t i = 1; i < received.size (); ++i)
		{
			const auto& previous = received[i - 1].bytes;
			const double passed = double (previous.size ()) / c.bytesPerSecond +
			                      (previous[0] == 0xF0 ? c.sysexPauseSeconds : 0.0);
			ASSERT_GE (start[i] - start[i - 1] + 1.0 / kRate, passed) << i;
		}
		// And send waited for the last byte: the cable needs this long at the least.
		EXPECT_GE (seconds, double (unpaced.size ()) / c.bytesPerSecond - 0.1);
	}
}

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
	for (size_t at = output.find ("sent "); at != std::string::npos; at = output.find ("sent ", at + 1))
		shown.insert (output.substr (at, output.find (')', at) + 1 - at));
	EXPECT_GT (shown.size (), 3u) << output; // the count moves while the cable carries the send
	const std::string last = "sent " + std::to_string (total) + " of " + std::to_string (total) + " bytes (100 %)";
	EXPECT_NE (output.find (last), std::string::npos) << output;
}

TEST_F (StandaloneTest, ADamagedStateIsSetAsideAndTheDeviceHearsNothingButTheUsersEdits)
{
	::mkdir ((folder.path () + "/config").c_str (), 0700);
	::mkdir ((folder.path () + "/config/zorvani").c_str (), 0700);
	const Bytes garbage {'n', 'o', 't', ' ', 'a', ' ', 'p', 'r', 'e', 's', 'e', 't'};
	// And a state cut short, as a full disk or a crash of another program leaves it.
	Bytes cut = readBytes (writePresetFile (folder.path () + "/whole.vstpreset", sampleState ()));
	ASSERT_GT (cut.size (), 500u);
	cut.resize (500);
	auto connected = [this] (const std::string& port) {
		return jack_port_connected (jack_port_by_name (probe->getClient (), port.c_str ())) > 0;
	};
	for (const Bytes& damaged : {garbage, cut})
	{
		for (const std::string& name : filesIn (folder.path () + "/config/zorvani"))
			::unlink ((folder.path () + "/config/zorvani/" + name).c_str ());
		writeBytes (statePath (), damaged);
		const size_t before = probe->receivedCount ();
		auto app = startApp ();
		for (int i = 0; i < 4000 && !(connected (probe->inputName ()) && connected (probe->outputName ())); ++i)
			std::this_thread::sleep_for (std::chrono::milliseconds (5));
		ASSERT_TRUE (connected (probe->inputName ()) && connected (probe->outputName ()));
		// The device keeps what it holds: the defaults would replace it. An edit, controller 7
		// on MIDI channel 13 (chip 1's volume), is all it hears; it is made again until the
		// application, which sends nothing of its own, runs and answers it.
		for (int i = 0; i < 100 && probe->receivedCount () == before; ++i)
		{
			probe->send ({0xBC, 7, 64});
			probe->waitForMessages (before + 1, 200);
		}
		ASSERT_EQ (app->stop (SIGTERM), 0);
		const auto received = probe->received ();
		ASSERT_GT (received.size (), before);
		size_t others = 0;
		for (size_t i = before; i < received.size (); ++i)
			others += received[i].bytes != MidiBytes {0xBC, 7, 63};
		EXPECT_EQ (others, 0u) << "messages other than the edit's";
		const std::string errors = app->errorOutput ();
		EXPECT_NE (errors.find ("is damaged or not a Zorvani state"), std::string::npos) << errors;
		EXPECT_EQ (lineCount (errors), 1u) << errors;
		bool setAside = false;
		for (const std::string& name : filesIn (folder.path () + "/config/zorvani"))
			if (name.rfind ("state.vstpreset.damaged-", 0) == 0)
				setAside = readBytes (folder.path () + "/config/zorvani/" + name) == damaged;
		EXPECT_TRUE (setAside);
		DeviceState saved;
		EXPECT_TRUE (stateOfPresetFile (statePath (), saved));
	}
}

TEST_F (StandaloneTest, KillingTheApplicationWhileItWritesTheStateNeverLeavesAFileThatFailsToLoad)
{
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
	for (int round = 0; round < 12; ++round)
	{
		auto app = startApp ({"--save-after", "0"});
		// Killed only once it runs: a JACK client killed inside jack_client_open leaves the
		// library's shared metadata database locked for every later client on the machine.
		for (int i = 0; i < 2000 && jack_port_connected (
		                                jack_port_by_name (probe->getClient (), probe->inputName ().c_str ())) == 0;
		     ++i)
			std::this_thread::sleep_for (std::chrono::milliseconds (5));
		std::this_thread::sleep_for (std::chrono::milliseconds (random () % 300));
		if (app->stop (SIGKILL) == 128 + SIGKILL)
			++kills;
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
	nextFullSend (1570, before);
	EXPECT_EQ (app->stop (SIGTERM), 0) << app->errorOutput ();
	EXPECT_EQ (filesIn (folder.path () + "/config/zorvani"), std::vector<std::string> {"state.vstpreset"});
}

/** Waits until the probe has received a message equal to bytes; false when none came in time. */
bool waitForMessage (ProbeClient& probe, const MidiBytes& bytes, int timeoutMs = 10000)
{
	for (int waited = 0; waited < timeoutMs; waited += 20)
	{
		for (const ReceivedMessage& message : probe.received ())
			if (message.bytes == bytes)
				return true;
		std::this_thread::sleep_for (std::chrono::milliseconds (20));
	}
	return false;
}

TEST_F (StandaloneTest, ASteadyStreamOfChangesIsSavedWithinSecondsWhileItGoesOn)
{
	auto app = startApp ({"--save-after", "1000"});
	nextFullSend (1570);
	// Switch 5 of chip 1 on once, then switch 4 toggled every 100 ms: the state never rests
	// for the quiet second.
	std::atomic<bool> playing {true};
	std::thread player ([&] {
		probe->send ({0x9C, 5, 127});
		for (int i = 0; playing; ++i)
		{
			std::this_thread::sleep_for (std::chrono::milliseconds (100));
			probe->send ({0x9C, 4, uint8 (i % 2 ? 127 : 10)});
		}
	});
	bool saved = false;
	for (int i = 0; i < 60 && !saved; ++i) // six seconds
	{
		std::this_thread::sleep_for (std::chrono::milliseconds (100));
		DeviceState state;
		saved = stateOfPresetFile (statePath (), state) && state.chips[0].switches[4];
	}
	playing = false;
	player.join ();
	EXPECT_TRUE (saved) << "the state file kept its old contents while the changes went on";
	EXPECT_EQ (app->stop (SIGTERM), 0) << app->errorOutput ();
}

TEST_F (StandaloneTest, AClosedTerminalEndsTheApplicationWithTheFinalSave)
{
	auto app = startApp ({"--save-after", "60000"});
	nextFullSend (1570);
	probe->send ({0x9C, 5, 127});
	ASSERT_TRUE (waitForMessage (*probe, {0x9C, 5, 127}));
	EXPECT_EQ (app->stop (SIGHUP), 0) << app->errorOutput ();
	DeviceState saved;
	ASSERT_TRUE (stateOfPresetFile (statePath (), saved));
	EXPECT_TRUE (saved.chips[0].switches[4]);
}

TEST_F (StandaloneTest, SendAndExportRefuseAStateThatCannotBeRead)
{
	// A mistyped name or a folder: the defaults would overwrite the device, so nothing is sent.
	const std::string folderState = folder.path () + "/a-folder";
	::mkdir (folderState.c_str (), 0700);
	const std::string syx = folder.path () + "/out.syx";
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
	EXPECT_FALSE (fileExists (syx));
	std::this_thread::sleep_for (std::chrono::milliseconds (100));
	EXPECT_EQ (probe->receivedCount (), 0u);
}

TEST_F (StandaloneTest, ASecondInstanceRunsWithoutSavingTheStateAndSaysSo)
{
	auto first = startApp ();
	nextFullSend (1570);
	ASSERT_TRUE (probe->waitForMessages (1570, 5000, 1500)); // and the first state written
	const Bytes firstState = readBytes (statePath ());
	ASSERT_FALSE (firstState.empty ());
	// A write of the first instance in progress, as the second one starts.
	const std::string inProgress = statePath () + ".tmp-Ab12Cd";
	writeText (inProgress, "half");

	const std::string preset = writePresetFile (folder.path () + "/sample.vstpreset", sampleState ());
	auto second = startApp ({"--preset", preset, "--save-after", "0"});
	nextFullSend (1570, 1570);
	EXPECT_EQ (second->stop (SIGTERM), 0) << second->errorOutput ();
	const std::string errors = second->errorOutput ();
	EXPECT_NE (errors.find ("another Zorvani keeps the state in " + statePath ()), std::string::npos) << errors;
	EXPECT_TRUE (readBytes (statePath ()) == firstState) << "the second instance wrote the state";
	EXPECT_TRUE (fileExists (inProgress)) << "the second instance removed the first one's temporary file";

	// The first instance still saves; once it has gone, the next start owns the state again.
	probe->send ({0x9C, 5, 127});
	ASSERT_TRUE (waitForMessage (*probe, {0x9C, 5, 127}));
	EXPECT_EQ (first->stop (SIGTERM), 0) << first->errorOutput ();
	DeviceState saved;
	ASSERT_TRUE (stateOfPresetFile (statePath (), saved));
	EXPECT_TRUE (saved.chips[0].switches[4]);
	auto third = startApp ();
	nextFullSend (1570, probe->receivedCount ());
	EXPECT_EQ (third->stop (SIGTERM), 0);
	EXPECT_EQ (third->errorOutput (), "");
}

TEST_F (StandaloneTest, PresetsMoveBetweenADawAndTheApplication)
{
	const DeviceState state = sampleState ();
	// A DAW's preset: saved from the bundle's components through the SDK's preset code.
	const std::string dawPreset = folder.path () + "/daw.vstpreset";
	{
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
	EXPECT_EQ (processor.saveState (), stateBytes (state));
	EXPECT_DOUBLE_EQ (controller.getController ()->getParamNormalized (113), 0.5);
	EXPECT_DOUBLE_EQ (controller.getController ()->getParamNormalized (203), 1.0);
}

//------------------------------------------------------------------------
// Ports: a device's port stands out from the server's other ports and is found again by name.

/** Whether the JACK port a is connected to the port named b, as the server sees it. */
bool portsConnected (jack_client_t* client, const std::string& a, const std::string& b)
{
	jack_port_t* port = jack_port_by_name (client, a.c_str ());
	return port && jack_port_connected_to (port, b.c_str ());
}

bool waitUntil (const std::function<bool ()>& done, int timeoutMs = 20000)
{
	for (int waited = 0; waited < timeoutMs && !done (); waited += 20)
		std::this_thread::sleep_for (std::chrono::milliseconds (20));
	return done ();
}

TEST_F (StandaloneTest, PortsListsHardwareFirstByItsDriversNameAndAMistypedPortNamesThePortsThereAre)
{
	ProbeClient device ("usbmidi", true, "USB MIDI Interface MIDI 1");
	ASSERT_TRUE (device.isOpen ());
	std::string output, errors;
	ASSERT_EQ (runProgram ({kApp, "ports"}, output, errors), 0) << errors;
	const size_t inputs = output.find ("MIDI Out:"), outputs = output.find ("\nMIDI In:");
	const size_t hardwareIn = output.find ("  usbmidi:in  (USB MIDI Interface MIDI 1)\n");
	const size_t probeIn = output.find ("  probe:in\n");
	const size_t hardwareOut = output.find ("  usbmidi:out  (USB MIDI Interface MIDI 1 (out))\n");
	const size_t probeOut = output.find ("  probe:out\n");
	ASSERT_TRUE (inputs != std::string::npos && outputs != std::string::npos) << output;
	// The probe registered its ports first; the hardware port still leads its list.
	EXPECT_TRUE (inputs < hardwareIn && hardwareIn < probeIn && probeIn < outputs) << output;
	EXPECT_TRUE (outputs < hardwareOut && hardwareOut < probeOut && probeOut != std::string::npos) << output;

	// A mistyped port, in the window's command and in send: one line that names the ports there are.
	for (const std::vector<std::string>& arguments :
	     {std::vector<std::string> {kApp, "--no-gui", "--connect-out", "usbmidi:inn"},
	      std::vector<std::string> {kApp, "send", "--connect-out", "usbmidi:inn"}})
	{
		EXPECT_EQ (runProgram (arguments, output, errors, environment ()), 1) << arguments[1];
		EXPECT_EQ (lineCount (errors), 1u) << errors;
		EXPECT_NE (errors.find ("there are: usbmidi:in, probe:in"), std::string::npos) << errors;
	}
}

TEST_F (StandaloneTest, RememberedPortsAreConnectedAtStartAndADeviceThatAppearsLaterGetsTheFullSend)
{
	const std::string settings = folder.path () + "/config/zorvani/settings";
	ASSERT_EQ (::mkdir ((folder.path () + "/config").c_str (), 0700), 0);
	ASSERT_EQ (::mkdir ((folder.path () + "/config/zorvani").c_str (), 0700), 0);
	const Bytes defaults = hostFullSend (DeviceState (), folder.path ());
	const size_t fullSend = splitMidi (defaults).size ();

	// The remembered device is there at start: both sides are wired before the first full send.
	writeText (settings, "midi-out=probe:in\nmidi-in=probe:out\n");
	{
		ChildProgram app ({kApp, "--no-gui"}, environment ());
		EXPECT_TRUE (nextFullSend (fullSend) == defaults);
		EXPECT_TRUE (portsConnected (probe->getClient (), "probe:out", "Zorvani:midi_in"));
		EXPECT_EQ (app.stop (SIGTERM), 0) << app.errorOutput ();
	}
	// send goes to the remembered port too.
	{
		const size_t before = probe->receivedCount ();
		std::string output, errors;
		ASSERT_EQ (runProgram ({kApp, "send"}, output, errors, environment ()), 0) << errors;
		EXPECT_TRUE (nextFullSend (fullSend, before) == defaults);
	}

	// The remembered device is plugged in while the application runs (unpaced, so that the start's
	// own full send has left before the device appears and what it receives is one whole send).
	writeText (settings, "midi-out=late:in\n");
	ChildProgram app ({kApp, "--no-gui", "--midi-rate", "off"}, environment ());
	ASSERT_TRUE (waitUntil ([this] { return jack_port_by_name (probe->getClient (), "Zorvani:midi_out") != nullptr; }));
	std::this_thread::sleep_for (std::chrono::milliseconds (300));
	ProbeClient late ("late", true, "Late Interface MIDI 1");
	ASSERT_TRUE (late.isOpen ());
	ASSERT_TRUE (late.waitForMessages (fullSend, 20000)) << app.errorOutput ();
	EXPECT_EQ (late.receivedCount (), fullSend);
	EXPECT_TRUE (joined (late.received ()) == defaults);
	EXPECT_EQ (app.stop (SIGTERM), 0) << app.errorOutput ();
}

TEST_F (StandaloneTest, AStateThatCannotBeSavedEndsWithExitCodeOne)
{
	// The configuration "folder" is a file: nothing can be made inside it, not even by root.
	writeText (folder.path () + "/not-a-folder", "");
	ChildProgram app ({kApp, "--no-gui", "--connect-out", probe->inputName (), "--save-after", "0"},
	                  {"XDG_CONFIG_HOME=" + folder.path () + "/not-a-folder"});
	nextFullSend (splitMidi (hostFullSend (DeviceState (), folder.path ())).size ());
	EXPECT_EQ (app.stop (SIGTERM), 1) << app.errorOutput ();
	EXPECT_NE (app.errorOutput ().find ("cannot"), std::string::npos) << app.errorOutput ();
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

TEST (StandaloneCommands, InfoShowsTheParametersAsTheHostShowsThem)
{
	TemporaryFolder folder;
	const std::string preset = writePresetFile (folder.path () + "/sample.vstpreset", sampleState ());
	std::string output, errors;
	ASSERT_EQ (runProgram ({kApp, "info", preset}, output, errors), 0) << errors;
	EXPECT_NE (output.find ("parameters: 188\n"), std::string::npos) << output;
	for (const char* line :
	     {"\nChip 1 Volume: 50 %\n", "\nChip 2 Env to C: On\n", "\nChip 4 Noise Period: 31\n",
	      "\nVoice 2A Note Channel: 5\n", "\nVoice 3B Transpose: -6 semi\n", "\nGate 1C Mode: Note\n",
	      "\nGate 1C Gate Length: 7 ms\n", "\nChannel 5 Mode: Unison\n", "\nGate 4C AY Voice: 12\n"})
		EXPECT_NE (output.find (line), std::string::npos) << line;

	const std::string damaged = folder.path () + "/damaged.vstpreset";
	Bytes bytes = readBytes (preset);
	bytes.resize (bytes.size () / 2);
	writeBytes (damaged, bytes);
	EXPECT_EQ (runProgram ({kApp, "info", damaged}, output, errors), 1);
	EXPECT_EQ (lineCount (errors), 1u) << errors;
}

TEST (StandaloneCommands, InfoTakesPresetLikeTheOtherCommandsAndListsOnlyWhatTheDeviceHolds)
{
	TemporaryFolder folder;
	const std::string preset = writePresetFile (folder.path () + "/sample.vstpreset", sampleState ());
	std::string positional, named, errors;
	ASSERT_EQ (runProgram ({kApp, "info", preset}, positional, errors), 0) << errors;
	ASSERT_EQ (runProgram ({kApp, "info", "--preset", preset}, named, errors), 0) << errors;
	EXPECT_EQ (named, positional);
	// The device's operations are parameters a host shows, but nothing the device holds.
	EXPECT_NE (named.find ("parameters: 188\n"), std::string::npos) << named;
	for (const char* operation : {"\nSend Config:", "\nSlot:", "\nLoad Slot:", "\nSave Slot:"})
		EXPECT_EQ (named.find (operation), std::string::npos) << operation;
	EXPECT_EQ (runProgram ({kApp, "info", "--preset"}, named, errors), 2);
}

TEST (StandaloneCommands, ExportRefusesToOverwriteAPresetOrToMakeFolders)
{
	TemporaryFolder folder;
	const std::string preset = writePresetFile (folder.path () + "/sample.vstpreset", sampleState ());
	const Bytes presetContents = readBytes (preset);
	// A preset under another name is a preset still.
	const std::string disguised = folder.path () + "/live.syx";
	writeBytes (disguised, presetContents);
	const std::string upperCase = folder.path () + "/LIVE.VSTPRESET";
	writeBytes (upperCase, presetContents);
	struct Case
	{
		const char* name;
		std::string syx;
		std::string mustStay;     // a file that must keep its bytes
		std::string mustNotExist; // a folder that must not be made
	};
	const std::vector<Case> cases {
	    {"the preset being exported", preset, preset, {}},
	    {"another preset in capitals", upperCase, upperCase, {}},
	    {"a preset named .syx", disguised, disguised, {}},
	    {"a missing folder", folder.path () + "/missing/out.syx", {}, folder.path () + "/missing"},
	};
	for (const Case& c : cases)
	{
		std::string output, errors;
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
	ASSERT_EQ (runProgram ({kApp, "--help"}, output, errors), 0);
	for (const char* item :
	     {"zorvani send [--preset FILE] [--state FILE] [--midi-rate RATE] [--sysex-pause MS]",
	      "[--connect-out PORT]", "--midi-rate RATE", "--sysex-pause MS",
	      "zorvani export [--preset FILE] [--state FILE] --syx OUT.syx", "zorvani info [--preset] FILE.vstpreset",
	      "zorvani ports", "--no-gui", "--connect-in PORT", "--save-after MS", "--version", "--help", "Ctrl+S",
	      "Ctrl+O", "Ctrl+Q", "MIDI Out", "zorvani --connect-out '", "a2jmidid -e"})
		EXPECT_NE (output.find (item), std::string::npos) << item;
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

	auto withInt64At = [&file] (size_t at, int64 value) {
		Bytes changed = file;
		std::memcpy (changed.data () + at, &value, sizeof (value));
		return changed;
	};
	// Layout: "VST3", version, 32-character class, list offset (at 40); chunks; "List", count,
	// then per entry id, offset, size.
	int64 listOffset = 0;
	std::memcpy (&listOffset, file.data () + 40, sizeof (listOffset));
	const size_t firstEntry = size_t (listOffset) + 8;
	Bytes foreign = file;
	foreign[8] = foreign[8] == 'A' ? 'B' : 'A';
	Bytes oldVersion = file;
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
TEST (AtomicWrite, ReplacesTheFileALinkLeadsToAndKeepsItsMode)
{
	struct Case
	{
		const char* name;
		const char* link;  // what the written path is: a link to this, or nullptr for the file itself
		int oldMode;       // -1: there is no file yet
		mode_t umask;
		mode_t expectedMode;
	};
	const Case cases[] = {
	    {"a private file keeps its mode", nullptr, 0600, 022, 0600},
	    {"a shared file keeps its mode", nullptr, 0664, 077, 0664},
	    {"a new file takes the umask", nullptr, -1, 027, 0640},
	    {"a relative link", "../kept/target.vstpreset", 0600, 022, 0600},
	    {"an absolute link", "@/kept/target.vstpreset", 0640, 022, 0640},
	    {"a link to a link", "chain.vstpreset", 0600, 022, 0600},
	    {"a link to no file yet", "../kept/target.vstpreset", -1, 022, 0644},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		TemporaryFolder folder;
		const std::string here = folder.path () + "/config", kept = folder.path () + "/kept";
		::mkdir (here.c_str (), 0700);
		::mkdir (kept.c_str (), 0700);
		const std::string path = here + "/state.vstpreset", target = kept + "/target.vstpreset";
		const std::string written = c.link ? target : path;
		if (c.oldMode >= 0)
		{
			writeText (written, "old");
			::chmod (written.c_str (), mode_t (c.oldMode));
		}
		if (c.link)
		{
			const std::string link = c.link[0] == '@' ? folder.path () + (c.link + 1) : c.link;
			if (link == "chain.vstpreset")
			{
				ASSERT_EQ (::symlink ("../kept/target.vstpreset", (here + "/chain.vstpreset").c_str ()), 0);
			}
			ASSERT_EQ (::symlink (link.c_str (), path.c_str ()), 0);
		}
		const mode_t old = ::umask (c.umask);
		std::string error;
		const bool ok = writeFileAtomically (path, {1, 2, 3}, error);
		::umask (old);
		ASSERT_TRUE (ok) << error;

		struct stat info
		{};
		ASSERT_EQ (::lstat (path.c_str (), &info), 0);
		EXPECT_EQ (S_ISLNK (info.st_mode), c.link != nullptr) << "the link became a regular file";
		EXPECT_TRUE (readBytes (written) == (Bytes {1, 2, 3}));
		ASSERT_EQ (::stat (written.c_str (), &info), 0);
		EXPECT_EQ (info.st_mode & 07777, c.expectedMode) << std::oct << (info.st_mode & 07777);
		const std::vector<std::string> inHere = filesIn (here), inKept = filesIn (kept);
		for (const auto& names : {inHere, inKept})
			for (const std::string& name : names)
				EXPECT_EQ (name.find (".tmp-"), std::string::npos) << name;
	}
}

TEST (StandaloneWindow, OpensSizedByTheEditorSendAllGivesOneFullSendAndThePageComesBack)
{
	ASSERT_TRUE (programExists ("Xvfb") && programExists ("xdotool") && programExists ("jackd"));
	PrivateXServer display (1280, 1024);
	ASSERT_TRUE (display.isRunning ());
	PrivateJackServer server;
	ASSERT_TRUE (server.isRunning ());
	ProbeClient probe;
	ASSERT_TRUE (probe.isOpen ());
	TemporaryFolder folder;
	ChildProgram app ({kApp, "--connect-out", probe.inputName ()},
	                  {"DISPLAY=" + display.getName (), "XDG_CONFIG_HOME=" + folder.path ()});
	ASSERT_TRUE (probe.waitForMessages (1570, 20000));
	ASSERT_EQ (probe.receivedCount (), 1570u);
	const Bytes first = joined (probe.received ());

	auto run = [&display] (const std::string& command) {
		std::string output, errors;
		runProgram ({"sh", "-c", command}, output, errors, {"DISPLAY=" + display.getName ()});
		return output;
	};
	std::string window;
	for (int i = 0; i < 100 && window.empty (); ++i)
	{
		window = run ("xdotool search --name '^Zorvani$' | head -1");
		window = window.substr (0, window.find ('\n'));
		if (window.empty ())
			std::this_thread::sleep_for (std::chrono::milliseconds (50));
	}
	ASSERT_FALSE (window.empty ());
	// The editor's size, and the strip of ports and status below it.
	EXPECT_NE (run ("xdotool getwindowgeometry " + window).find ("Geometry: 752x668"), std::string::npos);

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
	EXPECT_NE (waitForGeometry (window, "752x685").find ("Geometry: 752x685"), std::string::npos);
	// The click gave the editor the keyboard: Ctrl+plus zooms as the zoom menu does (the strip
	// keeps its height), Ctrl+minus goes back.
	run ("xdotool key ctrl+plus");
	EXPECT_NE (waitForGeometry (window, "940x843").find ("Geometry: 940x843"), std::string::npos);
	run ("xdotool key ctrl+minus");
	EXPECT_NE (waitForGeometry (window, "752x685").find ("Geometry: 752x685"), std::string::npos);
	EXPECT_EQ (app.stop (SIGTERM), 0) << app.errorOutput ();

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
	EXPECT_NE (waitForGeometry (reopened, "752x685").find ("Geometry: 752x685"), std::string::npos);
	EXPECT_EQ (again.stop (SIGTERM), 0) << again.errorOutput ();
}

} // namespace

namespace {

/** The application in a window on a private X server, wired to a probe. */
class StandaloneWindowTest : public ::testing::Test
{
protected:
	void SetUp () override
	{
		ASSERT_TRUE (programExists ("Xvfb") && programExists ("xdotool") && programExists ("jackd"));
		ASSERT_TRUE (display.isRunning ());
		ASSERT_TRUE (server.isRunning ());
		ASSERT_TRUE (probe.isOpen ());
	}

	std::string run (const std::string& command)
	{
		std::string output, errors;
		runProgram ({"sh", "-c", command}, output, errors, {"DISPLAY=" + display.getName ()});
		return output;
	}
	/** The first window with exactly this title; empty when none appears in time. */
	std::string findWindow (const std::string& title)
	{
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
		return std::make_unique<ChildProgram> (
		    std::vector<std::string> {kApp, "--connect-out", probe.inputName ()},
		    std::vector<std::string> {"DISPLAY=" + display.getName (), "XDG_CONFIG_HOME=" + folder.path () + "/config",
		                              "HOME=" + folder.path (), "PATH=" + path});
	}
	/** Real key presses (XTEST) with the pointer over window at x, y, as a user types into it. */
	void keys (const std::string& window, const std::string& what, int x = 300, int y = 300)
	{
		run ("xdotool mousemove --window " + window + " " + std::to_string (x) + " " + std::to_string (y) +
		     " && xdotool " + what);
	}
	bool waitForFile (const std::string& path)
	{
		for (int i = 0; i < 200 && !fileExists (path); ++i)
			std::this_thread::sleep_for (std::chrono::milliseconds (50));
		return fileExists (path);
	}
	/** The first window whose name matches pattern (a regular expression); empty when none appears in time. */
	std::string findWindowMatching (const std::string& pattern, int timeoutMs = 20000)
	{
		for (int waited = 0; waited < timeoutMs; waited += 50)
		{
			std::string id = run ("xdotool search --name '" + pattern + "' | head -1");
			id = id.substr (0, id.find ('\n'));
			if (!id.empty ())
				return id;
			std::this_thread::sleep_for (std::chrono::milliseconds (50));
		}
		return {};
	}
	/** A stand-in for zenity in a folder of its own that answers with the path in answerFile(); the PATH to use. */
	std::string fakeZenity ()
	{
		const std::string bin = folder.path () + "/zenity-bin";
		::mkdir (bin.c_str (), 0755);
		writeText (bin + "/zenity", "#!/bin/sh\ncat '" + answerFile () + "'\n");
		::chmod ((bin + "/zenity").c_str (), 0755);
		return bin + ":/usr/bin:/bin";
	}
	std::string answerFile () const { return folder.path () + "/answer"; }
	/** The application with the environment of startApp and the arguments given (no port wired). */
	std::unique_ptr<ChildProgram> startAppWith (const std::vector<std::string>& arguments, const std::string& path,
	                                            const std::string& configHome = {})
	{
		std::vector<std::string> all {kApp};
		all.insert (all.end (), arguments.begin (), arguments.end ());
		return std::make_unique<ChildProgram> (
		    all, std::vector<std::string> {"DISPLAY=" + display.getName (),
		                                   "XDG_CONFIG_HOME=" +
		                                       (configHome.empty () ? folder.path () + "/config" : configHome),
		                                   "HOME=" + folder.path (), "PATH=" + path});
	}
	/** A real click at x, y of window. */
	void click (const std::string& window, int x, int y)
	{
		run ("xdotool mousemove --window " + window + " " + std::to_string (x) + " " + std::to_string (y) + " click 1");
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
	const std::string field = findWindow ("Zorvani: open preset");
	ASSERT_FALSE (field.empty ());
	// The field starts with the home folder; the name completes the path.
	keys (field, "type sample.vstpreset", 200, 40);
	run ("xdotool key Return");
	ASSERT_TRUE (probe.waitForMessages (before + 1570, 20000));
	EXPECT_TRUE (joined (probe.received (), before) == hostFullSend (state, folder.path ()));
	EXPECT_EQ (app->stop (SIGTERM), 0) << app->errorOutput ();
}

// Where the strip's menus are at zoom 1: below the 616 pixels of the editor's synth page.
constexpr int kMidiOutMenuX = 150, kMidiInMenuX = 450, kStripMenuY = 631;
// The pop-up lists' rows: "None", then the ports, hardware first.
constexpr int kPopupX = 40, kFirstPortRowY = 34;

TEST_F (StandaloneWindowTest, PortsChosenInTheMenusAreConnectedAndTheNextStartReconnectsThemByName)
{
	ProbeClient device ("usbmidi", true, "USB MIDI Interface MIDI 1");
	ASSERT_TRUE (device.isOpen ());
	// Unpaced, so that the start's own full send has left before a port is chosen and the device
	// receives exactly the one the choice makes.
	auto app = startAppWith ({"--midi-rate", "off"}, "/usr/bin:/bin");
	const std::string window = findWindow ("Zorvani");
	ASSERT_FALSE (window.empty ());
	EXPECT_FALSE (findWindowMatching ("^MIDI Out not connected").empty ());

	// MIDI Out: the hardware port leads the list; choosing it connects it and sends it the configuration.
	click (window, kMidiOutMenuX, kStripMenuY);
	const std::string outList = findWindow ("Zorvani: MIDI Out ports");
	ASSERT_FALSE (outList.empty ());
	click (outList, kPopupX, kFirstPortRowY);
	const Bytes defaults = hostFullSend (DeviceState (), folder.path ());
	ASSERT_TRUE (device.waitForMessages (splitMidi (defaults).size (), 20000)) << app->errorOutput ();
	EXPECT_TRUE (joined (device.received ()) == defaults);
	EXPECT_TRUE (portsConnected (device.getClient (), "usbmidi:in", "Zorvani:midi_out"));
	// The status line names the device by its driver's name, and the full send it got.
	EXPECT_FALSE (
	    findWindowMatching ("^Connected to USB MIDI Interface MIDI 1 .* Last full send [0-9:]+, 7596 bytes").empty ());

	// A click elsewhere closes a list without a choice.
	click (window, kMidiInMenuX, kStripMenuY);
	ASSERT_FALSE (findWindow ("Zorvani: MIDI In ports").empty ());
	// Held as long as a hand holds it, beyond the instant xdotool's own click lasts.
	run ("xdotool mousemove --window " + window + " 150 310 mousedown 1 sleep 0.15 mouseup 1"); // a blank spot
	EXPECT_TRUE (waitUntil ([&] { return run ("xdotool search --name '^Zorvani: MIDI In ports$'").empty (); }, 5000));
	EXPECT_FALSE (portsConnected (device.getClient (), "usbmidi:out", "Zorvani:midi_in"));

	// MIDI In: the hardware's output.
	click (window, kMidiInMenuX, kStripMenuY);
	const std::string inList = findWindow ("Zorvani: MIDI In ports");
	ASSERT_FALSE (inList.empty ());
	click (inList, kPopupX, kFirstPortRowY);
	EXPECT_TRUE (waitUntil ([&] { return portsConnected (device.getClient (), "usbmidi:out", "Zorvani:midi_in"); }));
	EXPECT_EQ (app->stop (SIGTERM), 0) << app->errorOutput ();

	// The next start, even headless, wires both by name before its first full send.
	const size_t before = device.receivedCount ();
	ChildProgram again ({kApp, "--no-gui"}, {"XDG_CONFIG_HOME=" + folder.path () + "/config"});
	ASSERT_TRUE (device.waitForMessages (before + splitMidi (defaults).size (), 20000)) << again.errorOutput ();
	EXPECT_TRUE (portsConnected (device.getClient (), "usbmidi:out", "Zorvani:midi_in"));
	EXPECT_EQ (again.stop (SIGTERM), 0) << again.errorOutput ();
}

TEST_F (StandaloneWindowTest, FilesThatDoNotOpenOrSaveAreNamedInTheWindow)
{
	auto app = startApp (fakeZenity ());
	ASSERT_TRUE (probe.waitForMessages (1570, 20000));
	const std::string window = findWindow ("Zorvani");
	ASSERT_FALSE (window.empty ());

	const std::string preset = writePresetFile (folder.path () + "/sample.vstpreset", sampleState ());
	Bytes half = readBytes (preset);
	half.resize (half.size () / 2);
	writeBytes (folder.path () + "/damaged.vstpreset", half);
	writeText (folder.path () + "/empty.vstpreset", "");
	std::string output, errors;
	ASSERT_EQ (runProgram ({kApp, "export", "--preset", preset, "--syx", folder.path () + "/live.syx"}, output, errors),
	           0)
	    << errors;
	writeText (folder.path () + "/a-file", "");
	struct Case
	{
		const char* key;
		std::string answer;
		std::string shown; // a regular expression for the status line
	};
	const std::vector<Case> cases {
	    {"ctrl+o", folder.path () + "/missing.vstpreset", "cannot open .*/missing.vstpreset: No such file"},
	    {"ctrl+o", folder.path () + "/empty.vstpreset", "cannot open .*/empty.vstpreset: the file is empty"},
	    {"ctrl+o", folder.path () + "/damaged.vstpreset", "cannot open .*/damaged.vstpreset: "},
	    {"ctrl+o", folder.path () + "/live.syx", "cannot open .*/live.syx: .*raw MIDI"},
	    {"ctrl+o", folder.path (), "cannot open .*: it is a folder"},
	    {"ctrl+s", folder.path () + "/a-file/live", "the preset was not saved: .*a-file"},
	};
	for (const Case& c : cases)
	{
		writeText (answerFile (), c.answer + "\n");
		keys (window, std::string ("key ") + c.key);
		EXPECT_FALSE (findWindowMatching (c.shown).empty ()) << c.answer;
	}
	EXPECT_EQ (app->stop (SIGTERM), 0) << app->errorOutput ();
}

TEST_F (StandaloneWindowTest, StateProblemsAtStartAreNamedInTheWindow)
{
	struct Case
	{
		const char* name;
		std::function<std::string ()> prepare; // makes the problem; the configuration folder
		const char* shown;
	};
	const std::vector<Case> cases {
	    {"a damaged state",
	     [this] {
		     const std::string config = folder.path () + "/damaged-config";
		     ::mkdir (config.c_str (), 0700);
		     ::mkdir ((config + "/zorvani").c_str (), 0700);
		     writeText (config + "/zorvani/state.vstpreset", "not a preset");
		     return config;
	     },
	     "State damaged: set aside, nothing sent; SEND ALL sends the defaults"},
	    {"a configuration folder that cannot be made",
	     [this] {
		     writeText (folder.path () + "/config-file", "");
		     return folder.path () + "/config-file";
	     },
	     "the state will not be saved"},
	};
	for (const Case& c : cases)
	{
		auto app = startAppWith ({}, "/usr/bin:/bin", c.prepare ());
		EXPECT_FALSE (findWindowMatching (c.shown).empty ()) << c.name;
		app->stop (SIGTERM);
	}
}

TEST_F (StandaloneWindowTest, ThePathFieldTakesTypingAtOnceAndCtrlAReplacesItsText)
{
	const std::string empty = folder.path () + "/empty-bin";
	::mkdir (empty.c_str (), 0755);
	auto app = startApp (empty);
	ASSERT_TRUE (probe.waitForMessages (1570, 20000));
	const std::string window = findWindow ("Zorvani");
	ASSERT_FALSE (window.empty ());
	const DeviceState state = sampleState ();
	const std::string preset = writePresetFile (folder.path () + "/sample.vstpreset", state);
	const size_t before = probe.receivedCount ();

	keys (window, "key ctrl+o");
	ASSERT_FALSE (findWindow ("Zorvani: open preset").empty ());
	// The pointer is over neither window and nothing was clicked: the keys reach the field all the
	// same. Ctrl+A takes the suggested folder away, so that the whole path typed is the path.
	run ("xdotool mousemove 1270 1010 && xdotool key ctrl+a && xdotool type '" + preset + "' && xdotool key Return");
	ASSERT_TRUE (probe.waitForMessages (before + 1570, 20000)) << app->errorOutput ();
	EXPECT_TRUE (joined (probe.received (), before) == hostFullSend (state, folder.path ()));
	EXPECT_EQ (app->stop (SIGTERM), 0) << app->errorOutput ();
}

TEST_F (StandaloneWindowTest, TheTitleNamesThePresetAndItsChangesSavingKeepsOneExtensionAndCtrlQQuits)
{
	auto app = startApp (fakeZenity ());
	ASSERT_TRUE (probe.waitForMessages (1570, 20000));
	const std::string window = findWindow ("Zorvani");
	ASSERT_FALSE (window.empty ());

	const std::string preset = writePresetFile (folder.path () + "/sample.vstpreset", sampleState ());
	writeText (answerFile (), preset + "\n");
	keys (window, "key ctrl+o");
	EXPECT_FALSE (findWindow ("sample - Zorvani").empty ());
	// A switch note from a sequencer changes the state: the preset has unsaved changes.
	ASSERT_EQ (jack_connect (probe.getClient (), probe.outputName ().c_str (), "Zorvani:midi_in"), 0);
	probe.send ({0x9C, 5, 127});
	EXPECT_FALSE (findWindow ("\\*sample - Zorvani").empty ());

	struct Case
	{
		const char* typed;
		const char* saved;
		const char* title;
	};
	for (const Case& c :
	     {Case {"NAME.VSTPRESET", "NAME.VSTPRESET", "NAME - Zorvani"},
	      Case {"name.", "name.vstpreset", "name - Zorvani"}, Case {"plain", "plain.vstpreset", "plain - Zorvani"}})
	{
		writeText (answerFile (), folder.path () + "/" + c.typed + "\n");
		keys (window, "key ctrl+s");
		EXPECT_TRUE (waitForFile (folder.path () + "/" + c.saved)) << c.typed;
		EXPECT_FALSE (findWindow (c.title).empty ()) << c.typed;
	}
	EXPECT_FALSE (fileExists (folder.path () + "/NAME.VSTPRESET.vstpreset"));
	EXPECT_FALSE (fileExists (folder.path () + "/name..vstpreset"));

	keys (window, "key ctrl+q");
	EXPECT_EQ (app->wait (10000), 0) << app->errorOutput ();
	DeviceState saved;
	ASSERT_TRUE (stateOfPresetFile (folder.path () + "/config/zorvani/state.vstpreset", saved));
	EXPECT_TRUE (saved.chips[0].switches[4]);
}

//------------------------------------------------------------------------
TEST (StandaloneWindowScreen, TheWindowOpensAtTheLargestZoomThatFitsTheScreenAndSaysSo)
{
	ASSERT_TRUE (programExists ("Xvfb") && programExists ("xdotool") && programExists ("jackd"));
	PrivateXServer display (1600, 1240);
	ASSERT_TRUE (display.isRunning ());
	PrivateJackServer server;
	ASSERT_TRUE (server.isRunning ());
	TemporaryFolder folder;
	// A state saved at 200 %: 1504 x 1266 and the strip, more than the screen holds with a title bar.
	PresetContents contents;
	contents.componentState = stateBytes (DeviceState ());
	MemoryStream controllerState;
	IBStreamer streamer (&controllerState, kLittleEndian);
	streamer.writeInt32 (1);
	streamer.writeDouble (2.0);
	streamer.writeInt32 (0);
	contents.controllerState = readAll (controllerState);
	const std::string config = folder.path () + "/config";
	::mkdir (config.c_str (), 0700);
	::mkdir ((config + "/zorvani").c_str (), 0700);
	writeBytes (config + "/zorvani/state.vstpreset", presetBytes (contents));

	ChildProgram app ({kApp}, {"DISPLAY=" + display.getName (), "XDG_CONFIG_HOME=" + config});
	auto run = [&display] (const std::string& command) {
		std::string output, errors;
		runProgram ({"sh", "-c", command}, output, errors, {"DISPLAY=" + display.getName ()});
		return output;
	};
	std::string window, status;
	for (int i = 0; i < 200 && (window.empty () || status.empty ()); ++i)
	{
		std::this_thread::sleep_for (std::chrono::milliseconds (50));
		window = run ("xdotool search --name '^Zorvani$' | head -1");
		status = run ("xdotool search --name 'opens at 175 % to fit the screen' | head -1");
	}
	ASSERT_FALSE (window.empty ()) << app.errorOutput ();
	EXPECT_FALSE (status.empty ());
	window = window.substr (0, window.find ('\n'));
	// 752 x 616 at 175 %, and the strip.
	EXPECT_NE (run ("xdotool getwindowgeometry " + window).find ("Geometry: 1316x1130"), std::string::npos)
	    << run ("xdotool getwindowgeometry " + window);
	EXPECT_EQ (app.stop (SIGTERM), 0) << app.errorOutput ();
}

TEST (StandaloneWindowScreen, WithoutAJackServerAWindowSaysWhatIsMissingAndHowToStartIt)
{
	ASSERT_TRUE (programExists ("Xvfb") && programExists ("xdotool"));
	PrivateXServer display (1280, 1024);
	ASSERT_TRUE (display.isRunning ());
	TemporaryFolder folder;
	// As the desktop starts it: no terminal to read, and no JACK server of that name.
	ChildProgram app ({kApp}, {"DISPLAY=" + display.getName (), "XDG_CONFIG_HOME=" + folder.path (),
	                           "JACK_DEFAULT_SERVER=zorvani-none-" + std::to_string (::getpid ())});
	auto run = [&display] (const std::string& command) {
		std::string output, errors;
		runProgram ({"sh", "-c", command}, output, errors, {"DISPLAY=" + display.getName ()});
		return output;
	};
	std::string window;
	for (int i = 0; i < 200 && window.empty () && app.isRunning (); ++i)
	{
		std::this_thread::sleep_for (std::chrono::milliseconds (50));
		window = run ("xdotool search --name '^Zorvani: no JACK server$' | head -1");
		window = window.substr (0, window.find ('\n'));
	}
	ASSERT_FALSE (window.empty ()) << app.errorOutput ();
	EXPECT_TRUE (app.isRunning ());                                    // until the user has read it
	run ("xdotool mousemove --window " + window + " 500 161 click 1"); // Quit
	EXPECT_EQ (app.wait (10000), 1) << app.errorOutput ();
}

} // namespace

namespace {

/** True when the preset file holds state. */
bool holdsState (const std::string& path, const DeviceState& state)
{
	DeviceState held;
	return stateOfPresetFile (path, held) && stateBytes (held) == stateBytes (state);
}

TEST_F (StandaloneWindowTest, SavingAsksBeforeReplacingTheFileTheExtensionNames)
{
	// zenity asks about "live" as typed; "live.vstpreset" is the file that would be replaced.
	const std::string bin = folder.path () + "/bin";
	::mkdir (bin.c_str (), 0755);
	const std::string answer = folder.path () + "/answer", yes = folder.path () + "/yes",
	                  asked = folder.path () + "/asked";
	writeText (bin + "/zenity", "#!/bin/sh\nif [ \"$1\" = --question ]; then printf '%s\\n' \"$@\" > '" + asked +
	                                "'; [ -e '" + yes + "' ]; exit $?; fi\ncat '" + answer + "'\n");
	::chmod ((bin + "/zenity").c_str (), 0755);
	const std::string live = writePresetFile (folder.path () + "/live.vstpreset", sampleState ());
	writeText (answer, folder.path () + "/live\n");
	auto app = startApp (bin + ":/usr/bin:/bin");
	ASSERT_TRUE (probe.waitForMessages (1570, 20000));
	const std::string window = findWindow ("Zorvani");
	ASSERT_FALSE (window.empty ());

	keys (window, "key ctrl+s");
	ASSERT_TRUE (waitForFile (asked)) << "saved without asking";
	const Bytes question = readBytes (asked);
	EXPECT_NE (std::string (question.begin (), question.end ()).find ("\"live.vstpreset\" already exists"),
	           std::string::npos);
	std::this_thread::sleep_for (std::chrono::milliseconds (300));
	EXPECT_TRUE (holdsState (live, sampleState ())) << "replaced although the answer was no";

	writeText (yes, "");
	::unlink (asked.c_str ());
	keys (window, "key ctrl+s");
	ASSERT_TRUE (waitForFile (asked));
	for (int i = 0; i < 100 && holdsState (live, sampleState ()); ++i)
		std::this_thread::sleep_for (std::chrono::milliseconds (50));
	EXPECT_TRUE (holdsState (live, DeviceState ())) << "not replaced after yes";
	EXPECT_EQ (app->stop (SIGTERM), 0) << app->errorOutput ();
}

TEST_F (StandaloneWindowTest, WithoutZenityThePathFieldAsksBeforeReplacing)
{
	const std::string empty = folder.path () + "/empty-bin";
	::mkdir (empty.c_str (), 0755);
	// The field suggests ~/Zorvani.vstpreset, which exists.
	const std::string existing = writePresetFile (folder.path () + "/Zorvani.vstpreset", sampleState ());
	auto app = startApp (empty);
	ASSERT_TRUE (probe.waitForMessages (1570, 20000));
	const std::string window = findWindow ("Zorvani");
	ASSERT_FALSE (window.empty ());

	keys (window, "key ctrl+s");
	const std::string field = findWindow ("Zorvani: save preset");
	ASSERT_FALSE (field.empty ());
	keys (field, "key Return", 200, 40);
	const std::string question = findWindow ("Zorvani: replace preset\\?");
	ASSERT_FALSE (question.empty ()) << "saved without asking";
	EXPECT_TRUE (holdsState (existing, sampleState ()));
	keys (question, "key Return", 200, 40);
	for (int i = 0; i < 100 && holdsState (existing, sampleState ()); ++i)
		std::this_thread::sleep_for (std::chrono::milliseconds (50));
	EXPECT_TRUE (holdsState (existing, DeviceState ())) << "not replaced after Return";
	EXPECT_EQ (app->stop (SIGTERM), 0) << app->errorOutput ();
}

TEST (StandaloneWindow, ALostXConnectionEndsTheApplicationWithTheFinalSave)
{
	ASSERT_TRUE (programExists ("Xvfb") && programExists ("jackd"));
	TemporaryFolder folder;
	auto display = std::make_unique<PrivateXServer> (1280, 1024);
	PrivateJackServer server;
	ProbeClient probe;
	ASSERT_TRUE (display->isRunning () && server.isRunning () && probe.isOpen ());
	ChildProgram app ({kApp, "--connect-out", probe.inputName (), "--connect-in", probe.outputName (), "--save-after",
	                   "60000"},
	                  {"DISPLAY=" + display->getName (), "XDG_CONFIG_HOME=" + folder.path ()});
	ASSERT_TRUE (probe.waitForMessages (1570, 20000));
	probe.send ({0x9C, 5, 127});
	ASSERT_TRUE (waitForMessage (probe, {0x9C, 5, 127}));
	display.reset ();
	EXPECT_EQ (app.wait (10000), 1) << app.errorOutput ();
	EXPECT_NE (app.errorOutput ().find ("the connection to the X server was lost"), std::string::npos)
	    << app.errorOutput ();
	DeviceState saved;
	ASSERT_TRUE (stateOfPresetFile (folder.path () + "/zorvani/state.vstpreset", saved)) << "no final save";
	EXPECT_TRUE (saved.chips[0].switches[4]);
}


// The status line and quitting while a full send is on its way to the device.

TEST_F (StandaloneWindowTest, TheStatusLineTellsOfAFullSendOnlyWhenItReachedAPort)
{
	struct Case
	{
		const char* name;
		const char* rememberedOut; // the settings' MIDI Out port
		const char* shown;         // the status line once the start's send has left
	};
	const std::vector<Case> cases {
	    {"no port chosen", "", "^MIDI Out not connected"},
	    {"a remembered port that is not there", "usbmidi:in", "^Waiting for usbmidi:in \\(not connected\\)"},
	};
	::mkdir ((folder.path () + "/config").c_str (), 0700);
	::mkdir ((folder.path () + "/config/zorvani").c_str (), 0700);
	for (const Case& c : cases)
	{
		writeText (folder.path () + "/config/zorvani/settings", std::string ("midi-out=") + c.rememberedOut + "\n");
		// Unpaced: the start's send is out within the first cycles, long before the line is looked at.
		auto app = startAppWith ({"--midi-rate", "off"}, "/usr/bin:/bin");
		EXPECT_FALSE (findWindowMatching (c.shown).empty ()) << c.name;
		EXPECT_TRUE (findWindowMatching ("Last full send", 2000).empty ()) << c.name;
		EXPECT_EQ (app->stop (SIGTERM), 0) << app->errorOutput ();
	}
}

TEST_F (StandaloneWindowTest, CtrlQDuringAFullSendQuitsOnceItIsOutAndASecondCtrlQQuitsAtOnce)
{
	const Bytes defaults = hostFullSend (DeviceState (), folder.path ());
	const size_t messages = splitMidi (defaults).size ();
	// At 1000 bytes a second the start's full send takes more than seven seconds.
	auto app = startAppWith ({"--connect-out", probe.inputName (), "--midi-rate", "1000"}, "/usr/bin:/bin");
	const std::string window = findWindow ("Zorvani");
	ASSERT_FALSE (window.empty ());
	ASSERT_TRUE (probe.waitForMessages (1, 20000));
	keys (window, "key ctrl+q");
	EXPECT_FALSE (findWindowMatching ("Sending [0-9]+ of [0-9]+ messages .* Quitting after the send").empty ());
	EXPECT_EQ (app->wait (30000), 0) << app->errorOutput ();
	EXPECT_TRUE (joined (probe.received ()) == defaults);

	// At 100 bytes a second it would take more than a minute: asked again, the application does not wait.
	const size_t before = probe.receivedCount ();
	auto again = startAppWith ({"--connect-out", probe.inputName (), "--midi-rate", "100"}, "/usr/bin:/bin");
	const std::string second = findWindow ("Zorvani");
	ASSERT_FALSE (second.empty ());
	ASSERT_TRUE (probe.waitForMessages (before + 1, 20000));
	keys (second, "key ctrl+q");
	EXPECT_FALSE (findWindowMatching ("Quitting after the send").empty ());
	keys (second, "key ctrl+q");
	EXPECT_EQ (again->wait (10000), 0) << again->errorOutput ();
	EXPECT_LT (probe.receivedCount (), before + messages);
}

} // namespace
