// The process loop through the loaded bundle, with real event and
// parameter-change lists; what leaves "MIDI Out" is decoded as the device
// decodes it and compared with the state it came from.
#include "support/devicedecoder.h"
#include "device/devicemessages.h"
#include "support/loadedprocessor.h"
#include "support/sendcheck.h"
#include "plugin/processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <tuple>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Zorvani;
using namespace Zorvani::TestSupport;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN ();

bool isStreamPair (const Event& e)
{
	return e.type == Event::kLegacyMIDICCOutEvent && e.midiCCOut.channel == 12 &&
	       (e.midiCCOut.controlNumber == 3 || e.midiCCOut.controlNumber == 9);
}

bool isReset (const Event& e) { return e.type == Event::kLegacyMIDICCOutEvent && e.midiCCOut.controlNumber == 121; }

/** Every SysEx of a call, copied while its bytes are valid (until the next call). */
std::vector<Bytes> sysexMessages (const std::vector<Event>& events)
{
	std::vector<Bytes> messages;
	for (const Event& e : events)
		if (e.type == Event::kDataEvent)
			messages.push_back (sysexBytes (e));
	return messages;
}

/** The direct values as the device holds them after the notes and controllers it received. */
struct DeviceValues
{
	std::map<std::pair<int, int>, int> controllers; // (zero-based channel, controller) -> value
	std::map<std::pair<int, int>, bool> switches;   // (zero-based channel, pitch) -> on

	void feed (const std::vector<Event>& events)
	{
		for (const Event& e : events)
			if (e.type == Event::kNoteOnEvent && e.noteOn.channel >= 12 && e.noteOn.pitch >= 1 && e.noteOn.pitch <= 10)
				switches[{e.noteOn.channel, e.noteOn.pitch}] = e.noteOn.velocity * 127.0f >= 64.0f;
			else if (e.type == Event::kLegacyMIDICCOutEvent && !isStreamPair (e) && !isReset (e))
				controllers[{e.midiCCOut.channel, e.midiCCOut.controlNumber}] = e.midiCCOut.value;
	}

	/** What the device should hold for state: the device's units of every direct value. */
	static DeviceValues expectedFor (const DeviceState& state)
	{
		DeviceValues v;
		auto steps = [] (double x, double n) { return int (std::lround (x * n)); };
		for (int c = 0; c < kNumChips; ++c)
		{
			const ChipState& chip = state.chips[size_t (c)];
			for (int k = 0; k < kNumChipSwitches; ++k)
				v.switches[{12 + c, k + 1}] = chip.switches[size_t (k)];
			v.controllers[{12 + c, 15}] = steps (chip.envPeriod, 127);
			v.controllers[{12 + c, 16}] = steps (chip.noisePeriod, 31) * 4;
			v.controllers[{12 + c, 7}] = steps (chip.volume, 100) * 127 / 100;
		}
		for (int i = 0; i < kNumVoices; ++i)
		{
			v.controllers[{12, 20 + 3 * i}] = 5 * steps (state.voices[size_t (i)].transpose, 24) + 3;
			v.controllers[{12, 21 + 3 * i}] = steps (state.voices[size_t (i)].detune, 127);
		}
		return v;
	}
};

/** A state far from the defaults in every value the device receives (values on the step grids). */
DeviceState unusualState ()
{
	DeviceState state;
	for (int c = 0; c < kNumChips; ++c)
	{
		ChipState& chip = state.chips[size_t (c)];
		for (int k = 0; k < kNumChipSwitches; ++k)
			chip.switches[size_t (k)] = (k + c) % 3 == 0;
		chip.envPeriod = (100 + c) / 127.0;
		chip.noisePeriod = (7 + c) / 31.0;
		chip.volume = (40 + c) / 100.0;
	}
	for (int v = 0; v < kNumVoices; ++v)
	{
		state.voices[size_t (v)] = {12 - v, (v * 2) / 24.0, (v * 10) / 127.0, 0.0};
		state.gates[size_t (v)] = {v % 3, 12 - v, 32 - v, 16 - v, 127 - v * 10, 250 - v * 20, 127 - v};
	}
	for (int i = 0; i < kNumChannelModes; ++i)
		state.channelUnison[size_t (i)] = i % 3 == 1;
	return state;
}

void expectConfigurationOf (const Bytes& message, const DeviceState& state, int selector)
{
	Bytes payload;
	DecodedConfiguration config;
	std::string why;
	ASSERT_EQ (message.size (), kConfigSysexSize);
	ASSERT_TRUE (decodeSysex (message, payload, why)) << why;
	ASSERT_TRUE (decodeConfiguration (payload, config, why)) << why;
	EXPECT_EQ (config.selector, selector);
	EXPECT_EQ (compareWithState (config, state), "");
}

SlotCommand slotCommandOf (const Bytes& message)
{
	Bytes payload;
	std::string why;
	SlotCommand command;
	EXPECT_TRUE (decodeSysex (message, payload, why)) << why;
	if (payload.size () >= 7)
	{
		EXPECT_TRUE (decodeSlotRecord (&payload[payload.size () - 7], command, why)) << why;
	}
	return command;
}

class ProcessLoop : public testing::Test
{
protected:
	LoadedProcessor p;

	/** Runs calls until one sends nothing; returns how many sent something. */
	int runUntilQuiet ()
	{
		int calls = 0;
		while (!p.run ().empty () && calls < 1000)
			++calls;
		return calls;
	}
};

} // namespace

