#include "hosting/midiformat.h"

#include <cmath>
#include <cstdio>

namespace Zorvani {
namespace Host {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr uint8 kNoteOff = 0x80;
constexpr uint8 kNoteOn = 0x90;
constexpr uint8 kControlChange = 0xB0;

uint8 midiVelocity (float velocity)
{
	if (!(velocity > 0.0f))
		return 0;
	return static_cast<uint8> (std::lround (std::fmin (velocity, 1.0f) * 127.0f));
}

uint8 statusByte (uint8 kind, int32 channel) { return static_cast<uint8> (kind | (channel & 0x0F)); }

std::string hex (const uint8* bytes, uint32 size)
{
	std::string text;
	char digits[4];
	for (uint32 i = 0; i < size; ++i)
	{
		std::snprintf (digits, sizeof (digits), i == 0 ? "%02X" : " %02X", bytes[i]);
		text += digits;
	}
	return text;
}

} // namespace

std::string describeEvent (const Event& event)
{
	char line[128];
	switch (event.type)
	{
		case Event::kNoteOnEvent:
			std::snprintf (line, sizeof (line), "note-on  ch %d pitch %d velocity %d", event.noteOn.channel + 1,
			               event.noteOn.pitch, midiVelocity (event.noteOn.velocity));
			return line;
		case Event::kNoteOffEvent:
			std::snprintf (line, sizeof (line), "note-off ch %d pitch %d velocity %d", event.noteOff.channel + 1,
			               event.noteOff.pitch, midiVelocity (event.noteOff.velocity));
			return line;
		case Event::kLegacyMIDICCOutEvent:
			std::snprintf (line, sizeof (line), "cc       ch %d controller %d value %d", event.midiCCOut.channel + 1,
			               event.midiCCOut.controlNumber, event.midiCCOut.value);
			return line;
		case Event::kDataEvent:
			if (event.data.type == DataEvent::kMidiSysEx)
			{
				std::snprintf (line, sizeof (line), "sysex    %u bytes: ", event.data.size);
				return line + hex (event.data.bytes, event.data.size);
			}
			break;
		default: break;
	}
	std::snprintf (line, sizeof (line), "event    type %d", event.type);
	return line;
}

bool appendRawMidi (const Event& event, std::vector<uint8>& bytes)
{
	switch (event.type)
	{
		case Event::kNoteOnEvent:
			bytes.insert (bytes.end (),
			              {statusByte (kNoteOn, event.noteOn.channel), static_cast<uint8> (event.noteOn.pitch & 0x7F),
			               midiVelocity (event.noteOn.velocity)});
			return true;
		case Event::kNoteOffEvent:
			bytes.insert (bytes.end (),
			              {statusByte (kNoteOff, event.noteOff.channel),
			               static_cast<uint8> (event.noteOff.pitch & 0x7F), midiVelocity (event.noteOff.velocity)});
			return true;
		case Event::kLegacyMIDICCOutEvent:
			bytes.insert (bytes.end (), {statusByte (kControlChange, event.midiCCOut.channel),
			                             static_cast<uint8> (event.midiCCOut.controlNumber & 0x7F),
			                             static_cast<uint8> (event.midiCCOut.value & 0x7F)});
			return true;
		case Event::kDataEvent:
			if (event.data.type != DataEvent::kMidiSysEx || !event.data.bytes)
				return false;
			bytes.insert (bytes.end (), event.data.bytes, event.data.bytes + event.data.size);
			return true;
		default: return false;
	}
}

} // namespace Host
} // namespace Zorvani
