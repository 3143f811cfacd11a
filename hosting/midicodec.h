// VST 3 events as raw MIDI bytes and back: what leaves "MIDI Out" for a port or a
// file, and what a port delivers to the processor. Neither way allocates, locks
// or calls the system, so the stand-alone's audio thread uses both.
#pragma once

#include "pluginterfaces/vst/ivstevents.h"

#include <cstddef>
#include <vector>

namespace Zorvani {
namespace Host {

/** The status nibbles of the channel messages. */
enum MidiStatus : Steinberg::uint8
{
	kMidiNoteOff = 0x80,
	kMidiNoteOn = 0x90,
	kMidiPolyPressure = 0xA0,
	kMidiControlChange = 0xB0,
	kMidiProgramChange = 0xC0,
	kMidiChannelPressure = 0xD0,
	kMidiPitchBend = 0xE0,
	kMidiSysexStart = 0xF0,
	kMidiSysexEnd = 0xF7,
};

/** One message as raw bytes: a channel message in shortMessage, SysEx where the event points. */
struct RawMidiMessage
{
	Steinberg::uint8 shortMessage[3] {};
	const Steinberg::uint8* bytes = nullptr;
	Steinberg::uint32 size = 0;
};

/** A velocity or pressure of 0..1 as a data byte, rounded to the nearest step. */
Steinberg::uint8 midiVelocity (float velocity);

/** The event's raw bytes (no running status); false for an event that has none. message.bytes
    stays valid while message and the event's SysEx do. */
bool encodeMidi (const Steinberg::Vst::Event& event, RawMidiMessage& message);

/** Appends the event's raw bytes; false for an event that has none. */
bool appendRawMidi (const Steinberg::Vst::Event& event, std::vector<Steinberg::uint8>& bytes);

/** One whole message as an event on bus 0 at offset 0: SysEx points at bytes. False for what the
    plug-in takes no event for: running status, system messages, a message cut short. A note-on of
    velocity 0 ends the note; program change, channel pressure and pitch bend come as the
    controllers VST 3 names for them. */
bool decodeMidi (const Steinberg::uint8* bytes, size_t size, Steinberg::Vst::Event& event);

/** The length of the message that starts at bytes[0] in a stream (SysEx through its end byte);
    0 when bytes[0] starts none or the stream ends before the message does. */
size_t midiMessageLength (const Steinberg::uint8* bytes, size_t size);

} // namespace Host
} // namespace Zorvani
