// The WinMM engine against a stand-in winmm.dll that records what reaches its ports, with the time,
// and lets SysEx buffers go only after the time a 31,250-baud cable needs (winmmstandin/).
#include "standalone/plugininstance.h"
#include "standalone/winmmengine.h"
#include "standalone/winmmoutput.h"

#include "device/paramids.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace Zorvani {
namespace {

using namespace Steinberg;
using Bytes = std::vector<uint8>;

const std::string kPortA = "Zorvani Test Port A";
const std::string kPortB = "Zorvani Test Port B";

struct Received
{
	long long micros = 0;
	Bytes bytes;
};

class MemorySink : public IMidiSink
{
public:
	WriteResult write (uint32, const uint8* data, uint32 size) override
	{
		bytes.insert (bytes.end (), data, data + size);
		largest = std::max<size_t> (largest, size);
		return WriteResult::kWritten;
	}
	Bytes bytes;
	size_t largest = 0;
};

/** The processor's full send of the instance's state, run off line: what the port must receive. */
MemorySink offlineFullSend (PluginInstance& instance)
{
	ProcessDriver driver (instance.getComponent (), instance.getProcessor ());
	MemorySink sink;
	EXPECT_TRUE (driver.activate (48000.0));
	for (int call = 0; call < 1000; ++call)
	{
		driver.beginBlock ();
		if (driver.runBlock (512, sink) == 0)
			break;
	}
	return sink;
}

std::string scratchPath (const char* name)
{
	wchar_t folder[MAX_PATH] = {};
	GetTempPathW (MAX_PATH, folder);
	char narrow[MAX_PATH] = {};
	WideCharToMultiByte (CP_UTF8, 0, folder, -1, narrow, MAX_PATH, nullptr, nullptr);
	return std::string (narrow) + "zorvani-winmm-" + std::to_string (GetCurrentProcessId ()) + "-" + name;
}

void setEnvironment (const char* name, const std::string& value)
{
	SetEnvironmentVariableA (name, value.empty () ? nullptr : value.c_str ());
}

/** The stand-in's record, and the environment it reads, for one test. */
class WinMmEngineTest : public ::testing::Test
{
protected:
	void SetUp () override
	{
		logPath = scratchPath ("log.txt");
		DeleteFileA (logPath.c_str ());
		setEnvironment ("ZORVANI_WINMM_LOG", logPath);
	}
	void TearDown () override
	{
		DeleteFileA (logPath.c_str ());
		for (const char* name :
		     {"ZORVANI_WINMM_LOG", "ZORVANI_WINMM_BUSY", "ZORVANI_WINMM_INPUT", "ZORVANI_WINMM_PORTS",
		      "ZORVANI_WINMM_CABLE", "ZORVANI_WINMM_NOT_READY", "ZORVANI_WINMM_FAULTS_ONLY"})
			setEnvironment (name, "");
	}

	std::vector<std::string> lines () const
	{
		std::ifstream file (logPath);
		std::vector<std::string> result;
		for (std::string line; std::getline (file, line);)
			result.push_back (line);
		return result;
	}

