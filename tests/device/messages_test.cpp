// The device messages and the configuration check, byte for byte, decoded as
// the device decodes them.
#include "device/configvalidation.h"
#include "device/devicemessages.h"
#include "device/eventoutlet.h"
#include "hosting/processlists.h"
#include "support/devicedecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Zorvani;
using namespace Zorvani::TestSupport;

namespace {

// Quiet NaN, for checking that non-numbers are sent as the lowest value or treated as off.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN ();

// Parses space-separated hexadecimal tokens, one byte each, until the end of the text.
Bytes hexBytes (const char* text)
{
	Bytes bytes;
	for (const char* p = text; *p;)
	{
		char* end = nullptr;
		bytes.push_back (static_cast<uint8> (std::strtoul (p, &end, 16)));
		p = end;
		while (*p == ' ')
			++p;
	}
	return bytes;
}

/** A state far from the defaults in every configured value. */
DeviceState unusualState ()
{
	// Every value differs from the defaults yet stays in range: for g = 11, note is 127 - 110 =
	// 17, length 250 - 220 = 30 and clockDiv 21.
	DeviceState state;
	for (int i = 0; i < kNumChannelModes; ++i)
		state.channelUnison[size_t (i)] = i % 3 == 1;
	for (int v = 0; v < kNumVoices; ++v)
		state.voices[size_t (v)].noteChannel = 12 - v;
	for (int g = 0; g < kNumGates; ++g)
		state.gates[size_t (g)] = {g % 3, 12 - g, 32 - g, 16 - g, 127 - g * 10, 250 - g * 20, 127 - g};
	return state;
}

} // namespace

//-- configuration check ------------------------------------------------------

TEST (ConfigValidation, NoteChannelProblemsInVoiceOrder)
{
	struct Case
	{
		// Channels are set directly on the voices, bypassing setNormalized, so out-of-range values
		// reach the check.
		std::vector<std::pair<int, int32>> channels; // voice index, note channel
		std::vector<std::string> expected;
	} cases[] = {
	    {{}, {}},
	    {{{0, 12}, {11, 1}}, {}},
	    {{{2, 14}}, {"Voice 3 plays on channel 14, which is chip 2's control channel. Use channels 1-12 for notes."}},
	    {{{4, 0}}, {"Voice 5 has an invalid note channel"}},
	    {{{4, 17}}, {"Voice 5 has an invalid note channel"}},
	    {{{4, -1}}, {"Voice 5 has an invalid note channel"}},
	    {{{11, 16}, {0, 13}},
	     {"Voice 1 plays on channel 13, which is chip 1's control channel. Use channels 1-12 for notes.",
	      "Voice 12 plays on channel 16, which is chip 4's control channel. Use channels 1-12 for notes."}},
	};
	for (const Case& c : cases)
	{
		DeviceState state;
		for (auto [voice, channel] : c.channels)
			state.voices[size_t (voice)].noteChannel = channel;
		// Messages come in voice order, not the list's order, and number voices from 1; channels
		// 13..16 each belong to a chip, 13 to chip 1 and 16 to chip 4, while 0, -1 and 17 are
		// invalid outright.
		EXPECT_EQ (validateConfiguration (state), c.expected);
		// A state is sendable exactly when the check finds nothing.
		EXPECT_EQ (isConfigurationSendable (state), c.expected.empty ());
	}
}

TEST (ConfigValidation, EveryStateThatSetNormalizedCanReachPasses)
{
	// One state carries through all stores, so the check also sees the combinations left by
	// earlier ones; setNormalized limits even -1, 7 and NaN to channels 1..12, so no store can
	// fail.
	DeviceState state;
	for (int v = 0; v < kNumVoices; ++v)
		for (double x : {-1.0, 0.0, 0.5, 0.99, 1.0, 7.0, kNaN})
		{
			state.setNormalized (voiceParamId (v, kVoiceNoteChannel), x);
			ASSERT_TRUE (validateConfiguration (state).empty ());
			ASSERT_TRUE (isConfigurationSendable (state));
		}
}

//-- direct messages ----------------------------------------------------------

