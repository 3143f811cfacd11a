// The process loop through the loaded bundle, with real event and
// parameter-change lists; what leaves "MIDI Out" is decoded as the device
// decodes it and compared with the state it came from.
#include "support/devicedecoder.h"
#include "device/devicemessages.h"
#include "support/loadedprocessor.h"
#include "plugin/processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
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
			if (e.type == Event::kNoteOnEvent)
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
