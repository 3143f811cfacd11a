/*
 * Lists the other clients' JACK MIDI ports in one direction and names each as a person would know
 * it: the metadata pretty name, else the last alias, else the full name. Each entry records
 * whether the port is physical and, from its name prefixes, whether it bridges to the ALSA
 * sequencer. Physical ports are moved to the front with JACK's order kept in each group, and
 * formatPortList turns such a list into terminal lines.
 */
#include "standalone/jackports.h"

#include <jack/jack.h>
#include <jack/metadata.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace Zorvani {

namespace {

std::string metadataPrettyName (jack_port_t* port)
{
	char* value = nullptr;
	char* type = nullptr;
	std::string pretty;
	// jack_get_property returns 0 when the port has the property; value and type are freed
	// whatever the result.
	if (jack_get_property (jack_port_uuid (port), JACK_METADATA_PRETTY_NAME, &value, &type) == 0 && value)
		pretty = value;
	jack_free (value);
	jack_free (type);
	return pretty;
}

/** The port's last alias: ALSA's bridges put the device's own name there. */
std::string aliasName (jack_port_t* port)
{
	// Each buffer has room for the longest port name plus its terminator, since
	// jack_port_get_aliases writes up to two aliases into them.
	const int size = jack_port_name_size ();
	std::vector<char> first (static_cast<size_t> (size) + 1, 0), second (static_cast<size_t> (size) + 1, 0);
	char* aliases[2] = {first.data (), second.data ()};
	const int count = jack_port_get_aliases (port, aliases);
	if (count <= 0)
		return {};
	// With two aliases the second is returned, with one the first.
	return aliases[std::min (count, 2) - 1];
}

std::string prettyNameOf (jack_port_t* port, const std::string& name)
{
	std::string pretty = metadataPrettyName (port);
	if (pretty.empty ())
		pretty = aliasName (port);
	return pretty.empty () ? name : pretty;
}

} // namespace

bool isAlsaBridgePort (const std::string& name, const std::string& prettyName)
{
	// rfind at position 0 matches only at the start, so this is a prefix test; a match on either
	// name is enough.
	for (const char* bridge : {"a2j:", "Midi-Bridge:"})
		if (name.rfind (bridge, 0) == 0 || prettyName.rfind (bridge, 0) == 0)
			return true;
	return false;
}

std::vector<MidiPortInfo> listMidiPorts (jack_client_t* client, PortDirection direction)
{
	std::vector<MidiPortInfo> ports;
	if (!client)
		return ports;
	// midi_out feeds inputs, midi_in is fed by outputs.
	const unsigned long flags = direction == PortDirection::kDeviceInputs ? JackPortIsInput : JackPortIsOutput;
	const char** names = jack_get_ports (client, nullptr, JACK_DEFAULT_MIDI_TYPE, flags);
	if (!names)
		return ports;
	// This client's own ports begin with its name and a colon, and are skipped.
	const std::string own = std::string (jack_get_client_name (client)) + ":";
	for (const char** name = names; *name; ++name)
	{
		if (std::strncmp (*name, own.c_str (), own.size ()) == 0)
			continue;
		jack_port_t* port = jack_port_by_name (client, *name);
		if (!port)
			continue;
		MidiPortInfo info {*name, prettyNameOf (port, *name), (jack_port_flags (port) & JackPortIsPhysical) != 0};
		info.alsaBridge = isAlsaBridgePort (info.name, info.prettyName);
		ports.push_back (std::move (info));
	}
	jack_free (names);
	// stable_partition keeps JACK's order within the physical and the other group.
	std::stable_partition (ports.begin (), ports.end (), [] (const MidiPortInfo& port) { return port.physical; });
	return ports;
}

std::string formatPortList (const std::vector<MidiPortInfo>& ports)
{
	if (ports.empty ())
		return "  (none)\n";
	std::string text;
	for (const MidiPortInfo& port : ports)
	{
		// Two spaces before each name; the pretty name follows only when it differs from the full
		// name.
		text += "  " + port.name;
		if (port.prettyName != port.name)
			text += "  (" + port.prettyName + ")";
		if (port.alsaBridge)
			text += "  [ALSA bridge: may drop the configuration; --backend alsa reaches the device whole]";
		text += "\n";
	}
	return text;
}

} // namespace Zorvani