TEST (DirectMessages, EventsForEachKindOfDirectValue)
{
	// value is the velocity for note-ons and the controller value for controller events.
	struct Expected
	{
		uint16 type;
		int channel;
		int number;   // pitch or controller
		double value; // velocity or controller value
	};
	// Velocities sent for a switch that is on and one that is off, compared as floats.
	const float on = 0.787401556968689f, off = 0.25196850299835205f;
	// Switch identifiers send a note-on then a note-off: 1.0 and 0.5 count as on, 0.4 and NaN as
	// off. Controller values are scaled per identifier: 413 gives 63 at 0.5 while 211 gives 64,
	// 112 tops out at 124, and 1001 and 1551 span 3..123. 1003, 1004, 2005 and identifiers outside
	// the table send nothing.
	struct Case
	{
		ParamID id;
		double x;
		std::vector<Expected> events;
	} cases[] = {
	    {103, 1.0, {{Event::kNoteOnEvent, 12, 3, on}, {Event::kNoteOffEvent, 12, 3, 0.0}}},
	    {103, 0.4, {{Event::kNoteOnEvent, 12, 3, off}, {Event::kNoteOffEvent, 12, 3, 0.0}}},
	    {410, 0.5, {{Event::kNoteOnEvent, 15, 10, on}, {Event::kNoteOffEvent, 15, 10, 0.0}}},
	    {410, kNaN, {{Event::kNoteOnEvent, 15, 10, off}, {Event::kNoteOffEvent, 15, 10, 0.0}}},
	    {413, 0.5, {{Event::kLegacyMIDICCOutEvent, 15, 7, 63}}},
	    {413, 1.0, {{Event::kLegacyMIDICCOutEvent, 15, 7, 127}}},
	    {413, 0.0, {{Event::kLegacyMIDICCOutEvent, 15, 7, 0}}},
	    {413, 1e300, {{Event::kLegacyMIDICCOutEvent, 15, 7, 127}}},
	    {413, kNaN, {{Event::kLegacyMIDICCOutEvent, 15, 7, 0}}},
	    {112, 1.0, {{Event::kLegacyMIDICCOutEvent, 12, 16, 124}}},
	    {112, 0.5, {{Event::kLegacyMIDICCOutEvent, 12, 16, 64}}},
	    {112, -3.0, {{Event::kLegacyMIDICCOutEvent, 12, 16, 0}}},
	    {211, 0.5, {{Event::kLegacyMIDICCOutEvent, 13, 15, 64}}},
	    {211, 1e300, {{Event::kLegacyMIDICCOutEvent, 13, 15, 127}}},
	    {1001, 0.5, {{Event::kLegacyMIDICCOutEvent, 12, 20, 63}}},
	    {1001, 0.0, {{Event::kLegacyMIDICCOutEvent, 12, 20, 3}}},
	    {1001, 1.0, {{Event::kLegacyMIDICCOutEvent, 12, 20, 123}}},
	    {1001, kNaN, {{Event::kLegacyMIDICCOutEvent, 12, 20, 3}}},
	    {1551, 0.5, {{Event::kLegacyMIDICCOutEvent, 12, 53, 63}}},
	    {1002, 63.0 / 127.0, {{Event::kLegacyMIDICCOutEvent, 12, 21, 63}}},
	    {1002, 2.0, {{Event::kLegacyMIDICCOutEvent, 12, 21, 127}}},
	    {1003, 0.5, {}},
	    {1004, 0.5, {}},
	    {2005, 0.5, {}},
	    {30, 1.0, {}},
	    {99, 1.0, {}},
	    {114, 1.0, {}},
	    {1603, 1.0, {}},
	};
	DeviceState state;
	for (const Case& c : cases)
	{
		SCOPED_TRACE (testing::Message () << "id " << c.id << " value " << c.x);
		Host::EventList events;
		// The return value is the number of events added, each at the sample offset passed in.
		EXPECT_EQ (sendDirectMessage (&events, state, c.id, c.x, 17), int32 (c.events.size ()));
		ASSERT_EQ (events.all ().size (), c.events.size ());
		for (size_t i = 0; i < c.events.size (); ++i)
		{
			const Event& e = events.all ()[i];
			const Expected& x = c.events[i];
			EXPECT_EQ (e.type, x.type);
			EXPECT_EQ (e.sampleOffset, 17);
			EXPECT_EQ (e.busIndex, 0);
			EXPECT_EQ (e.flags, Event::kIsLive);
			EXPECT_EQ (e.ppqPosition, 0.0);
			// Unused fields are checked as well: note ids -1, length and value2 0.
			if (e.type == Event::kNoteOnEvent)
			{
				EXPECT_EQ (e.noteOn.channel, x.channel);
				EXPECT_EQ (e.noteOn.pitch, x.number);
				EXPECT_EQ (e.noteOn.velocity, float (x.value));
				EXPECT_EQ (e.noteOn.noteId, -1);
				EXPECT_EQ (e.noteOn.length, 0);
			}
			else if (e.type == Event::kNoteOffEvent)
			{
				EXPECT_EQ (e.noteOff.channel, x.channel);
				EXPECT_EQ (e.noteOff.pitch, x.number);
				EXPECT_EQ (e.noteOff.velocity, 0.0f);
				EXPECT_EQ (e.noteOff.noteId, -1);
			}
			else
			{
				EXPECT_EQ (e.midiCCOut.channel, x.channel);
				EXPECT_EQ (e.midiCCOut.controlNumber, x.number);
				EXPECT_EQ (e.midiCCOut.value, int (x.value));
				EXPECT_EQ (e.midiCCOut.value2, 0);
			}
		}
	}
}

