/*
 * Connects midi_out and midi_in to the ports wanted for them through the MIDI backend, and keeps
 * for each side whether it is connected and whether its port went away. connectWhatAppeared does
 * the finding and connecting. choose drops the old connection, sets the new wanted port, connects
 * again through connectWhatAppeared and then writes the choice to the settings file unless choices
 * are kept to this run. noteConnections only reads what is connected, and the two free functions
 * look a port up by name in the backend's list.
 */
#include "standalone/portwiring.h"

namespace Zorvani {

PortWiring::PortWiring (IMidiBackend& midi, std::string settingsPath, std::string backend)
: midi (midi), settingsPath (std::move (settingsPath)), backend (std::move (backend)),
  settings (readSettings (this->settingsPath))
{}

bool PortWiring::connectWhatAppeared ()
{
	bool outputCameBack = false;
	for (PortDirection direction : {PortDirection::kDeviceInputs, PortDirection::kControllerOutputs})
	{
		Side& wiring = side (direction);
		// Cleared first, so a side that wants nothing reads as not connected.
		wiring.connected = false;
		if (wiring.wanted.empty ())
			continue;
		const std::string name = midi.findPort (direction, wiring.wanted);
		if (name.empty ())
		{
			wiring.absent = true;
			continue;
		}
		wiring.connected = midi.isConnectedTo (direction, name);
		std::string error;
		if (!wiring.connected)
			wiring.connected = midi.connect (direction, name, error);
		if (!wiring.connected && !error.empty ())
			lastError = error;
		// kDeviceInputs is the out side, so only midi_out's port coming back after being marked
		// absent returns true.
		if (wiring.connected && wiring.absent && direction == PortDirection::kDeviceInputs)
			outputCameBack = true;
		if (wiring.connected)
			wiring.absent = false;
	}
	return outputCameBack;
}

bool PortWiring::choose (PortDirection direction, const std::string& port, std::string& error)
{
	midi.disconnect (direction);
	want (direction, port);
	// Clearing absent keeps a port chosen in the strip from counting as one that came back.
	side (direction).absent = false;
	connectWhatAppeared ();
	if (!remembering)
		return true;
	settings.port (backend, direction == PortDirection::kDeviceInputs) = port;
	return writeSettings (settingsPath, settings, error);
}

void PortWiring::noteConnections ()
{
	for (PortDirection direction : {PortDirection::kDeviceInputs, PortDirection::kControllerOutputs})
	{
		Side& wiring = side (direction);
		const std::string name = midi.findPort (direction, wiring.wanted);
		wiring.connected = !name.empty () && midi.isConnectedTo (direction, name);
	}
}

bool isBridgePort (const IMidiBackend& midi, const std::string& name, PortDirection direction)
{
	for (const MidiPortInfo& port : midi.listPorts (direction))
		if (port.name == name)
			return port.alsaBridge;
	return false;
}

std::string prettyPortName (const IMidiBackend& midi, const std::string& name, PortDirection direction)
{
	for (const MidiPortInfo& port : midi.listPorts (direction))
		if (port.name == name)
			return port.prettyName;
	return name;
}

} // namespace Zorvani
