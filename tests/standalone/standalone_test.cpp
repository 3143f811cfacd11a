// The stand-alone application headless on JACK: its full send byte for byte the command-line
// host's, a sequencer's switch notes and mapped controllers, buffer sizes changed while it runs,
// its refusals, and the ports it lists and connects.
#include "standalonefixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace Zorvani;
using namespace Zorvani::StandaloneFixture;

namespace {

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

//------------------------------------------------------------------------
// Ports: a device's port stands out from the server's other ports and is found again by name.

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
	// On a busy machine the device may appear while the start's own send is still under way: it
	// then gets the rest of that send first. Either way one whole full send ends what it receives.
	const size_t count = late.receivedCount ();
	ASSERT_GE (count, fullSend);
	EXPECT_LT (count, 2 * fullSend);
	EXPECT_TRUE (joined (late.received (), count - fullSend) == defaults);
	EXPECT_EQ (app.stop (SIGTERM), 0) << app.errorOutput ();
}

} // namespace