// Identifier 111 must land exactly on each step: step / 127 in, step out, for all 128 steps.
TEST (DirectMessages, EnvelopePeriodLandsOnEveryStep)
{
	DeviceState state;
	for (int step = 0; step <= 127; ++step)
	{
		Host::EventList events;
		sendDirectMessage (&events, state, 111, step / 127.0, 0);
		ASSERT_EQ (events.all ().size (), 1u);
		EXPECT_EQ (events.all ()[0].midiCCOut.value, step);
	}
}

TEST (DirectMessages, DirectEntriesAndResets)
{
	DeviceState state;
	Host::EventList events;
	// From index 0, eight switch entries each send a note-on and note-off pair, pitches 1 to 8 at
	// the off velocity; the return value is the next index to send.
	EXPECT_EQ (sendDirectEntries (&events, state, 0, 8), 8);
	ASSERT_EQ (events.all ().size (), 16u);
	for (size_t i = 0; i < 16; i += 2)
	{
		EXPECT_EQ (events.all ()[i].noteOn.pitch, int (i / 2 + 1));
		EXPECT_EQ (events.all ()[i].noteOn.velocity, 0.25196850299835205f);
	}
	events.clear ();
	// From 72 only entries 72..75 remain, four controller events, so 76 is returned and sending
	// stops at the last entry.
	EXPECT_EQ (sendDirectEntries (&events, state, 72, 8), 76);
	ASSERT_EQ (events.all ().size (), 4u);
	EXPECT_EQ (events.all ()[0].midiCCOut.controlNumber, 50); // voice 11 transpose
	EXPECT_EQ (events.all ()[3].midiCCOut.controlNumber, 54); // voice 12 detune
	events.clear ();
	// A count of zero or a null list sends nothing and returns the start index unchanged.
	EXPECT_EQ (sendDirectEntries (&events, state, 5, 0), 5);
	EXPECT_EQ (sendDirectEntries (nullptr, state, 5, 8), 5);
	EXPECT_TRUE (events.all ().empty ());

	// Controller 121 at value 0, once on each of the four channels 12..15.
	sendControllerResets (&events);
	ASSERT_EQ (events.all ().size (), 4u);
	for (int i = 0; i < 4; ++i)
	{
		const LegacyMIDICCOutEvent& cc = events.all ()[size_t (i)].midiCCOut;
		EXPECT_EQ (cc.channel, 12 + i);
		EXPECT_EQ (cc.controlNumber, 121);
		EXPECT_EQ (cc.value, 0);
	}
}

