/*
 * Converts between VST 3 events and raw MIDI bytes. encodeMidi builds a channel message in the
 * RawMidiMessage's own three-byte array, or points at a SysEx event's data, and appendRawMidi
 * copies the result into a growing vector. decodeMidi turns one whole message back into an event,
 * with SysEx pointing at the caller's bytes, and midiMessageLength splits a stream into such
 * messages. Program change, channel pressure and pitch bend travel as LegacyMIDICCOutEvent
 * controllers with VST 3's numbers past 127, so encodeController and decodeChannelMessage map
 * those three cases in both directions.
 */
#include "hosting/midicodec.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <cmath>

namespace Zorvani {
namespace Host {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// The channel is masked to its low four bits, so channel index 17 (0x11) on note-on gives 0x90 |
// 0x01 = 0x91.
uint8 statusByte (uint8 kind, int32 channel) { return static_cast<uint8> (kind | (channel & 0x0F)); }
// Keeps the low seven bits: 200 (0xC8) becomes 72 (0x48).
uint8 dataByte (int32 value) { return static_cast<uint8> (value & 0x7F); }

// A two-byte message gets a zero third byte so the array holds no stale data; message.bytes points
// into message itself, so it is valid only while that object lives.
bool setShortMessage (RawMidiMessage& message, uint8 status, uint8 first, uint8 second, uint32 size = 3)
{
	message.shortMessage[0] = status;
	message.shortMessage[1] = first;
	message.shortMessage[2] = size == 3 ? second : 0;
	message.bytes = message.shortMessage;
	message.size = size;
	return true;
}

/** Controller numbers past 127 are VST 3's names for the channel messages that are no controllers. */
bool encodeController (const LegacyMIDICCOutEvent& cc, RawMidiMessage& message)
{
	const int32 number = cc.controlNumber;
	// Ordinary controllers 0..127 become a control change with the number and value as its data
	// bytes.
	if (number < 128)
		return setShortMessage (message, statusByte (kMidiControlChange, cc.channel), dataByte (number),
		                        dataByte (cc.value));
	if (number == kAfterTouch)
		return setShortMessage (message, statusByte (kMidiChannelPressure, cc.channel), dataByte (cc.value), 0, 2);
	if (number == kCtrlProgramChange)
		return setShortMessage (message, statusByte (kMidiProgramChange, cc.channel), dataByte (cc.value), 0, 2);
	// value goes out first and value2 second, the same order in which decodeMidi fills them back
	// in.
	if (number == Steinberg::Vst::kPitchBend)
		return setShortMessage (message, statusByte (kMidiPitchBend, cc.channel), dataByte (cc.value),
		                        dataByte (cc.value2));
	// Other numbers past 127 have no channel message here, so the event yields no bytes.
	return false;
}

Event controllerEvent (uint8 number, int16 channel, uint8 value, uint8 value2 = 0)
{
	Event event {};
	event.type = Event::kLegacyMIDICCOutEvent;
	event.midiCCOut = {number, static_cast<int8> (channel), static_cast<int8> (value), static_cast<int8> (value2)};
	return event;
}

bool decodeChannelMessage (uint8 kind, int16 channel, uint8 a, uint8 b, Event& event)
{
	switch (kind)
	{
		case kMidiNoteOn:
			if (b > 0)
			{
				event.type = Event::kNoteOnEvent;
				event.noteOn = {channel, a, 0.0f, b / 127.0f, 0, -1};
				return true;
			}
			[[fallthrough]]; // velocity 0 ends the note
		case kMidiNoteOff:
			event.type = Event::kNoteOffEvent;
			// A note-on of velocity 0 arrives here with b equal to 0, so its note-off velocity is
			// 0 too.
			event.noteOff = {channel, a, b / 127.0f, -1, 0.0f};
			return true;
		case kMidiPolyPressure:
			event.type = Event::kPolyPressureEvent;
			event.polyPressure = {channel, a, b / 127.0f, -1};
			return true;
		// Control change keeps its controller number; the one-byte messages take VST 3's
		// controller numbers and carry their data byte in value.
		case kMidiControlChange: event = controllerEvent (a, channel, b); return true;
		case kMidiProgramChange: event = controllerEvent (kCtrlProgramChange, channel, a); return true;
		case kMidiChannelPressure: event = controllerEvent (kAfterTouch, channel, a); return true;
		case kMidiPitchBend: event = controllerEvent (Steinberg::Vst::kPitchBend, channel, a, b); return true;
		default: return false;
	}
}

bool hasOneDataByte (uint8 kind) { return kind == kMidiProgramChange || kind == kMidiChannelPressure; }

} // namespace

uint8 midiVelocity (float velocity)
{
	// The negated comparison sends NaN, zero and negatives all to 0.
	if (!(velocity > 0.0f))
		return 0;
	// Clamped to 1, then rounded: 0.5 gives 63.5, which lround takes to 64, and 2.0 gives 127.
	return static_cast<uint8> (std::lround (std::fmin (velocity, 1.0f) * 127.0f));
}

bool encodeMidi (const Event& event, RawMidiMessage& message)
{
	switch (event.type)
	{
		case Event::kNoteOnEvent:
			return setShortMessage (message, statusByte (kMidiNoteOn, event.noteOn.channel),
			                        dataByte (event.noteOn.pitch), midiVelocity (event.noteOn.velocity));
		case Event::kNoteOffEvent:
			return setShortMessage (message, statusByte (kMidiNoteOff, event.noteOff.channel),
			                        dataByte (event.noteOff.pitch), midiVelocity (event.noteOff.velocity));
		case Event::kPolyPressureEvent:
			return setShortMessage (message, statusByte (kMidiPolyPressure, event.polyPressure.channel),
			                        dataByte (event.polyPressure.pitch), midiVelocity (event.polyPressure.pressure));
		case Event::kLegacyMIDICCOutEvent: return encodeController (event.midiCCOut, message);
		case Event::kDataEvent:
			// SysEx is passed on by pointer without copying; other data events and empty SysEx
			// have no MIDI form here.
			if (event.data.type != DataEvent::kMidiSysEx || !event.data.bytes || event.data.size == 0)
				return false;
			message.bytes = event.data.bytes;
			message.size = event.data.size;
			return true;
		default: return false;
	}
}

bool appendRawMidi (const Event& event, std::vector<uint8>& bytes)
{
	RawMidiMessage message;
	if (!encodeMidi (event, message))
		return false;
	// Appends the whole message, status byte included; the vector may allocate as it grows.
	bytes.insert (bytes.end (), message.bytes, message.bytes + message.size);
	return true;
}

bool decodeMidi (const uint8* bytes, size_t size, Event& event)
{
	if (!bytes || size == 0)
		return false;
	// Reset first so that fields of an earlier event never carry over into the decoded one.
	event = {};
	const uint8 first = bytes[0];
	if (first == kMidiSysexStart)
	{
		event.type = Event::kDataEvent;
		// The whole given size becomes the SysEx, including the end byte when the caller passed
		// it; the event points at the caller's buffer, which must outlive it.
		event.data = {static_cast<uint32> (size), DataEvent::kMidiSysEx, bytes};
		return true;
	}
	if (first < 0x80 || first > kMidiSysexStart)
		return false; // running status is not used on a port; system messages are not the device's
	// The kind sits in the high nibble and the channel in the low one: 0x93 is a note-on on
	// channel index 3.
	const uint8 kind = first & 0xF0;
	const bool oneDataByte = hasOneDataByte (kind);
	// Program change and channel pressure need two bytes; every other channel message needs three.
	if (size < (oneDataByte ? 2u : 3u))
		return false;
	// Data bytes are masked to seven bits, and one-byte messages pass 0 as the unused second byte.
	return decodeChannelMessage (kind, static_cast<int16> (first & 0x0F), bytes[1] & 0x7F,
	                             oneDataByte ? 0 : bytes[2] & 0x7F, event);
}

size_t midiMessageLength (const uint8* bytes, size_t size)
{
	// A data byte at the start, as under running status, begins no message.
	if (!bytes || size == 0 || bytes[0] < 0x80)
		return 0;
	size_t length = 0;
	if (bytes[0] == kMidiSysexStart)
	{
		// Scans for the end byte. For F0 01 F7 with size 3 the scan stops at 2 and the length is
		// 3. With no end byte, length reaches size, the increment takes it past size, and the
		// result is 0.
		while (length < size && bytes[length] != kMidiSysexEnd)
			++length;
		++length;
	}
	else if (bytes[0] < kMidiSysexStart)
		length = hasOneDataByte (bytes[0] & 0xF0) ? 2 : 3;
	else
		length = 1;
	// Any status above 0xF0, a lone 0xF7 included, counts as one byte; a channel message cut off
	// by the stream's end gives 0.
	return length <= size ? length : 0;
}

} // namespace Host
} // namespace Zorvani
