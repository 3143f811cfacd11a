// The MIDI that leaves "MIDI Out", as a reader and as a MIDI port see it.
#pragma once

#include "pluginterfaces/vst/ivstevents.h"

#include <string>
#include <vector>

namespace Zorvani {
namespace Host {

/** One line: the event as MIDI, channels counted from 1, SysEx as hex. */
std::string describeEvent (const Steinberg::Vst::Event& event);

/** Appends the event's raw MIDI bytes (no running status); false for an event that has none. */
bool appendRawMidi (const Steinberg::Vst::Event& event, std::vector<Steinberg::uint8>& bytes);

} // namespace Host
} // namespace Zorvani