TEST (DirectMessages, SendersAnswerWhatAFullListTook)
{
	DeviceState state;
	// When the list has room for only part of a message, the sender returns how many events were
	// taken.
	struct Case
	{
		ParamID id;
		size_t capacity;
		int32 taken;
		std::vector<uint16> types;
	} cases[] = {
	    {103, 0, 0, {}},
	    {103, 1, 1, {Event::kNoteOnEvent}}, // the device holds the switch; its note-off was refused
	    {103, 2, 2, {Event::kNoteOnEvent, Event::kNoteOffEvent}},
	    {413, 0, 0, {}},
	    {413, 1, 1, {Event::kLegacyMIDICCOutEvent}},
	    {1002, 0, 0, {}},
	};
	for (const Case& c : cases)
	{
		Host::EventList events (c.capacity);
		EXPECT_EQ (sendDirectMessage (&events, state, c.id, 1.0, 0), c.taken) << c.id << " into " << c.capacity;
		std::vector<uint16> types;
		for (const Event& e : events.all ())
			types.push_back (e.type);
		EXPECT_EQ (types, c.types) << c.id << " into " << c.capacity;
	}
	// A one-event list takes one controller change and then refuses both another one and a sysex;
	// a null list is refused too.
	Host::EventList full (1);
	const uint8 message[] = {0xF0, 0x01, 0xF7};
	EXPECT_TRUE (sendControlChange (&full, 12, 7, 100, 0));
	EXPECT_FALSE (sendControlChange (&full, 12, 7, 100, 0));
	EXPECT_FALSE (sendSysex (&full, message, sizeof (message), 0));
	EXPECT_FALSE (sendControlChange (nullptr, 12, 7, 100, 0));
}

TEST (EventOutlets, ARefusalHoldsBackTheRestOfTheCall)
{
	// An outlet passes events into the open list; after the first refusal it is blocked and
	// refuses the rest of the call. A list with no room at all is the exception: events are
	// answered kResultOk, dropped, and the outlet stays unblocked.
	struct Case
	{
		const char* name;
		size_t capacity;
		int offered;
		std::vector<tresult> answers;
		size_t inList;
		bool blocked;
	} cases[] = {
	    {"room for all", 4, 3, {kResultOk, kResultOk, kResultOk}, 3, false},
	    {"full after two", 2, 4, {kResultOk, kResultOk, kResultFalse, kResultFalse}, 2, true},
	    // A list that takes nothing at all could never take these: they are dropped, not owed.
	    {"takes nothing", 0, 2, {kResultOk, kResultOk}, 0, false},
	};
	for (const Case& c : cases)
	{
		Host::EventList list (c.capacity);
		EventOutlet outlet;
		outlet.open (&list);
		std::vector<tresult> answers;
		for (int i = 0; i < c.offered; ++i)
		{
			Event e {};
			e.type = Event::kNoteOffEvent;
			answers.push_back (outlet.addEvent (e));
		}
		EXPECT_EQ (answers, c.answers) << c.name;
		EXPECT_EQ (list.all ().size (), c.inList) << c.name;
		EXPECT_EQ (outlet.isBlocked (), c.blocked) << c.name;

		// The next call starts afresh on the host's new (emptied) list.
		list.clear ();
		// Opening again clears the block.
		outlet.open (&list);
		EXPECT_FALSE (outlet.isBlocked ()) << c.name;
	}
	// Opening with no list blocks the outlet from its first event.
	EventOutlet none;
	none.open (nullptr);
	Event e {};
	EXPECT_EQ (none.addEvent (e), kResultFalse) << "without a list everything waits";
	EXPECT_TRUE (none.isBlocked ());
}

//-- configuration message, slot commands, encoding -----------------------------

