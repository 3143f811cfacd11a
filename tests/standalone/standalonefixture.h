// The fixture of the stand-alone application's tests: a real JACK server (the dummy driver, one
// per test), the application as a child process, and a probe client that records midi_out and
// plays into midi_in; the command-line host's full send of a state to compare midi_out with, byte
// for byte, and the device's decoding of it.
#pragma once

#include "filecontents.h"

#include "support/bundle.h"
#include "support/devicedecoder.h"
#include "support/jackserver.h"
#include "support/samplestate.h"
#include "support/xserver.h"

#include "presets/presetfile.h"
#include "presets/presetlibrary.h"

#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Zorvani {
namespace StandaloneFixture {

// What the tests name without its namespace comes with the fixture's.
using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace TestSupport;

using MidiBytes = std::vector<unsigned char>;

inline const std::string kApp = ZORVANI_APP_PROGRAM;
inline const std::string kHost = ZORVANI_HOST_PROGRAM;

/** A .vstpreset with the state and no controller chunk. */
inline std::string writePresetFile (const std::string& path, const DeviceState& state,
                                    const std::string& metaInfo = {})
{
	PresetContents contents;
	contents.componentState = stateBytes (state);
	contents.metaInfo = metaInfo;
	writeBytes (path, presetBytes (contents));
	return path;
}

/** The command-line host's full send of state from the built bundle, as raw MIDI bytes. */
inline Bytes hostFullSend (const DeviceState& state, const std::string& folder)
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
inline std::vector<MidiBytes> splitMidi (const Bytes& bytes)
{
	std::vector<Bytes> messages;
	std::string why;
	EXPECT_TRUE (splitRawMidi (bytes, messages, why)) << why;
	return messages;
}

inline Bytes joined (const std::vector<ReceivedMessage>& messages, size_t first = 0, size_t count = ~size_t (0))
{
	Bytes bytes;
	for (size_t i = first; i < messages.size () && i - first < count; ++i)
		bytes.insert (bytes.end (), messages[i].bytes.begin (), messages[i].bytes.end ());
	return bytes;
}

/** Both configuration SysEx messages of a full send, decoded as the device does, against state. */
inline void expectConfigurationOf (const Bytes& fullSend, const DeviceState& state)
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

inline size_t lineCount (const std::string& text) { return size_t (std::count (text.begin (), text.end (), '\n')); }

/** The device state a preset file holds. */
inline bool stateOfPresetFile (const std::string& path, DeviceState& state)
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

/** Waits until the probe has received a message equal to bytes; false when none came in time. */
inline bool waitForMessage (ProbeClient& probe, const MidiBytes& bytes, int timeoutMs = 10000)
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

/** Whether the JACK port a is connected to the port named b, as the server sees it. */
inline bool portsConnected (jack_client_t* client, const std::string& a, const std::string& b)
{
	jack_port_t* port = jack_port_by_name (client, a.c_str ());
	return port && jack_port_connected_to (port, b.c_str ());
}

inline bool waitUntil (const std::function<bool ()>& done, int timeoutMs = 20000)
{
	for (int waited = 0; waited < timeoutMs && !done (); waited += 20)
		std::this_thread::sleep_for (std::chrono::milliseconds (20));
	return done ();
}

} // namespace StandaloneFixture
} // namespace Zorvani