TEST_F (ProcessLoop, FullSendOfARestoredStateIsPacedToItsEnd)
{
	ASSERT_TRUE (p.harness.isActive ());
	const DeviceState state = unusualState ();
	ASSERT_TRUE (p.restore (state));

	p.harness.withOutputEvents = false;
	p.run ();
	p.harness.withOutputEvents = true; // the first call had nowhere to send: the send waited

	StreamAssembler device;
	DeviceValues values;
	std::vector<size_t> streamPairs, directEvents;
	for (int call = 0; call < 47; ++call)
	{
		const std::vector<Event>& events = p.run ();
		if (call == 0)
		{
			ASSERT_GE (events.size (), 6u);
			std::vector<Bytes> sysex = sysexMessages (events);
			ASSERT_EQ (sysex.size (), 2u);
			expectConfigurationOf (sysex[0], state, 4);
			expectConfigurationOf (sysex[1], state, 5);
			for (size_t i = 0; i < 4; ++i)
			{
				EXPECT_TRUE (isReset (events[2 + i]));
				EXPECT_EQ (events[2 + i].midiCCOut.channel, int (12 + i));
			}
			EXPECT_TRUE (isStreamPair (events[6]));
		}
		device.feed (events);
		values.feed (events);
		size_t pairs = 0;
		for (const Event& e : events)
			pairs += isStreamPair (e) ? 1 : 0;
		streamPairs.push_back (pairs);
		directEvents.push_back (events.size () - pairs - (call == 0 ? 6 : 0));
	}
	for (int call = 0; call < 45; ++call)
		EXPECT_EQ (streamPairs[size_t (call)], 32u) << "call " << call;
	EXPECT_EQ (streamPairs[45], 8u);
	EXPECT_EQ (streamPairs[46], 0u);
	for (int call = 0; call < 10; ++call)
		EXPECT_GT (directEvents[size_t (call)], 0u) << "call " << call;
	for (int call = 10; call < 47; ++call)
		EXPECT_EQ (directEvents[size_t (call)], 0u) << "call " << call;

	ASSERT_EQ (device.frames ().size (), 1u);
	EXPECT_EQ (device.corrupt, 0);
	Bytes payload;
	DecodedConfiguration config;
	std::string why;
	ASSERT_TRUE (decodeSevenBit (device.frames ()[0], payload, why)) << why;
	ASSERT_TRUE (decodeConfiguration (payload, config, why)) << why;
	EXPECT_EQ (config.selector, 4);
	EXPECT_EQ (compareWithState (config, state), "");

	DeviceValues expected = DeviceValues::expectedFor (state);
	EXPECT_EQ (values.switches, expected.switches);
	EXPECT_EQ (values.controllers, expected.controllers);
}

TEST_F (ProcessLoop, DeactivationStopsAPacedSendAndActivationStartsItAgain)
{
	StreamAssembler device;
	for (int call = 0; call < 5; ++call)
		device.feed (p.run ());
	ASSERT_TRUE (device.inFrame ());

	ASSERT_EQ (p.component ()->setActive (false), kResultOk);
	EXPECT_TRUE (p.run ().empty ()) << "the paced send went on after deactivation";
	ASSERT_EQ (p.component ()->setActive (true), kResultOk);

	const std::vector<Event>& restart = p.run ();
	EXPECT_EQ (sysexMessages (restart).size (), 2u);
	device.feed (restart);
	EXPECT_EQ (device.abandoned, 1);
	EXPECT_EQ (runUntilQuiet (), 45);
}

TEST_F (ProcessLoop, DeactivationKeepsAPendingFullSend)
{
	p.harness.withOutputEvents = false;
	p.run ();
	p.harness.withOutputEvents = true;
	ASSERT_EQ (p.component ()->setActive (false), kResultOk);
	EXPECT_EQ (sysexMessages (p.run ()).size (), 2u);
}

