// The JACK MIDI ports a user can wire the application to, as people know
// them: a device's port by the name its driver gives it (the port's pretty
// name, or its alias) rather than by "system:midi_playback_3", hardware first.
#pragma once

#include "standalone/midibackend.h"

#include <string>
#include <vector>

typedef struct _jack_client jack_client_t;

namespace Zorvani {

/** The MIDI ports of the other clients in direction, physical ones first, each group in JACK's order. */
std::vector<MidiPortInfo> listMidiPorts (jack_client_t* client, PortDirection direction);

/** The list as lines for a terminal: "  NAME" and, when it differs, the pretty name after it. */
std::string formatPortList (const std::vector<MidiPortInfo>& ports);

} // namespace Zorvani
