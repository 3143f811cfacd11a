// The JACK MIDI ports a user can wire the application to, as people know
// them: a device's port by the name its driver gives it (the port's pretty
// name, or its alias) rather than by "system:midi_playback_3", hardware first.
#pragma once

#include <string>
#include <vector>

typedef struct _jack_client jack_client_t;

namespace Zorvani {

struct MidiPortInfo
{
	std::string name;       ///< the full port name, what JACK connects by and the settings remember
	std::string prettyName; ///< what a user recognises; the name when JACK knows nothing better
	bool physical = false;  ///< a port of a hardware interface
};

enum class PortDirection
{
	kDeviceInputs,     ///< ports midi_out can feed: MIDI inputs of devices and programs
	kControllerOutputs ///< ports that can feed midi_in
};

/** The MIDI ports of the other clients in direction, physical ones first, each group in JACK's order. */
std::vector<MidiPortInfo> listMidiPorts (jack_client_t* client, PortDirection direction);

/** The list as lines for a terminal: "  NAME" and, when it differs, the pretty name after it. */
std::string formatPortList (const std::vector<MidiPortInfo>& ports);

} // namespace Zorvani