TEST_F (ProcessLoop, NotesPassThroughAndSwitchNotesOnControlChannelsBecomeParameters)
{
	runUntilQuiet ();
	// Every channel, with pitches below, inside and above the switch range.
	const int16 pitches[] = {0, 1, 5, 10, 11, 60};
	std::vector<Event> sent;
	int32 offset = 0;
	for (int16 channel = 0; channel < 16; ++channel)
		for (int16 pitch : pitches)
		{
			p.harness.addNoteOn (channel, pitch, 100.0f / 127.0f, offset);
			p.harness.addNoteOff (channel, pitch, offset + 1);
			offset += 2;
		}
	sent = p.harness.inputEvents.all ();
	const std::vector<Event>& out = p.run ();
	ASSERT_EQ (out.size (), sent.size ()) << "a switch note must not send a message of its own";
	for (size_t i = 0; i < sent.size (); ++i)
	{
		EXPECT_EQ (out[i].type, sent[i].type);
		EXPECT_EQ (out[i].sampleOffset, sent[i].sampleOffset);
		EXPECT_EQ (out[i].flags, sent[i].flags);
		if (sent[i].type == Event::kNoteOnEvent)
		{
			EXPECT_EQ (
			    std::tie (out[i].noteOn.channel, out[i].noteOn.pitch, out[i].noteOn.velocity, out[i].noteOn.noteId),
			    std::tie (sent[i].noteOn.channel, sent[i].noteOn.pitch, sent[i].noteOn.velocity,
			              sent[i].noteOn.noteId));
		}
		else
		{
			EXPECT_EQ (std::tie (out[i].noteOff.channel, out[i].noteOff.pitch, out[i].noteOff.velocity),
			           std::tie (sent[i].noteOff.channel, sent[i].noteOff.pitch, sent[i].noteOff.velocity));
		}
	}

	std::map<ParamID, std::pair<int32, ParamValue>> reported;
	for (int32 i = 0; i < p.harness.outputChanges.getParameterCount (); ++i)
	{
		IParamValueQueue* queue = p.harness.outputChanges.getParameterData (i);
		ASSERT_EQ (queue->getPointCount (), 1);
		int32 at = 0;
		ParamValue value = 0;
		queue->getPoint (0, at, value);
		reported[queue->getParameterId ()] = {at, value};
	}
	std::map<ParamID, std::pair<int32, ParamValue>> expected;
	for (int16 channel = 12; channel < 16; ++channel)
		for (int16 pitch : {1, 5, 10})
		{
			const int index = channel * 6 + (pitch == 1 ? 1 : pitch == 5 ? 2 : 3);
			expected[chipParamId (channel - 12, pitch)] = {index * 2, 1.0};
		}
	EXPECT_EQ (reported, expected);
	const DeviceState saved = p.savedState ();
	EXPECT_TRUE (saved.chips[0].switches[0] && saved.chips[3].switches[9] && !saved.chips[0].switches[1]);

	// The same note again changes nothing; a velocity of 63 switches off, 64 on.
	p.harness.addNoteOn (12, 1, 100.0f / 127.0f);
	p.run ();
	EXPECT_EQ (p.harness.outputChanges.getParameterCount (), 0);
	struct Case
	{
		float velocity;
		ParamValue expected;
	} cases[] = {{63.0f / 127.0f, 0.0}, {64.0f / 127.0f, 1.0}, {0.4f, 0.0}, {1.0f, 1.0}};
	for (const Case& c : cases)
	{
		p.harness.addNoteOn (15, 10, c.velocity, 9);
		EXPECT_EQ (p.run ().size (), 1u);
		int32 at = 0;
		ParamValue value = -1;
		IParamValueQueue* queue = p.harness.outputChanges.getParameterData (0);
		ASSERT_NE (queue, nullptr) << "velocity " << c.velocity;
		EXPECT_EQ (queue->getParameterId (), 410u);
		queue->getPoint (0, at, value);
		EXPECT_EQ (value, c.expected);
		EXPECT_EQ (at, 9);
	}
}

TEST_F (ProcessLoop, SwitchNotesWithoutOutputListsAreNeitherPassedNorLost)
{
	runUntilQuiet ();
	p.harness.withOutputChanges = false;
	p.harness.addNoteOn (13, 4, 1.0f);
	EXPECT_EQ (p.run ().size (), 1u);
	EXPECT_TRUE (p.savedState ().chips[1].switches[3]) << "the state follows even when the host takes no changes";

	p.harness.withOutputEvents = false;
	p.harness.addNoteOn (13, 5, 1.0f);
	p.run ();
	EXPECT_FALSE (p.savedState ().chips[1].switches[4]) << "without an output list notes are not evaluated";
}

TEST_F (ProcessLoop, TriggersActOnceAtTheirFirstPointOfOneHalf)
{
	struct Case
	{
		ParamID id;
		std::vector<double> points;
		size_t loads, saves, configurations;
	} cases[] = {
	    {kLoadSlotId, {0.0, 0.7, 1.0}, 1, 0, 0},
	    {kLoadSlotId, {kNaN, 0.49}, 0, 0, 0},
	    {kSaveSlotId, {0.3}, 0, 0, 0},
	    {kSaveSlotId, {0.2, 0.5, 0.0}, 0, 1, 0},
	    {kSendConfigId, {0.1, 0.6, 0.9}, 0, 0, 2},
	    {kSendConfigId, {0.49}, 0, 0, 0},
	};
	runUntilQuiet ();
	for (const Case& c : cases)
	{
		SCOPED_TRACE (testing::Message () << "parameter " << c.id << " with " << c.points.size () << " points");
		for (size_t j = 0; j < c.points.size (); ++j)
			p.harness.inputChanges.add (c.id, c.points[j], int32 (j * 10));
		std::map<size_t, size_t> sizes;
		for (const Bytes& message : sysexMessages (p.run ()))
			++sizes[message.size ()];
		EXPECT_EQ (sizes[kLoadSysexSize], c.loads);
		EXPECT_EQ (sizes[kSaveSysexSize], c.saves);
		EXPECT_EQ (sizes[kConfigSysexSize], c.configurations);
		runUntilQuiet ();
	}
}

TEST_F (ProcessLoop, SlotFollowsItsParameterAndLoadAndSaveKeepTheirOwnBytes)
{
	const DeviceState state = unusualState ();
	ASSERT_TRUE (p.restore (state));
	runUntilQuiet ();
	struct Case
	{
		double value;
		int slot;
	} cases[] = {{1.0, 8}, {0.0, 1}, {0.5, 5}, {0.49, 4}, {kNaN, 1}, {3.0, 8}, {-2.0, 1}, {1e300, 8}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (testing::Message () << "slot value " << c.value);
		p.harness.inputChanges.add (kSlotId, c.value);
		p.harness.inputChanges.add (kLoadSlotId, 1.0);
		p.harness.inputChanges.add (kSaveSlotId, 1.0);
		const std::vector<Event>& events = p.run ();
		// The host reads the bytes after process has returned.
		ASSERT_EQ (events.size (), 2u);
		EXPECT_NE (events[0].data.bytes, events[1].data.bytes);
		Bytes load = sysexBytes (events[0]), save = sysexBytes (events[1]);
		ASSERT_EQ (load.size (), kLoadSysexSize);
		ASSERT_EQ (save.size (), kSaveSysexSize);
		EXPECT_EQ (slotCommandOf (load).slot, c.slot);
		EXPECT_EQ (slotCommandOf (load).command, 0x0B);
		EXPECT_EQ (slotCommandOf (save).slot, c.slot);
		EXPECT_EQ (slotCommandOf (save).command, 0x0C);

		Bytes payload;
		DecodedConfiguration config;
		std::string why;
		ASSERT_TRUE (decodeSysex (save, payload, why)) << why;
		ASSERT_TRUE (decodeConfiguration (payload, config, why, kNumConfigRecords)) << why;
		EXPECT_EQ (compareWithState (config, state), "");
	}
	EXPECT_TRUE (p.run ().empty ()) << "a slot command changes nothing that would be sent later";
}