	std::vector<Received> received () const
	{
		std::vector<Received> result;
		for (const std::string& line : lines ())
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

	Bytes receivedBytes () const
	{
		Bytes all;
		for (const Received& message : received ())
			all.insert (all.end (), message.bytes.begin (), message.bytes.end ());
		return all;
	}

	bool waitForBytes (size_t count, int timeoutMs) const
	{
		const auto giveUpAt = std::chrono::steady_clock::now () + std::chrono::milliseconds (timeoutMs);
		while (receivedBytes ().size () < count)
		{
			if (std::chrono::steady_clock::now () > giveUpAt)
				return false;
			std::this_thread::sleep_for (std::chrono::milliseconds (20));
		}
		return true;
	}

	std::vector<std::string> faults () const
	{
		std::vector<std::string> result;
		for (const std::string& line : lines ())
			if (line.rfind ("FAULT", 0) == 0)
				result.push_back (line);
		return result;
	}

	std::string logPath;
};

TEST_F (WinMmEngineTest, PortsAreFoundByTheirNamesAndAPortHeldElsewhereSaysSo)
{
	EXPECT_EQ (listWinMmOutputs (), (std::vector<std::string> {kPortA, kPortB}));
	EXPECT_EQ (listWinMmInputs (), (std::vector<std::string> {kPortA, kPortB}));

	PluginInstance instance (false);
	ASSERT_TRUE (instance.isValid ());
	setEnvironment ("ZORVANI_WINMM_BUSY", kPortB);
	struct Case
	{
		bool output;
		std::string port;
		std::string error; // empty: it opens
	};
	const Case cases[] = {
	    {true, kPortA, ""},
	    {false, kPortA, ""},
	    {true, kPortB, "cannot open the MIDI port 'Zorvani Test Port B': port in use by another program"},
	    {false, kPortB, "cannot open the MIDI port 'Zorvani Test Port B': port in use by another program"},
	    {true, "Zorvani Test Port", "no MIDI output named 'Zorvani Test Port'"},
	    {false, "", "no MIDI input named ''"},
	};
	for (const Case& test : cases)
	{
		WinMmEngine engine (instance.getComponent (), instance.getProcessor ());
		std::string error;
		const bool opened = test.output ? engine.openOutput (test.port, error) : engine.openInput (test.port, error);
		EXPECT_EQ (opened, test.error.empty ()) << test.port;
		EXPECT_EQ (error, test.error);
		EXPECT_EQ (test.output ? engine.outputName () : engine.inputName (), opened ? test.port : "");
	}
}

TEST_F (WinMmEngineTest, AsTheApplicationsBackendAPortThatGoesAwayIsClosedAndOpensAgainWhenItIsBack)
{
	PluginInstance instance (false);
	ASSERT_TRUE (instance.isValid ());
	WinMmEngine engine (instance.getComponent (), instance.getProcessor ());
	IMidiBackend& midi = engine;
	const std::vector<MidiPortInfo> ports = midi.listPorts (PortDirection::kDeviceInputs);
	ASSERT_EQ (ports.size (), 2u);
	EXPECT_EQ (ports[1].name, kPortB);
	std::string error;
	ASSERT_TRUE (midi.connect (PortDirection::kDeviceInputs, kPortB, error)) << error;
	EXPECT_TRUE (midi.isConnectedTo (PortDirection::kDeviceInputs, kPortB));
	midi.poll (); // the ports there are at the start

	// Port B unplugged: once the list is looked at again, the application is told, and its handle goes.
	setEnvironment ("ZORVANI_WINMM_PORTS", "1");
	const uint64 registrations = midi.getPortRegistrations ();
	const auto giveUpAt = std::chrono::steady_clock::now () + std::chrono::seconds (5);
	while (midi.getPortRegistrations () == registrations && std::chrono::steady_clock::now () < giveUpAt)
	{
		midi.poll ();
		std::this_thread::sleep_for (std::chrono::milliseconds (50));
	}
	EXPECT_NE (midi.getPortRegistrations (), registrations) << "the missing port went unnoticed";
	EXPECT_FALSE (midi.isConnectedTo (PortDirection::kDeviceInputs, kPortB));
	EXPECT_EQ (midi.findPort (PortDirection::kDeviceInputs, kPortB), "");

	// Back again: found by its name and opened as before.
	setEnvironment ("ZORVANI_WINMM_PORTS", "");
	EXPECT_EQ (midi.findPort (PortDirection::kDeviceInputs, kPortB), kPortB);
	EXPECT_TRUE (midi.connect (PortDirection::kDeviceInputs, kPortB, error)) << error;
	EXPECT_EQ (faults (), std::vector<std::string> {});
}

TEST_F (WinMmEngineTest, AFullSendReachesThePortWholeAtTheCablesPaceAndItsBuffersAreReleasedOnlyWhenDone)
{
	PluginInstance instance (false);
	ASSERT_TRUE (instance.isValid ());
	const MemorySink expected = offlineFullSend (instance);
	ASSERT_FALSE (expected.bytes.empty ());

	WinMmEngine engine (instance.getComponent (), instance.getProcessor ());
	std::string error;
	ASSERT_TRUE (engine.openOutput (kPortA, error)) << error;
	ASSERT_TRUE (engine.start (error)) << error;
	const double cableSeconds = expected.bytes.size () / double (kDinBytesPerSecond);
	ASSERT_TRUE (waitForBytes (expected.bytes.size (), int (cableSeconds * 1000) + 5000));
	engine.stop ();
	engine.closeOutput ();

	EXPECT_TRUE (receivedBytes () == expected.bytes) << "the port's bytes differ from the processor's full send";
	// No stretch of the send carries more than the cable does, give or take the message that starts
	// at its end and one block of the engine's clock.
	const std::vector<Received> messages = received ();
	ASSERT_FALSE (messages.empty ());
	const double blockSeconds = WinMmEngine::kBlockFrames / WinMmEngine::kSampleRate;
	size_t before = 0;
	for (const Received& message : messages)
	{
		const double elapsed = (message.micros - messages.front ().micros) / 1e6;
		EXPECT_LE (before, (elapsed + 2 * blockSeconds) * kDinBytesPerSecond + expected.largest)
		    << "handed over too early, after " << elapsed << " s";
		before += message.bytes.size ();
	}
	EXPECT_EQ (faults (), std::vector<std::string> {});
}

TEST_F (WinMmEngineTest, ClosingThePortInTheMiddleOfASendWaitsForTheBuffersTheDriverHolds)
{
	PluginInstance instance (false);
	ASSERT_TRUE (instance.isValid ());
	WinMmEngine engine (instance.getComponent (), instance.getProcessor ());
	std::string error;
	ASSERT_TRUE (engine.openOutput (kPortA, error)) << error;
	ASSERT_TRUE (engine.start (error)) << error;
	const auto giveUpAt = std::chrono::steady_clock::now () + std::chrono::seconds (10);
	while (engine.sysexInFlight () == 0 && std::chrono::steady_clock::now () < giveUpAt)
		std::this_thread::sleep_for (std::chrono::milliseconds (1));
	ASSERT_GT (engine.sysexInFlight (), 0u) << "no SysEx message was on its way";
	engine.stop ();
	engine.closeOutput ();
	EXPECT_EQ (engine.sysexInFlight (), 0u);
	EXPECT_EQ (faults (), std::vector<std::string> {});
}

TEST_F (WinMmEngineTest, TheOutputTellsABusyPortFromAMessageItNeverCarries)
{
	// In one block: nine SysEx messages of 1,000 bytes, which play for 32 ms each on a cable ten
	// times as fast as DIN, so the ninth finds the eight buffers on their way; one beyond the
	// buffers' size, never carried; three notes, the second of which finds the driver busy
	// (MIDIERR_NOTREADY).
	setEnvironment ("ZORVANI_WINMM_CABLE", "31250");
	setEnvironment ("ZORVANI_WINMM_NOT_READY", "2:2");
	Bytes sysex (1000, 0x11), huge (WinMmOutput::kSysexBufferSize + 1, 0x22);
	sysex.front () = huge.front () = 0xF0;
	sysex.back () = huge.back () = 0xF7;
	const Bytes note {0x90, 60, 100};
	struct Case
	{
		const char* what;
		const Bytes* message;
		WriteResult result;
	};
	std::vector<Case> cases (WinMmOutput::kSysexBuffers,
	                         {"SysEx while a buffer is free", &sysex, WriteResult::kWritten});
	cases.insert (cases.end (), {{"SysEx with every buffer on its way", &sysex, WriteResult::kBusy},
	                             {"SysEx beyond the buffers' size", &huge, WriteResult::kNeverFits},
	                             {"a note", &note, WriteResult::kWritten},
	                             {"a note while the driver is busy", &note, WriteResult::kBusy},
	                             {"a note once it is not", &note, WriteResult::kWritten}});
	WinMmOutput output;
	ASSERT_EQ (output.open (0), MMSYSERR_NOERROR);
	output.beginBlock ();
	for (const Case& test : cases)
		EXPECT_EQ (output.write (0, test.message->data (), uint32 (test.message->size ())), test.result) << test.what;
	output.endBlock ();
	EXPECT_EQ (output.sysexInFlight (), WinMmOutput::kSysexBuffers);
	output.close ();
	EXPECT_EQ (output.sysexInFlight (), 0u);

	std::vector<Bytes> carried;
	for (const Received& message : received ())
		carried.push_back (message.bytes);
	std::vector<Bytes> expected (WinMmOutput::kSysexBuffers, sysex);
	expected.insert (expected.end (), {note, note});
	EXPECT_TRUE (carried == expected) << carried.size () << " messages carried";
	EXPECT_EQ (faults (), std::vector<std::string> {});
}

TEST_F (WinMmEngineTest, ADriverBusyForManyCallsDelaysTheSendAndLosesNothing)
{
	// Unpaced, most of the full send is due at once; the driver refuses the short messages from the
	// fifth call to the fortieth (MIDIERR_NOTREADY), a refusal at the start of many blocks in a row.
	setEnvironment ("ZORVANI_WINMM_NOT_READY", "5:40");
	PluginInstance instance (false);
	ASSERT_TRUE (instance.isValid ());
	const MemorySink expected = offlineFullSend (instance);
	WinMmEngine engine (instance.getComponent (), instance.getProcessor ());
	engine.setOutputPacing ({0, 0});
	std::string error;
	ASSERT_TRUE (engine.openOutput (kPortA, error)) << error;
	ASSERT_TRUE (engine.start (error)) << error;
	const bool complete = waitForBytes (expected.bytes.size (), 10000);
	engine.stop ();
	engine.closeOutput ();

	EXPECT_TRUE (complete) << receivedBytes ().size () << " of " << expected.bytes.size () << " bytes arrived";
	EXPECT_TRUE (receivedBytes () == expected.bytes) << "the port's bytes differ from the processor's full send";
	const OutputStatus& status = engine.getDriver ().getOutputStatus ();
	EXPECT_EQ (status.messagesLost.load (), 0u);
	EXPECT_EQ (status.portRefusals.load (), 36u);
	EXPECT_EQ (faults (), std::vector<std::string> {});
}

TEST_F (WinMmEngineTest, APortClosedAndOpenedAgainWhileTheEngineSendsIsNeverUsedClosedOrHalfOpen)
{
	// The owner's thread takes the port away and opens one again, as a device that goes away and
	// comes back or a port chosen in the strip does, while the engine thread sends SysEx and
	// controllers without pause. The stand-in's cable is fast so that each close finds its buffers
	// done soon, and it records only the faults: a call on a closed or null handle, a buffer
	// prepared, unprepared or handed over again while it plays, a port closed while it plays.
	setEnvironment ("ZORVANI_WINMM_CABLE", "1000000");
	setEnvironment ("ZORVANI_WINMM_FAULTS_ONLY", "1");
	PluginInstance instance (false);
	ASSERT_TRUE (instance.isValid ());
	WinMmEngine engine (instance.getComponent (), instance.getProcessor ());
	engine.setOutputPacing ({0, 0});
	IMidiBackend& midi = engine;
	std::string error;
	ASSERT_TRUE (midi.connect (PortDirection::kDeviceInputs, kPortA, error)) << error;
	ASSERT_TRUE (engine.start (error)) << error;
	constexpr int kRounds = 500;
	int round = 0;
	for (; round < kRounds && faults ().empty (); ++round)
	{
		// A full send at every round keeps SysEx messages on their way.
		engine.getDriver ().edits.push ({kSendConfigId, 1.0});
		engine.getDriver ().edits.push ({kSendConfigId, 0.0});
		midi.disconnect (PortDirection::kDeviceInputs);
		ASSERT_TRUE (midi.connect (PortDirection::kDeviceInputs, round % 2 ? kPortA : kPortB, error)) << error;
	}
	const uint64 blocks = engine.getCycles ();
	engine.stop ();
	engine.closeOutput ();
	EXPECT_GT (blocks, 0u);
	EXPECT_EQ (faults (), std::vector<std::string> {}) << "in round " << round;
}

TEST_F (WinMmEngineTest, ASwitchNoteOnTheInputPassesToTheDeviceAndMovesItsSwitch)
{
	// Channel 13, pitch 5, velocity 127: switch 5 of chip 1 follows it.
	const std::string inputPath = scratchPath ("input.txt");
	std::ofstream (inputPath) << "300 9C057F\n";
	setEnvironment ("ZORVANI_WINMM_INPUT", inputPath);

	PluginInstance instance (false);
	ASSERT_TRUE (instance.isValid ());
	const MemorySink fullSend = offlineFullSend (instance);
	const std::vector<uint8> before = instance.capture ().componentState;
	WinMmEngine engine (instance.getComponent (), instance.getProcessor ());
	std::string error;
	ASSERT_TRUE (engine.openOutput (kPortA, error)) << error;
	ASSERT_TRUE (engine.openInput (kPortB, error)) << error;
	ASSERT_TRUE (engine.start (error)) << error;
	const bool passed = waitForBytes (fullSend.bytes.size () + 3, 20000);
	engine.stop ();
	engine.closeInput ();
	engine.closeOutput ();
	DeleteFileA (inputPath.c_str ());

	ASSERT_TRUE (passed) << "the note did not reach the device";
	const std::vector<Received> messages = received ();
	EXPECT_EQ (messages.back ().bytes, (Bytes {0x9C, 5, 127}));
	ParameterEdit change;
	bool switchMoved = false;
	while (engine.getDriver ().changesForController.pop (change))
		switchMoved = switchMoved || change.value > 0.5;
	EXPECT_TRUE (switchMoved) << "the window was told of no change";
	EXPECT_NE (instance.capture ().componentState, before) << "the processor's state did not change";
}

TEST_F (WinMmEngineTest, SysexInputPassesThroughInBuffersThatAreHandedBackToWinMm)
{
	// More messages than the engine has buffers: the later ones arrive only in buffers handed back.
	std::vector<Bytes> sent;
	std::ostringstream lines;
	for (uint8 i = 0; i < WinMmEngine::kSysexInputBuffers + 3; ++i)
	{
		sent.push_back ({0xF0, 0x7D, 0x01, i, 0xF7});
		lines << "60 F07D01" << (i < 16 ? "0" : "") << std::hex << unsigned (i) << "F7\n";
	}
	const std::string inputPath = scratchPath ("sysex.txt");
	std::ofstream (inputPath) << lines.str ();
	setEnvironment ("ZORVANI_WINMM_INPUT", inputPath);

	PluginInstance instance (false);
	ASSERT_TRUE (instance.isValid ());
	const MemorySink fullSend = offlineFullSend (instance);
	WinMmEngine engine (instance.getComponent (), instance.getProcessor ());
	std::string error;
	ASSERT_TRUE (engine.openOutput (kPortA, error)) << error;
	ASSERT_TRUE (engine.start (error)) << error;
	ASSERT_TRUE (waitForBytes (fullSend.bytes.size (), 20000));
	ASSERT_TRUE (engine.openInput (kPortB, error)) << error;
	const size_t expected = fullSend.bytes.size () + sent.size () * sent[0].size ();
	const auto giveUpAt = std::chrono::steady_clock::now () + std::chrono::seconds (10);
	while (receivedBytes ().size () < expected && std::chrono::steady_clock::now () < giveUpAt)
	{
		engine.poll (); // the owner's loop hands the buffers back
		std::this_thread::sleep_for (std::chrono::milliseconds (10));
	}
	engine.closeInput ();
	engine.stop ();
	engine.closeOutput ();
	DeleteFileA (inputPath.c_str ());

	std::vector<Bytes> passed;
	for (const Received& message : received ())
		if (message.bytes.size () == 5 && message.bytes[1] == 0x7D)
			passed.push_back (message.bytes);
	EXPECT_EQ (passed, sent);
	EXPECT_EQ (faults (), std::vector<std::string> {});
}

TEST_F (WinMmEngineTest, AnInputReopenedBeforeTheEngineTookItsSysexPassesEachMessageOfTheNewPortOnce)
{
	// The old port's message arrives while the engine thread is not running (late, or not yet
	// started); the port is closed and opened again, and the new port's message arrives in the
	// same buffer. What the old port left queued must not stand for the new port's buffers.
	const Bytes oldMessage {0xF0, 0x7D, 0x01, 0x00, 0xF7}, newMessage {0xF0, 0x7D, 0x01, 0x01, 0xF7};
	const std::string oldInput = scratchPath ("old.txt"), newInput = scratchPath ("new.txt");
	std::ofstream (oldInput) << "0 F07D0100F7\n";
	std::ofstream (newInput) << "0 F07D0101F7\n";
	PluginInstance instance (false);
	ASSERT_TRUE (instance.isValid ());
	const MemorySink fullSend = offlineFullSend (instance);
	WinMmEngine engine (instance.getComponent (), instance.getProcessor ());
	std::string error;
	setEnvironment ("ZORVANI_WINMM_INPUT", oldInput);
	ASSERT_TRUE (engine.openInput (kPortB, error)) << error;
	std::this_thread::sleep_for (std::chrono::milliseconds (300));
	setEnvironment ("ZORVANI_WINMM_INPUT", newInput);
	ASSERT_TRUE (engine.openInput (kPortB, error)) << error;
	std::this_thread::sleep_for (std::chrono::milliseconds (300));

	ASSERT_TRUE (engine.openOutput (kPortA, error)) << error;
	ASSERT_TRUE (engine.start (error)) << error;
	ASSERT_TRUE (waitForBytes (fullSend.bytes.size () + newMessage.size (), 20000));
	for (int i = 0; i < 50; ++i)
	{
		engine.poll (); // the owner's loop hands the buffers back
		std::this_thread::sleep_for (std::chrono::milliseconds (10));
	}
	engine.closeInput ();
	engine.stop ();
	engine.closeOutput ();
	DeleteFileA (oldInput.c_str ());
	DeleteFileA (newInput.c_str ());

	std::vector<Bytes> passed;
	for (const Received& message : received ())
		if (message.bytes.size () == 5 && message.bytes[1] == 0x7D)
			passed.push_back (message.bytes);
	EXPECT_EQ (std::count (passed.begin (), passed.end (), newMessage), 1) << passed.size () << " passed";
	EXPECT_LE (std::count (passed.begin (), passed.end (), oldMessage), 1);
	EXPECT_EQ (faults (), std::vector<std::string> {});
}

} // namespace
} // namespace Zorvani
