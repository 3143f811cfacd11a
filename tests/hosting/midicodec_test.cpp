// VST 3 events as raw MIDI and back: the bytes a port and a .syx file carry, the
// events the processor takes from a keyboard, and the stream split into messages.
#include "hosting/midicodec.h"
#include "support/devicedecoder.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Zorvani;
using namespace Zorvani::TestSupport;

namespace {

// Builds a note-on whose braced list fills the SDK's note-on fields in their declared order:
// channel, pitch, tuning 0, velocity, length 0 and note ID -1.
Event noteOn (int16 channel, int16 pitch, float velocity)
{
	// Value-initialising the event leaves busIndex, sampleOffset and flags at 0, which is the
	// state the decode test expects back from decodeMidi.
	Event e {};
	e.type = Event::kNoteOnEvent;
	e.noteOn = {channel, pitch, 0.0f, velocity, 0, -1};
	return e;
}

Event noteOff (int16 channel, int16 pitch, float velocity)
{
	Event e {};
	e.type = Event::kNoteOffEvent;
	e.noteOff = {channel, pitch, velocity, -1, 0.0f};
	return e;
}

// The number is narrowed to uint8 to fill the controlNumber field. This lets the SDK's numbers for
// channel pressure, pitch bend, program change and poly pressure fit, although they lie above the
// 0..127 range of real controllers.
Event controller (int32 number, int8 channel, int8 value, int8 value2 = 0)
{
	Event e {};
	e.type = Event::kLegacyMIDICCOutEvent;
	e.midiCCOut = {uint8 (number), channel, value, value2};
	return e;
}

Event polyPressure (int16 channel, int16 pitch, float pressure)
{
	Event e {};
	e.type = Event::kPolyPressureEvent;
	e.polyPressure = {channel, pitch, pressure, -1};
	return e;
}

// Appends into an empty vector and fails the running test if appendRawMidi refuses the event. The
// result is therefore exactly the bytes of one message, or empty after a refusal.
Bytes encoded (const Event& event)
{
	Bytes bytes;
	EXPECT_TRUE (Host::appendRawMidi (event, bytes));
	return bytes;
}

} // namespace

// Velocity scales by 127 and rounds, so 0.5 gives 63.5 and becomes 64. Channel 12 is ORed into
// 0x90, giving 0x9C. The channel keeps its low four bits and the pitch its low seven, so 18 and
// 133 become 0x92 and pitch 5. Velocities outside 0..1 are clamped first.
TEST (MidiCodec, EventsBecomeTheBytesOfTheirMessage)
{
	const float kNaN = std::numeric_limits<float>::quiet_NaN ();
	const struct
	{
		const char* what;
		Event event;
		Bytes bytes;
	} cases[] = {
	    {"note-on, velocity rounded to the nearest step", noteOn (12, 3, 0.5f), {0x9C, 3, 64}},
	    {"half a step below 1 rounds up", noteOn (0, 60, 126.5f / 127.0f), {0x90, 60, 127}},
	    {"just below half a step is 0", noteOn (0, 60, 0.49f / 127.0f), {0x90, 60, 0}},
	    {"a velocity past 1 is the loudest", noteOn (15, 1, 3.0f), {0x9F, 1, 127}},
	    {"a velocity below 0 or not a number is 0", noteOn (1, 2, -1.0f), {0x91, 2, 0}},
	    {"NaN", noteOff (1, 2, kNaN), {0x81, 2, 0}},
	    {"note-off keeps its velocity", noteOff (13, 7, 1.0f), {0x8D, 7, 127}},
	    {"channel and pitch keep their low bits", noteOn (16 + 2, 128 + 5, 1.0f), {0x92, 5, 127}},
	    {"poly pressure", polyPressure (2, 61, 70.0f / 127.0f), {0xA2, 61, 70}},
	    {"control change", controller (7, 12, 63), {0xBC, 7, 63}},
	    {"program change, one data byte", controller (kCtrlProgramChange, 4, 5), {0xC4, 5}},
	    {"channel pressure, one data byte", controller (kAfterTouch, 5, 44), {0xD5, 44}},
	    {"pitch bend, low then high", controller (Steinberg::Vst::kPitchBend, 6, 1, 64), {0xE6, 1, 64}},
	};
	// The case's text is streamed after the check so that a failure names the row that broke.
	for (const auto& c : cases)
		EXPECT_EQ (encoded (c.event), c.bytes) << c.what;
}