TEST_F (ProcessLoop, OrdinaryParametersTakeTheLastPointAndAreLimited)
{
	runUntilQuiet ();
	struct Case
	{
		ParamID id;
		std::vector<std::pair<int32, double>> points;
		int channel, controller, value;
		int32 sampleOffset;
	} cases[] = {
	    {113, {{3, 0.2}, {40, 0.9}}, 12, 7, 114, 40},
	    {413, {{0, 0.5}}, 15, 7, 63, 0},
	    {413, {{5, kNaN}}, 15, 7, 0, 5},
	    {211, {{1, 0.3}, {2, 1e300}}, 13, 15, 127, 2},
	    {1551, {{7, -4.0}}, 12, 53, 3, 7},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (testing::Message () << "parameter " << c.id);
		for (auto [at, value] : c.points)
			p.harness.inputChanges.add (c.id, value, at);
		const std::vector<Event>& events = p.run ();
		ASSERT_EQ (events.size (), 1u);
		EXPECT_EQ (events[0].type, Event::kLegacyMIDICCOutEvent);
		EXPECT_EQ (events[0].midiCCOut.channel, c.channel);
		EXPECT_EQ (events[0].midiCCOut.controlNumber, c.controller);
		EXPECT_EQ (events[0].midiCCOut.value, c.value);
		EXPECT_EQ (events[0].sampleOffset, c.sampleOffset);
	}
	EXPECT_EQ (p.savedState ().chips[0].volume, 0.9);
	EXPECT_EQ (p.savedState ().chips[3].volume, 0.0);
}

TEST_F (ProcessLoop, ConfigurationChangesAreSentInTheSameCall)
{
	runUntilQuiet ();
	p.harness.inputChanges.add (gateParamId (4, kGateNote), 0.5);
	p.harness.inputChanges.add (channelModeParamId (15), 1.0);
	p.harness.inputChanges.add (2008, 1.0); // no such gate field: ignored
	const std::vector<Event>& events = p.run ();
	DeviceState expected;
	expected.gates[4].note = 64;
	expected.channelUnison[15] = true;
	std::vector<Bytes> sysex = sysexMessages (events);
	ASSERT_EQ (sysex.size (), 2u);
	expectConfigurationOf (sysex[0], expected, 4);
	expectConfigurationOf (sysex[1], expected, 5);
	EXPECT_EQ (events.size (), 2u + 32u) << "the two messages and the first pairs of the stream";
	EXPECT_EQ (runUntilQuiet (), 45) << "the stream goes on; the configuration is not sent again";

	p.harness.inputChanges.add (2008, 1.0);
	EXPECT_TRUE (p.run ().empty ());
}

TEST_F (ProcessLoop, SendAllWithAConfigurationChangeSendsInOrder)
{
	runUntilQuiet ();
	p.harness.inputChanges.add (kSendConfigId, 1.0);
	p.harness.inputChanges.add (voiceParamId (0, kVoiceNoteChannel), 1.0);
	const std::vector<Event>& events = p.run ();
	ASSERT_EQ (events.size (), 2u + 4u + 32u + 16u);
	DeviceState expected;
	expected.voices[0].noteChannel = 12;
	expectConfigurationOf (sysexBytes (events[0]), expected, 4);
	expectConfigurationOf (sysexBytes (events[1]), expected, 5);
	for (size_t i = 2; i < 6; ++i)
		EXPECT_TRUE (isReset (events[i]));
	for (size_t i = 6; i < 38; ++i)
		EXPECT_TRUE (isStreamPair (events[i]));
	for (size_t i = 38; i < events.size (); i += 2)
	{
		EXPECT_EQ (events[i].type, Event::kNoteOnEvent);
		EXPECT_EQ (events[i].noteOn.pitch, int ((i - 38) / 2 + 1));
	}
}

TEST_F (ProcessLoop, RestoredStatesAreSentWholeAndFailedOnesNotAtAll)
{
	runUntilQuiet ();
	Bytes version5 (kStateStreamSize, 0);
	version5[0] = 5;
	EXPECT_FALSE (p.session.restoreState (version5));
	EXPECT_TRUE (p.run ().empty ());

	const DeviceState state = unusualState ();
	ASSERT_TRUE (p.restore (state));
	std::vector<Bytes> sysex = sysexMessages (p.run ());
	ASSERT_EQ (sysex.size (), 2u);
	expectConfigurationOf (sysex[0], state, 4);
	Steinberg::MemoryStream saved, written;
	ASSERT_TRUE (state.writeTo (&written));
	ASSERT_EQ (p.component ()->getState (&saved), kResultOk);
	EXPECT_EQ (readAll (saved), readAll (written));
}

