/*
 * Renders one VST 3 event as a readable line. Note-on, note-off and controller events appear as
 * formatted text with channels counted from 1, SysEx as its size followed by its bytes in hex, and
 * any other event as its numeric type.
 */
#include "hosting/midiformat.h"

#include "hosting/midicodec.h"

#include <cstdio>

namespace Zorvani {
namespace Host {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

std::string hex (const uint8* bytes, uint32 size)
{
	std::string text;
	char digits[4];
	for (uint32 i = 0; i < size; ++i)
	{
		// Only the first byte has no leading space; four chars hold a space, two digits and the
		// terminator.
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
			// Velocity goes through midiVelocity so that it reads as the 0..127 byte the codec
			// would send; channel index 0 prints as 1.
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
			// Data events that are not SysEx fall through to the generic type line.
			break;
		default: break;
	}
	std::snprintf (line, sizeof (line), "event    type %d", event.type);
	return line;
}

} // namespace Host
} // namespace Zorvani
