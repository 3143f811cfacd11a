// The MIDI that leaves "MIDI Out" as a reader sees it (hosting/midicodec.h has its bytes).
#pragma once

#include "pluginterfaces/vst/ivstevents.h"

#include <string>

namespace Zorvani {
namespace Host {

/** One line: the event as MIDI, channels counted from 1, SysEx as hex. */
std::string describeEvent (const Steinberg::Vst::Event& event);

} // namespace Host
} // namespace Zorvani