TEST_F (ProcessLoop, OutputIsSilentForEveryBlockSize)
{
	for (int32 samples : {1, 64, 512, Host::ProcessHarness::kMaxBlockSize})
	{
		p.run (samples);
		for (size_t channel = 0; channel < 2; ++channel)
			for (int32 i = 0; i < samples; ++i)
				ASSERT_EQ (p.harness.channel (channel)[size_t (i)], 0.0f) << samples << " samples";
		EXPECT_EQ (p.harness.silenceFlags (), 3u);
	}
}

TEST_F (ProcessLoop, SilenceFlagsHoldOneBitPerChannelWhateverCountTheHostGives)
{
	struct Case
	{
		int32 numChannels;
		uint64 flags;
	} cases[] = {{-1, 0},
	             {std::numeric_limits<int32>::min (), 0},
	             {0, 0},
	             {1, 1},
	             {63, ~uint64 (0) >> 1},
	             {64, ~uint64 (0)},
	             {65, ~uint64 (0)},
	             {std::numeric_limits<int32>::max (), ~uint64 (0)}};
	for (const Case& c : cases)
	{
		AudioBusBuffers bus {};
		bus.numChannels = c.numChannels; // no buffers: only the flags are written
		bus.silenceFlags = 12345;
		ProcessData data {};
		data.symbolicSampleSize = kSample32;
		data.numSamples = 64;
		data.numOutputs = 1;
		data.outputs = &bus;
		ASSERT_EQ (p.session.getProcessor ()->process (data), kResultOk);
		EXPECT_EQ (bus.silenceFlags, c.flags) << c.numChannels << " channels";
	}
}

TEST_F (ProcessLoop, EventsLeaveInsideTheirBlockAndOnlyFramedSysexPassesThrough)
{
	runUntilQuiet ();
	// Offsets before the block, at its end and far beyond it leave at the nearest sample inside.
	const int32 offsets[] = {-5, 0, 63, 64, 1000, std::numeric_limits<int32>::max ()};
	for (int32 offset : offsets)
		p.harness.addNoteOff (1, 60, offset);
	p.harness.inputChanges.add (413, 0.5, 500); // its controller leaves at the block's last sample too
	const std::vector<Event>& out = p.run (64);
	ASSERT_EQ (out.size (), 7u);
	const int32 expected[] = {0, 0, 63, 63, 63, 63, 63};
	for (size_t i = 0; i < out.size (); ++i)
		EXPECT_EQ (out[i].sampleOffset, expected[i]) << "event " << i;
	EXPECT_EQ (out.back ().type, Event::kLegacyMIDICCOutEvent);

	// In a block of no samples everything goes at sample 0.
	p.harness.addNoteOn (1, 60, 1.0f, 7);
	ASSERT_EQ (p.run (0).size (), 1u);
	EXPECT_EQ (p.harness.outputEvents.all ()[0].sampleOffset, 0);

	// SysEx from the keyboard reaches the device only when it is F0, data bytes, F7:
	// anything else would leave the device's parser inside a message.
	std::vector<std::vector<uint8>> messages = {{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}, // passes
	                                            {0xF0, 0x7E, 0x7F, 0x06, 0x01},       // no end
	                                            {0x7E, 0x7F, 0xF7},                   // no start
	                                            {0xF0, 0x7E, 0x90, 0x40, 0xF7},       // a status byte inside
	                                            {0xF0},
	                                            {}};
	for (const std::vector<uint8>& bytes : messages)
	{
		Event e {};
		e.type = Event::kDataEvent;
		e.data = {uint32 (bytes.size ()), DataEvent::kMidiSysEx, bytes.empty () ? nullptr : bytes.data ()};
		p.harness.inputEvents.addEvent (e);
	}
	const std::vector<Event>& passed = p.run (64);
	ASSERT_EQ (passed.size (), 1u);
	EXPECT_EQ (sysexBytes (passed[0]), messages[0]);
}

namespace {

/** The processor with a voice on a chip's control channel, which no stream or parameter can produce. */
class ProcessorWithAVoiceOnAControlChannel : public ZorvaniProcessor
{
public:
	ProcessorWithAVoiceOnAControlChannel () { deviceState.voices[0].noteChannel = 14; }
};

} // namespace

TEST (ProcessGate, AConfigurationThatFailsTheCheckIsNeverSent)
{
	auto* processor = new ProcessorWithAVoiceOnAControlChannel;
	ASSERT_EQ (processor->initialize (Host::hostContext ()), kResultOk);
	{
		Host::ProcessHarness harness (processor, processor);
		ASSERT_TRUE (harness.isActive ());
		harness.run ();
		size_t resets = 0, pairs = 0;
		for (const Event& e : harness.outputEvents.all ())
		{
			EXPECT_NE (e.type, Event::kDataEvent);
			resets += isReset (e) ? 1 : 0;
			pairs += isStreamPair (e) ? 1 : 0;
		}
		EXPECT_EQ (resets, 4u) << "the rest of the full send still goes";
		EXPECT_EQ (pairs, 0u);

		harness.inputChanges.add (kLoadSlotId, 1.0);
		harness.inputChanges.add (kSaveSlotId, 1.0);
		harness.inputChanges.add (gateParamId (0, kGateNote), 0.2);
		harness.run ();
		std::vector<Bytes> sysex = sysexMessages (harness.outputEvents.all ());
		ASSERT_EQ (sysex.size (), 1u);
		EXPECT_EQ (sysex[0].size (), kLoadSysexSize) << "a load is not checked; a save and the configuration are";
	}
	processor->terminate ();
	processor->release ();
}