TEST (MidiCodec, SysexLeavesAsItIsAndEventsWithoutMidiLeaveNothing)
{
	const Bytes sysex {0xF0, 0x7D, 1, 2, 0xF7};
	Event e {};
	e.type = Event::kDataEvent;
	// The data event's fields are its size, its type and a pointer to the caller's bytes. The
	// vector must outlive every use of the event.
	e.data = {uint32 (sysex.size ()), DataEvent::kMidiSysEx, sysex.data ()};
	Host::RawMidiMessage message;
	ASSERT_TRUE (Host::encodeMidi (e, message));
	// Pointer equality, not content equality: the message must point at the event's own buffer.
	EXPECT_EQ (message.bytes, sysex.data ()) << "SysEx is not copied: the audio thread sends it from the event";
	EXPECT_EQ (message.size, sysex.size ());

	// Each copy breaks one condition of a sendable SysEx: the size is zero, the type is not
	// kMidiSysEx, or the bytes are null. The text event and a poly-pressure controller number have
	// no raw form here.
	Event empty = e, other = e, noBytes = e, text {};
	empty.data.size = 0;
	other.data.type = 7;
	noBytes.data.bytes = nullptr;
	text.type = Event::kNoteExpressionTextEvent;
	for (const Event& none : {empty, other, noBytes, text, controller (kCtrlPolyPressure, 0, 1)})
	{
		// The prefilled 0x42 shows that a refusal neither appends nor clears what the caller
		// already holds.
		Bytes bytes {0x42};
		EXPECT_FALSE (Host::appendRawMidi (none, bytes)) << none.type;
		EXPECT_EQ (bytes, Bytes {0x42}) << none.type;
	}
}

TEST (MidiCodec, WholeMessagesBecomeEventsAndTheirBytesComeBackUnchanged)
{
	// What a keyboard sends, read back into the same bytes: the plug-in passes such input through.
	const Bytes messages[] = {{0x90, 60, 100}, {0x8F, 0, 0}, {0x81, 60, 37}, {0xA2, 61, 70},       {0xB3, 1, 99},
	                          {0xC4, 5},       {0xD5, 44},   {0xE6, 0, 127}, {0xF0, 0x7D, 1, 0xF7}};
	// Each message must decode with bus 0 and offset 0, then encode back to the same bytes. For
	// example, note-off velocity 37 becomes 37/127, which rounds back to 37.
	for (const Bytes& bytes : messages)
	{
		Event event;
		ASSERT_TRUE (Host::decodeMidi (bytes.data (), bytes.size (), event)) << int (bytes[0]);
		EXPECT_EQ (event.busIndex, 0);
		EXPECT_EQ (event.sampleOffset, 0);
		EXPECT_EQ (encoded (event), bytes) << int (bytes[0]);
	}

	// A note-on with velocity 0 decodes as a note-off, so it re-encodes under status 0x8n on the
	// same channel.
	Event event;
	const Bytes silentNote {0x92, 64, 0};
	ASSERT_TRUE (Host::decodeMidi (silentNote.data (), silentNote.size (), event));
	EXPECT_EQ (event.type, Event::kNoteOffEvent) << "velocity 0 ends the note";
	EXPECT_EQ (encoded (event), (Bytes {0x82, 64, 0}));

	// Data bytes with the top bit set are masked to seven bits: 0xFF reads as 0x7F and 0x80 as
	// 0x00.
	const Bytes dataBitsSet {0xB0, 0xFF, 0x80};
	ASSERT_TRUE (Host::decodeMidi (dataBitsSet.data (), dataBitsSet.size (), event));
	EXPECT_EQ (encoded (event), (Bytes {0xB0, 0x7F, 0x00}));
}

TEST (MidiCodec, WhatThePluginTakesNoEventForIsRefused)
{
	// A stream without a status byte, a system real-time or common message, and a message short of
	// its data bytes all yield no event.
	const Bytes refused[] = {
	    {},         // nothing
	    {60, 100},  // running status
	    {0xF8},     // a clock tick
	    {0xFE},     // active sensing
	    {0xF1, 5},  // a time code quarter frame
	    {0x90, 60}, // cut short
	    {0xB0},     // cut short
	    {0xC0},     // cut short
	};
	for (const Bytes& bytes : refused)
	{
		Event event;
		EXPECT_FALSE (Host::decodeMidi (bytes.data (), bytes.size (), event)) << bytes.size ();
	}
	Event event;
	// A null buffer with a nonzero length is refused rather than read.
	EXPECT_FALSE (Host::decodeMidi (nullptr, 3, event));
}

// Each status byte fixes its message length: three bytes for note and bend, two for program and
// channel pressure, one for a clock tick, and SysEx runs through 0xF7. Unlike decodeMidi, the
// splitter keeps the clock tick.
TEST (MidiCodec, AStreamSplitsIntoItsMessages)
{
	std::vector<Bytes> messages;
	std::string why;
	ASSERT_TRUE (splitRawMidi ({0x90, 1, 2, 0xC3, 4, 0xF0, 1, 2, 0xF7, 0xD1, 9, 0xE0, 0, 64, 0xF8}, messages, why))
	    << why;
	EXPECT_EQ (messages,
	           (std::vector<Bytes> {{0x90, 1, 2}, {0xC3, 4}, {0xF0, 1, 2, 0xF7}, {0xD1, 9}, {0xE0, 0, 64}, {0xF8}}));

	// The broken streams are a short note, a SysEx without its end, a stray trailing data byte,
	// and a stream that starts with a data byte. Each is refused, and the reason goes into why.
	const Bytes broken[] = {{0x90, 1}, {0xF0, 1, 2}, {0x90, 1, 2, 3}, {0x7F}};
	for (const Bytes& stream : broken)
		EXPECT_FALSE (splitRawMidi (stream, messages, why)) << stream.size ();
}
