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

/** Whether the port of this full name and pretty name is a bridge to the ALSA sequencer: a2jmidid's
    ports ("a2j:") and PipeWire's ("Midi-Bridge:"). */
bool isAlsaBridgePort (const std::string& name, const std::string& prettyName);

/** The list as lines for a terminal: "  NAME" and, when it differs, the pretty name after it; a
    bridge to ALSA is marked. */
std::string formatPortList (const std::vector<MidiPortInfo>& ports);

} // namespace Zorvani