TEST (DeviceMessages, ByteExamples)
{
	// Each message wraps the encoded payload in F0 and F7, so sizes are encodedSize plus 2: 12 + 2
	// = 14 for a load, 1444 + 2 for a configuration and 1452 + 2 for a save; the sixth byte
	// carries the selector.
	DeviceState defaults;
	struct Case
	{
		const char* name;
		Bytes message;
		size_t size;
		const char* head;
	} cases[] = {
	    {"load slot 1", buildSysexMessage (buildLoadPayload (0)), 14, "F0 0A 6B 77 74 14 00 7E 09 10 0B 00 10 F7"},
	    {"load slot 8", buildSysexMessage (buildLoadPayload (7)), 14, "F0 0A 6B 77 74 14 07 7E 09 10 0B 00 10 F7"},
	    {"configuration 4", buildSysexMessage (buildConfigurationPayload (defaults, 4)), 1446,
	     "F0 08 6B 77 74 14 00 00 06 18 0A 00 10"},
	    {"configuration 5", buildSysexMessage (buildConfigurationPayload (defaults, 5)), 1446,
	     "F0 08 6B 77 74 15 00 00 06 18 0A 00 10"},
	    {"save slot 3", buildSysexMessage (buildSavePayload (defaults, 2)), 1454, "F0 08 6B 77 74 14"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		Bytes head = hexBytes (c.head);
		ASSERT_EQ (c.message.size (), c.size);
		// Only the leading bytes given in head are compared; the decoding tests cover the rest.
		EXPECT_EQ (Bytes (c.message.begin (), c.message.begin () + long (head.size ())), head);
		EXPECT_EQ (c.message.back (), 0xF7);
	}
}

TEST (DeviceMessages, SelectorsDifferOnlyInTheLeadBytes)
{
	DeviceState state = unusualState ();
	Bytes four = buildSysexMessage (buildConfigurationPayload (state, 4));
	Bytes five = buildSysexMessage (buildConfigurationPayload (state, 5));
	ASSERT_EQ (four.size (), five.size ());
	// Each differing byte must be 0x14 against 0x15, and there must be as many as there are
	// records, so nothing else depends on the selector.
	size_t differing = 0;
	for (size_t i = 0; i < four.size (); ++i)
		if (four[i] != five[i])
		{
			++differing;
			EXPECT_EQ (four[i], 0x14);
			EXPECT_EQ (five[i], 0x15);
		}
	EXPECT_EQ (differing, kNumConfigRecords);
}

TEST (DeviceMessages, ConfigurationDecodesToTheStateItCameFrom)
{
	// Round trip through both decoding steps, sysex framing and then configuration records, for
	// two states and both selectors; compareWithState returns an empty string when every decoded
	// value matches.
	for (const DeviceState& state : {DeviceState (), unusualState ()})
		for (uint8 selector : {uint8 (4), uint8 (5)})
		{
			Bytes payload;
			DecodedConfiguration config;
			std::string why;
			ASSERT_TRUE (decodeSysex (buildSysexMessage (buildConfigurationPayload (state, selector)), payload, why))
			    << why;
			ASSERT_TRUE (decodeConfiguration (payload, config, why)) << why;
			EXPECT_EQ (config.selector, selector);
			EXPECT_EQ (config.recordCount, kNumConfigRecords);
			EXPECT_EQ (compareWithState (config, state), "");
		}
}

TEST (DeviceMessages, RecordsOfEachUnitComeTogetherInTheirOrder)
{
	// (group, key) of the records of a channel mode, a chip, a voice and a gate, in sending order.
	const std::vector<std::pair<int, int>> channel = {{6, 0x0A}};
	const std::vector<std::pair<int, int>> chip = {{1, 2}, {4, 6}, {3, 7}, {3, 1}, {3, 6}};
	const std::vector<std::pair<int, int>> voice = {{2, 1}, {2, 2}, {2, 4}, {2, 5}, {2, 3}};
	const std::vector<std::pair<int, int>> gate = {{5, 7}, {5, 8}, {5, 9}, {5, 1}, {5, 0x14}, {5, 0x15}, {5, 0x16}};
	// Units in sending order: 16 channel modes of one record, 4 chips of five, 12 voices of five
	// and 12 gates of seven, 180 records in all.
	struct Unit
	{
		const std::vector<std::pair<int, int>>* records;
		int count;
		bool chipUnit;
	} units[] = {{&channel, 16, false}, {&chip, 4, true}, {&voice, 12, false}, {&gate, 12, false}};

	Bytes payload = buildConfigurationPayload (DeviceState (), 4);
	// Records start after a 3-byte head and take 7 bytes each, so the final offset must be 3 + 180
	// * 7 = 1263.
	size_t offset = 3;
	for (const Unit& unit : units)
		for (int i = 0; i < unit.count; ++i)
			for (auto [group, key] : *unit.records)
			{
				const uint8* r = &payload[offset];
				offset += 7;
				EXPECT_EQ (r[3], group) << "at byte " << offset - 7;
				EXPECT_EQ (r[4], key) << "at byte " << offset - 7;
				// The unit index is held differently per unit: chips in byte 1, channel modes in
				// byte 2, voices and gates as byte 1 * 3 + byte 2, so voice 7 has 2 and 1.
				if (unit.chipUnit)
					EXPECT_EQ (r[1], i);
				else if (unit.records != &channel)
					EXPECT_EQ (r[1] * 3 + r[2], i);
				else
					EXPECT_EQ (r[2], i);
			}
	EXPECT_EQ (offset, payload.size ());
}

TEST (DeviceMessages, SlotCommandsDecode)
{
	DeviceState state = unusualState ();
	// Slot bytes 0..7 decode as slots 1..8; a save payload is a full configuration followed by one
	// 7-byte slot record at kConfigPayloadSize, so dropping its last 7 bytes leaves a
	// configuration.
	for (uint8 slotByte = 0; slotByte < 8; ++slotByte)
	{
		Bytes payload;
		std::string why;
		SlotCommand command;
		ASSERT_TRUE (decodeSysex (buildSysexMessage (buildLoadPayload (slotByte)), payload, why)) << why;
		ASSERT_EQ (payload.size (), kLoadPayloadSize);
		ASSERT_TRUE (decodeSlotRecord (&payload[3], command, why)) << why;
		EXPECT_EQ (command.slot, slotByte + 1);
		EXPECT_EQ (command.command, 0x0B);

		ASSERT_TRUE (decodeSysex (buildSysexMessage (buildSavePayload (state, slotByte)), payload, why)) << why;
		ASSERT_EQ (payload.size (), kSavePayloadSize);
		DecodedConfiguration config;
		ASSERT_TRUE (decodeConfiguration (Bytes (payload.begin (), payload.end () - 7), config, why)) << why;
		EXPECT_EQ (compareWithState (config, state), "");
		ASSERT_TRUE (decodeSlotRecord (&payload[kConfigPayloadSize], command, why)) << why;
		EXPECT_EQ (command.slot, slotByte + 1);
		EXPECT_EQ (command.command, 0x0C);
	}
}

TEST (DeviceMessages, SevenBitEncodingRoundTripsEveryLengthAndTopBit)
{
	// Lengths 0..22 cover three full groups of seven and every partial group, and odd positions
	// set the top bit. The sizes checked below fit n plus one byte per started group of seven:
	// 1263 + 181 = 1444.
	for (size_t length = 0; length <= 22; ++length)
	{
		Bytes payload (length);
		for (size_t i = 0; i < length; ++i)
			payload[i] = static_cast<uint8> (i * 37 + (i % 2 ? 0x80 : 0) + length);
		Bytes encoded = encodeSevenBit (payload), decoded;
		std::string why;
		EXPECT_EQ (encoded.size (), encodedSize (length));
		ASSERT_TRUE (decodeSevenBit (encoded, decoded, why)) << why;
		EXPECT_EQ (decoded, payload);
	}
	EXPECT_EQ (encodedSize (kConfigPayloadSize), 1444u);
	EXPECT_EQ (encodedSize (kSavePayloadSize), 1452u);
	EXPECT_EQ (encodedSize (kLoadPayloadSize), 12u);
}

TEST (DeviceMessages, ControllerStreamCarriesTheEncodedBytesAndTheirSum)
{
	Bytes encoded = encodeSevenBit (buildConfigurationPayload (unusualState (), 4));
	// The stream opens with the pair {3, 0} and closes with {3, 1}; each pair becomes a controller
	// event on channel 12.
	std::vector<ControllerPair> stream = buildControllerStream (encoded);
	ASSERT_EQ (stream.size (), kControllerStreamSize);
	EXPECT_EQ (stream.front (), (ControllerPair {3, 0}));
	EXPECT_EQ (stream[1], (ControllerPair {9, 8}));
	EXPECT_EQ (stream.back (), (ControllerPair {3, 1}));

	std::vector<Event> events;
	for (const ControllerPair& pair : stream)
	{
		Event e {};
		e.type = Event::kLegacyMIDICCOutEvent;
		e.midiCCOut = {pair.controller, 12, static_cast<int8> (pair.value), 0};
		events.push_back (e);
	}
	// The assembler must rebuild exactly one frame, equal to the encoded bytes.
	StreamAssembler device;
	device.feed (events);
	ASSERT_EQ (device.frames ().size (), 1u);
	EXPECT_EQ (device.frames ()[0], encoded);

	// Flipping the low bit of one middle value no longer matches the carried sum, so no frame is
	// produced and one corrupt frame is counted.
	events[events.size () / 2].midiCCOut.value ^= 1; // one byte garbled on the way
	StreamAssembler garbled;
	garbled.feed (events);
	EXPECT_TRUE (garbled.frames ().empty ());
	EXPECT_EQ (garbled.corrupt, 1);
}