// A host's output list holds a fixed number of events a call (the SDK's own
// hosting list 50 by default). What it refuses must still reach the device,
// in order; the device's side is read from everything that left over the calls.
namespace {

/** The device as it stands after every event that left "MIDI Out", over any number of calls. */
struct DeviceSide
{
	DeviceValues values;
	StreamAssembler stream;
	std::vector<Bytes> sysex;
	std::map<std::pair<int, int>, int> soundingNotes; // (channel, pitch) -> note-ons not yet ended
	std::string callProblems;

	void feed (const std::vector<Event>& events, int32 numSamples)
	{
		callProblems += checkCallEvents (events, numSamples);
		values.feed (events);
		stream.feed (events);
		for (const Event& e : events)
			if (e.type == Event::kDataEvent)
				sysex.push_back (sysexBytes (e));
			else if (e.type == Event::kNoteOnEvent)
				++soundingNotes[{e.noteOn.channel, e.noteOn.pitch}];
			else if (e.type == Event::kNoteOffEvent)
				soundingNotes[{e.noteOff.channel, e.noteOff.pitch}] = 0;
	}

	std::vector<std::pair<int, int>> hangingNotes () const
	{
		std::vector<std::pair<int, int>> hanging;
		for (const auto& [note, count] : soundingNotes)
			if (count > 0)
				hanging.push_back (note);
		return hanging;
	}

	/** The configuration of the last whole stream frame. */
	std::string lastStreamDiffersFrom (const DeviceState& state) const
	{
		if (stream.frames ().empty () || stream.corrupt || stream.inFrame ())
			return "no whole stream frame at the end";
		Bytes payload;
		DecodedConfiguration config;
		std::string why;
		if (!decodeSevenBit (stream.frames ().back (), payload, why) || !decodeConfiguration (payload, config, why))
			return why;
		return compareWithState (config, state);
	}
};

void expectDirectValuesOf (const DeviceSide& device, const DeviceState& state)
{
	const DeviceValues expected = DeviceValues::expectedFor (state);
	EXPECT_EQ (device.values.switches, expected.switches);
	EXPECT_EQ (device.values.controllers, expected.controllers);
}

class SmallOutputList : public testing::TestWithParam<size_t>
{
protected:
	LoadedProcessor p {GetParam ()};
	DeviceSide device;
	static constexpr int32 kBlock = 64;

	/** Runs calls until one sends nothing; false when that never happens. */
	bool runUntilQuiet (int mostCalls = 4000)
	{
		for (int call = 0; call < mostCalls; ++call)
		{
			const std::vector<Event>& events = p.run (kBlock);
			if (events.empty ())
				return true;
			device.feed (events, kBlock);
		}
		return false;
	}

	void runCalls (int calls)
	{
		for (int call = 0; call < calls; ++call)
			device.feed (p.run (kBlock), kBlock);
	}

	/** Notes that a track plays on the voices' channels, enough to fill a small list by themselves. */
	void addTrackNotes (int call)
	{
		for (int16 i = 0; i < 3; ++i)
		{
			const auto channel = int16 ((call + i) % 12), pitch = int16 (40 + (call * 3 + i) % 40);
			p.harness.addNoteOn (channel, pitch, 0.8f, i);
			p.harness.addNoteOff (channel, pitch, 10 + i);
		}
	}

};

} // namespace

TEST_P (SmallOutputList, AFullSendReachesTheDeviceWhole)
{
	const DeviceState state = unusualState ();
	ASSERT_TRUE (p.restore (state));
	FullSendRecorder recorder;
	int calls = 0;
	for (; calls < 4000; ++calls)
	{
		const std::vector<Event>& events = p.run (kBlock);
		if (events.empty ())
			break;
		EXPECT_EQ (checkCallEvents (events, kBlock), "");
		recorder.feed (events);
		device.feed (events, kBlock);
	}
	ASSERT_LT (calls, 4000) << "the send never ends";
	// Every message once: the two SysEx, one whole stream frame, the resets, each direct value.
	EXPECT_EQ (recorder.compareWithState (state), "");
	EXPECT_EQ (device.hangingNotes (), (std::vector<std::pair<int, int>> {}));
}

TEST_P (SmallOutputList, DirectEditsDuringASendEndWithTheirLatestValues)
{
	DeviceState expected;
	for (int call = 0; call < 30; ++call)
	{
		addTrackNotes (call);
		// Every direct parameter moves, some every call, so that values are refused and replaced.
		for (int32 entry = 0; entry < kNumDirectEntries; ++entry)
		{
			if ((entry + call) % 4 != 0)
				continue;
			ParamID id = 0;
			ParamValue unused = 0.0;
			ASSERT_TRUE (expected.directEntry (entry, id, unused));
			const double value = double ((entry * 7 + call * 13) % 101) / 100.0;
			p.harness.inputChanges.add (id, value, call % kBlock);
			expected.setNormalized (id, value);
		}
		device.feed (p.run (kBlock), kBlock);
	}
	ASSERT_TRUE (runUntilQuiet ());
	EXPECT_EQ (device.callProblems, "");
	expectDirectValuesOf (device, expected);
	EXPECT_EQ (device.hangingNotes (), (std::vector<std::pair<int, int>> {}));
	EXPECT_EQ (device.lastStreamDiffersFrom (expected), "");
}

