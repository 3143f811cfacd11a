// The host calls setState, getState and setActive on its UI thread while
// process runs on the audio thread. Run under ThreadSanitizer: no data race,
// every saved state is whole (never part old, part new), and a restore made
// while process runs is not lost.
#include "support/devicedecoder.h"
#include "support/loadedprocessor.h"
#include "device/paramids.h"
#include "hosting/controllersession.h"

#include "base/source/fstreamer.h"
#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Zorvani;
using namespace Zorvani::TestSupport;

namespace {

/** A state whose members agree with each other: a torn copy of two of them does not. */
DeviceState wholeState (int32 noteChannel, double zoom, double volume)
{
	DeviceState state;
	for (VoiceState& voice : state.voices)
		voice.noteChannel = noteChannel;
	for (ChipState& chip : state.chips)
		chip.volume = volume;
	state.editorZoom = zoom;
	return state;
}

/** The process thread moves every gate note together, so they agree in every whole state too. */
std::string tornIn (const DeviceState& state)
{
	const VoiceState& first = state.voices[0];
	for (const VoiceState& voice : state.voices)
		if (voice.noteChannel != first.noteChannel)
			return "voices";
	const bool known = (first.noteChannel == 1 && state.editorZoom == 1.0 && state.chips[0].volume == 1.0) ||
	                   (first.noteChannel == 3 && state.editorZoom == 1.5 && state.chips[0].volume == 0.25) ||
	                   (first.noteChannel == 7 && state.editorZoom == 2.0 && state.chips[0].volume == 0.75) ||
	                   (first.noteChannel == 9 && state.editorZoom == 3.0 && state.chips[0].volume == 0.5);
	if (!known)
		return "voices, zoom and volume";
	for (const ChipState& chip : state.chips)
		if (chip.volume != state.chips[0].volume)
			return "chips";
	for (const GateState& gate : state.gates)
		if (gate.note != state.gates[0].note)
			return "gates";
	return {};
}

bool saveAndRead (IComponent* component, DeviceState& state)
{
	MemoryStream stream;
	if (component->getState (&stream) != kResultOk)
		return false;
	stream.seek (0, IBStream::kIBSeekSet, nullptr);
	return state.readFrom (&stream);
}

/** The channel modes and the chips come before the first voice's records. */
constexpr size_t kFirstVoiceRecord = 16 + 4 * 5;

/** Voice 1's note channel in the last configuration message of a call, or 0. */
int32 lastConfiguredNoteChannel (const std::vector<Event>& events)
{
	int32 channel = 0;
	for (const Event& e : events)
	{
		Bytes payload;
		DecodedConfiguration config;
		std::string why;
		if (e.type == Event::kDataEvent && decodeSysex (sysexBytes (e), payload, why) &&
		    decodeConfiguration (payload, config, why, kFirstVoiceRecord + 1))
			channel = config.voices[0].noteChannel;
	}
	return channel;
}

} // namespace

TEST (Concurrency, StateAndActivationFromTheUiThreadWhileProcessRuns)
{
	LoadedProcessor p;
	ASSERT_TRUE (p.harness.isActive ());
	const DeviceState states[] = {wholeState (3, 1.5, 0.25), wholeState (7, 2.0, 0.75)};
	const DeviceState finalState = wholeState (9, 3.0, 0.5);
	std::vector<Bytes> streams;
	for (const DeviceState& state : states)
	{
		MemoryStream stream;
		ASSERT_TRUE (state.writeTo (&stream));
		streams.push_back (readAll (stream));
	}

	std::atomic<bool> uiDone {false};
	std::atomic<long> calls {0};
	int32 lastSentChannel = 0;
	std::thread audio ([&] {
		for (int32 n = 0; !uiDone.load (); ++n)
		{
			for (int32 g = 0; g < kNumGates; ++g)
				p.harness.inputChanges.add (gateParamId (g, kGateNote), (n % 128) / 127.0);
			p.harness.addNoteOn (12 + n % 4, int16 (1 + n % 10), n % 3 ? 1.0f : 0.1f);
			if (n % 50 == 0)
				p.harness.inputChanges.add (kSendConfigId, 1.0);
			if (int32 channel = lastConfiguredNoteChannel (p.run ()))
				lastSentChannel = channel;
			++calls;
		}
	});

	std::string torn;
	for (int i = 0; (i < 1500 || calls.load () < 3000) && torn.empty (); ++i)
	{
		EXPECT_TRUE (p.session.restoreState (streams[size_t (i % 2)]));
		DeviceState saved;
		ASSERT_TRUE (saveAndRead (p.component (), saved));
		torn = tornIn (saved);
		if (i % 7 == 0)
		{
			p.component ()->setActive (false);
			p.component ()->setActive (true);
		}
	}
	ASSERT_TRUE (p.restore (finalState));
	uiDone = true;
	audio.join ();
	EXPECT_EQ (torn, "") << "a saved state mixed two states";

	// Whatever the threads did, the last restore reached the device.
	for (int call = 0; call < 100; ++call)
		if (int32 channel = lastConfiguredNoteChannel (p.run ()))
			lastSentChannel = channel;
	EXPECT_EQ (lastSentChannel, 9);
	DeviceState saved;
	ASSERT_TRUE (saveAndRead (p.component (), saved));
	EXPECT_EQ (tornIn (saved), "");
	EXPECT_EQ (saved.voices[0].noteChannel, 9);
}

// The user changes the cable's pace in the editor (or a host restores a project) on the UI thread
// while process runs: the controller's message reaches the processor there and is taken by the
// audio thread through an atomic. The pace that was set last is the one the output keeps.
TEST (Concurrency, CablePaceFromTheUiThreadWhileProcessRuns)
{
	LoadedProcessor p;
	Host::ControllerSession controller {loadedModule (), p.session};
	ASSERT_TRUE (controller.isConnected ());
	auto ownState = [] (uint32 pace) {
		MemoryStream stream;
		IBStreamer streamer (&stream, kLittleEndian);
		streamer.writeInt32 (2);
		streamer.writeDouble (1.0);
		streamer.writeInt32 (0);
		streamer.writeInt32u (pace);
		return readAll (stream);
	};

	std::atomic<bool> uiDone {false};
	std::atomic<long> calls {0};
	std::thread audio ([&] {
		for (int32 n = 0; !uiDone.load (); ++n)
		{
			p.harness.inputChanges.add (chipParamId (n % 4, kVolume), (n % 100) / 99.0, n % 64);
			if (n % 40 == 0)
				p.harness.inputChanges.add (kSendConfigId, 1.0);
			p.run (64);
			++calls;
		}
	});
	const uint32 paces[] = {0, 3125, 1000, 1000000};
	for (int i = 0; i < 2000 || calls.load () < 3000; ++i)
		EXPECT_TRUE (controller.restoreOwnState (ownState (paces[i % 4])));
	uiDone = true;
	audio.join ();

	// The last pace holds: a full send now leaves no more than a cable's second plus one message
	// in its first second.
	ASSERT_TRUE (controller.restoreOwnState (ownState (3125)));
	p.harness.inputChanges.add (kSendConfigId, 1.0);
	size_t firstSecond = 0;
	for (int call = 0; call < 48000 / 512; ++call)
		for (const Event& e : p.run (512))
			firstSecond += e.type == Event::kDataEvent ? e.data.size : 3;
	EXPECT_GT (firstSecond, size_t (1446));
	EXPECT_LE (firstSecond, size_t (3125 + 1454));
}
