// Which ports midi_out and midi_in are wired to, and the names the status line
// shows them by. The wiring owns the application's settings (read when it is
// made, written when a port is chosen in the strip) and what it knows of each
// side: the port wanted, whether it is connected, whether it went away. The
// MIDI backend is the engine's and outlives it. It runs on the application's
// thread: at the start, when the strip's menus choose, and when a look at the
// ports finds that they changed.
#pragma once

#include "standalone/midibackend.h"
#include "standalone/settings.h"

#include <string>
#include <utility>

namespace Zorvani {

/** Which ports midi_out and midi_in are wired to: chosen in the strip or on the command line,
    remembered by name, and connected again when the port appears (a device plugged in). */
class PortWiring
{
public:
	/** backend: whose ports the settings remember (kAlsaBackend, or JACK's and WinMM's by default). */
	PortWiring (IMidiBackend& midi, std::string settingsPath, std::string backend = {});

	const AppSettings& remembered () const { return settings; }
	/** The port remembered for direction under this wiring's back end. */
	const std::string& rememberedPort (PortDirection direction)
	{
		return settings.port (backend, direction == PortDirection::kDeviceInputs);
	}

	/** The port midi_out (or midi_in) is to be connected to this run; empty: none. */
	void want (PortDirection direction, const std::string& port) { side (direction).wanted = port; }
	const std::string& wanted (PortDirection direction) { return side (direction).wanted; }

	/** Connects a wanted port that exists and is not connected; true when midi_out's port was
	    absent before, so that the device it stands for has missed what was sent meanwhile. */
	bool connectWhatAppeared ();

	/** A second instance's choices are made but not remembered: the settings are the first one's. */
	void keepChoicesToThisRun (bool thisRunOnly) { remembering = !thisRunOnly; }

	/** The user's choice in the strip: the old connection goes, the new one is made and remembered. */
	bool choose (PortDirection direction, const std::string& port, std::string& error);

	bool isConnected (PortDirection direction) { return side (direction).connected; }

	/** Why the latest connection that failed did (a port another program holds); taken once. */
	std::string takeConnectError () { return std::exchange (lastError, std::string ()); }

	/** After connections changed elsewhere (a patchbay): what is connected now, without reconnecting. */
	void noteConnections ();

private:
	struct Side
	{
		std::string wanted;
		bool connected = false;
		bool absent = false;
	};
	Side& side (PortDirection direction) { return direction == PortDirection::kDeviceInputs ? out : in; }

	IMidiBackend& midi;
	std::string settingsPath;
	std::string backend;
	AppSettings settings;
	Side out, in;
	std::string lastError;
	bool remembering = true;
};

/** Whether the port of this name is a bridge to ALSA that may drop long SysEx. */
bool isBridgePort (const IMidiBackend& midi, const std::string& name, PortDirection direction);

/** The pretty name of a port for the status line; the name itself when the port is absent. */
std::string prettyPortName (const IMidiBackend& midi, const std::string& name, PortDirection direction);

} // namespace Zorvani