TEST_P (SmallOutputList, ConfigurationChangesLeaveTheDeviceWithTheLast)
{
	runCalls (3); // a full send under way
	DeviceState expected;
	for (int call = 0; call < 12; ++call)
	{
		addTrackNotes (call);
		const int gate = call % kNumGates;
		p.harness.inputChanges.add (gateParamId (gate, kGateNote), double (call + 1) / 127.0);
		p.harness.inputChanges.add (channelModeParamId (call % 16), call % 2 == 0 ? 1.0 : 0.0);
		expected.setNormalized (gateParamId (gate, kGateNote), double (call + 1) / 127.0);
		expected.setNormalized (channelModeParamId (call % 16), call % 2 == 0 ? 1.0 : 0.0);
		device.feed (p.run (kBlock), kBlock);
		if (call % 4 == 3)
			runCalls (40); // part of a stream, then a new configuration restarts it
	}
	ASSERT_TRUE (runUntilQuiet ());
	EXPECT_EQ (device.callProblems, "");
	ASSERT_GE (device.sysex.size (), 2u);
	expectConfigurationOf (device.sysex[device.sysex.size () - 2], expected, 4);
	expectConfigurationOf (device.sysex.back (), expected, 5);
	EXPECT_EQ (device.lastStreamDiffersFrom (expected), "");
	expectDirectValuesOf (device, expected);
}

TEST_P (SmallOutputList, SlotCommandsLeaveInTheOrderTheyWereAskedFor)
{
	const DeviceState state = unusualState ();
	ASSERT_TRUE (p.restore (state));
	ASSERT_TRUE (runUntilQuiet ());
	device.sysex.clear ();

	struct Request
	{
		double slot;
		ParamID trigger;
	} requests[] = {{4.0 / 7.0, kLoadSlotId}, {4.0 / 7.0, kSaveSlotId}, {1.0 / 7.0, kLoadSlotId}, {1.0, kSaveSlotId}};
	for (int call = 0; call < 8; ++call)
	{
		addTrackNotes (call); // the track's notes come first and may fill the list
		if (call < 4)
		{
			p.harness.inputChanges.add (kSlotId, requests[call].slot);
			p.harness.inputChanges.add (requests[call].trigger, 1.0);
		}
		device.feed (p.run (kBlock), kBlock);
	}
	ASSERT_TRUE (runUntilQuiet ());
	std::vector<std::pair<int, int>> received; // (command, slot)
	for (const Bytes& message : device.sysex)
	{
		const SlotCommand command = slotCommandOf (message);
		received.emplace_back (command.command, command.slot);
		if (message.size () == kSaveSysexSize)
		{
			Bytes payload;
			DecodedConfiguration config;
			std::string why;
			ASSERT_TRUE (decodeSysex (message, payload, why)) << why;
			ASSERT_TRUE (decodeConfiguration (payload, config, why, kNumConfigRecords)) << why;
			EXPECT_EQ (compareWithState (config, state), "");
		}
	}
	// A load that waits is replaced by a newer load: the device would load the newer slot
	// straight after it (a save carries its configuration with it), and ends the same.
	const std::vector<std::pair<int, int>> asked = {{0x0B, 5}, {0x0C, 5}, {0x0B, 2}, {0x0C, 8}};
	const std::vector<std::pair<int, int>> newerLoadOnly = {{0x0C, 5}, {0x0B, 2}, {0x0C, 8}};
	EXPECT_TRUE (received == asked || (GetParam () == 1 && received == newerLoadOnly))
	    << testing::PrintToString (received);
	EXPECT_EQ (device.hangingNotes (), (std::vector<std::pair<int, int>> {}));
}

TEST_P (SmallOutputList, ATrackNoteTheListRefusedLeavesNoNoteHangingAndNoSwitchBehind)
{
	ASSERT_TRUE (runUntilQuiet ());
	// More of the track than the list takes: a voice's note-on goes, its note-off may not, and
	// switch notes on the control channels may be refused while the parameters follow them.
	for (int16 i = 0; i < 8; ++i)
		p.harness.addNoteOn (int16 (i % 12), int16 (60 + i), 0.9f, i);
	for (int16 pitch = 1; pitch <= 10; ++pitch)
		p.harness.addNoteOn (int16 (12 + pitch % 4), pitch, 1.0f, 20);
	for (int16 i = 0; i < 8; ++i)
		p.harness.addNoteOff (int16 (i % 12), int16 (60 + i), 30 + i);
	for (int16 pitch = 1; pitch <= 10; ++pitch)
		p.harness.addNoteOff (int16 (12 + pitch % 4), pitch, 40);
	device.feed (p.run (kBlock), kBlock);
	ASSERT_TRUE (runUntilQuiet ());

	const DeviceState saved = p.savedState ();
	for (int16 pitch = 1; pitch <= 10; ++pitch)
		ASSERT_TRUE (saved.chips[size_t (pitch % 4)].switches[size_t (pitch - 1)]) << "pitch " << pitch;
	EXPECT_EQ (device.values.switches, DeviceValues::expectedFor (saved).switches);
	EXPECT_EQ (device.hangingNotes (), (std::vector<std::pair<int, int>> {}));
}

// A note-off the list refused is owed: it leaves exactly once, in a later call and before anything
// made in that call, so that a note the track plays again is not ended by the earlier note's end.
// What leaves each call is worked out beside it: the owed note-offs as far as the list takes them,
// then as much of the call's own events, in order, as is left room for; the note-offs refused then
// are owed in turn.
TEST_P (SmallOutputList, EachOwedNoteOffLeavesOnceAndBeforeTheEventsOfItsCall)
{
	ASSERT_TRUE (runUntilQuiet ());
	using Note = std::pair<int, int>; // (channel, pitch)
	auto noteOf = [] (const Event& e) {
		return e.type == Event::kNoteOnEvent ? Note {e.noteOn.channel, e.noteOn.pitch}
		                                     : Note {e.noteOff.channel, e.noteOff.pitch};
	};
	std::set<Note> owed;
	constexpr int kPlayingCalls = 30;
	int call = 0;
	for (; call < 200; ++call)
	{
		SCOPED_TRACE ("call " + std::to_string (call) + ", " + std::to_string (owed.size ()) + " owed before it");
		// The same notes every call, in some calls more of them than any of these lists takes.
		const int notes = call < kPlayingCalls ? (call * 7) % 31 : 0;
		for (int i = 0; i < notes; ++i)
		{
			const auto channel = int16 (i % 12), pitch = int16 (60 + i / 12);
			p.harness.addNoteOn (channel, pitch, 0.8f, i);
			p.harness.addNoteOff (channel, pitch, 32 + i);
		}
		const std::vector<Event> played = p.harness.inputEvents.all ();
		const bool anythingToSend = !owed.empty () || !played.empty ();
		const std::vector<Event>& sent = p.run (kBlock);
		if (call >= kPlayingCalls && owed.empty ())
		{
			EXPECT_TRUE (sent.empty ()) << "nothing is owed any more";
			break;
		}

		size_t next = 0; // past the owed note-offs, each taken off the list of what is owed as it leaves
		while (next < sent.size () && sent[next].type == Event::kNoteOffEvent && owed.erase (noteOf (sent[next])) == 1)
			++next;
		ASSERT_EQ (sent.empty (), !anythingToSend) << "an owed note-off or the call's first event always leaves";
		const size_t taken = sent.size () - next;
		ASSERT_LE (taken, played.size ()) << "more left than was owed and played: a note-off sent twice";
		for (size_t i = 0; i < taken; ++i)
		{
			ASSERT_EQ (sent[next + i].type, played[i].type) << "event " << i << " of the call, after the owed ones";
			ASSERT_EQ (noteOf (sent[next + i]), noteOf (played[i])) << "event " << i << " of the call";
		}
		ASSERT_TRUE (owed.empty () || taken == 0) << "an owed note-off waits behind an event of this call";
		for (size_t i = taken; i < played.size (); ++i)
			if (played[i].type == Event::kNoteOffEvent)
				owed.insert (noteOf (played[i]));
	}
	EXPECT_LT (call, 200) << "owed note-offs never all left";
	EXPECT_TRUE (owed.empty ());
}

// 1: one event a call; 3 and 20: less than one call's share of a send; 50: the SDK's hosting list.
INSTANTIATE_TEST_SUITE_P (Capacities, SmallOutputList, testing::Values (size_t (1), size_t (3), size_t (20), size_t (50)));

namespace {

/** A host's list that takes every event but SysEx, as a host that cannot carry SysEx to a port. */
class ListWithoutSysex final : public Host::HostOwned<IEventList>
{
public:
	std::vector<Event> events;
	int32 PLUGIN_API getEventCount () override { return int32 (events.size ()); }
	tresult PLUGIN_API getEvent (int32 index, Event& e) override
	{
		if (index < 0 || index >= getEventCount ())
			return kInvalidArgument;
		e = events[size_t (index)];
		return kResultOk;
	}
	tresult PLUGIN_API addEvent (Event& e) override
	{
		if (e.type == Event::kDataEvent)
			return kResultFalse;
		events.push_back (e);
		return kResultOk;
	}
};

} // namespace

TEST_F (ProcessLoop, WhatAListNeverTakesIsNotOwedForEver)
{
	// A refused SysEx must not hold back the stream, the resets and the values behind it
	// for ever: the device still gets the configuration through the stream.
	const DeviceState state = unusualState ();
	ASSERT_TRUE (p.restore (state));
	ListWithoutSysex list;
	DeviceSide device;
	int calls = 0;
	for (; calls < 200; ++calls)
	{
		list.events.clear ();
		if (calls % 3 == 0) // a track's note first, so that a SysEx is refused after the list took something
			p.harness.addNoteOn (0, 60, 0.5f);
		ProcessData data {};
		data.symbolicSampleSize = kSample32;
		data.numSamples = 64;
		data.inputEvents = &p.harness.inputEvents;
		data.outputEvents = &list;
		if (calls % 5 == 1)
			p.harness.inputChanges.add (kLoadSlotId, 1.0);
		data.inputParameterChanges = &p.harness.inputChanges;
		ASSERT_EQ (p.session.getProcessor ()->process (data), kResultOk);
		p.harness.inputEvents.clear ();
		p.harness.inputChanges.clear ();
		if (list.events.empty ())
			break;
		device.feed (list.events, 64);
	}
	EXPECT_LT (calls, 200) << "the processor keeps owing what the list never takes";
	EXPECT_EQ (device.lastStreamDiffersFrom (state), "");
	expectDirectValuesOf (device, state);
}

TEST_F (ProcessLoop, ChangesOfACallWithoutAnOutputListReachTheDeviceLater)
{
	runUntilQuiet ();
	p.harness.withOutputEvents = false;
	p.harness.inputChanges.add (413, 0.5);
	p.harness.inputChanges.add (kLoadSlotId, 1.0);
	p.run ();
	p.harness.withOutputEvents = true;
	const std::vector<Event>& events = p.run ();
	ASSERT_EQ (events.size (), 2u);
	EXPECT_EQ (events[0].type, Event::kLegacyMIDICCOutEvent);
	EXPECT_EQ (std::tie (events[0].midiCCOut.channel, events[0].midiCCOut.controlNumber, events[0].midiCCOut.value),
	           std::make_tuple (int8 (15), uint8 (7), int8 (63)));
	EXPECT_EQ (slotCommandOf (sysexBytes (events[1])).command, 0x0B);
	EXPECT_TRUE (p.run ().empty ());
}
