// What the application needs of a platform's MIDI: the ports there are, wired by
// their names, and the engine that runs the processor block by block with its
// counters. The ALSA sequencer or JACK on Linux, WinMM on Windows; the
// application's loop uses nothing else of it.
#pragma once

#include "standalone/processdriver.h"

#include <string>
#include <vector>

namespace Zorvani {

struct MidiPortInfo
{
	std::string name;       ///< the full port name, what JACK connects by and the settings remember
	std::string prettyName; ///< what a user recognises; the name when JACK knows nothing better
	bool physical = false;  ///< a port of a hardware interface
	/** A JACK port that a bridge to the ALSA sequencer stands for (a2j, PipeWire's Midi-Bridge):
	    such bridges have dropped long SysEx, the device's configuration among it. */
	bool alsaBridge = false;
};

enum class PortDirection
{
	kDeviceInputs,     ///< ports midi_out can feed: MIDI inputs of devices and programs
	kControllerOutputs ///< ports that can feed midi_in
};

class IMidiBackend
{
public:
	virtual ~IMidiBackend () = default;

	virtual ProcessDriver& getDriver () = 0;

	/** The ports of direction there are now, as the strip's menus list them. */
	virtual std::vector<MidiPortInfo> listPorts (PortDirection direction) const = 0;
	/** The port's own name when a port of this name (or another name of it) is there now; else empty. */
	virtual std::string findPort (PortDirection direction, const std::string& name) const = 0;
	/** Wires the application's output to a device input, or a controller's output to its input. */
	virtual bool connect (PortDirection direction, const std::string& port, std::string& error) = 0;
	/** Takes the application's side of direction off every port it is wired to. */
	virtual void disconnect (PortDirection direction) = 0;
	virtual bool isConnectedTo (PortDirection direction, const std::string& port) const = 0;

	/** On the owner's thread, often: follows changes of the engine (a new sample rate). */
	virtual void poll () = 0;
	/** The engine went away (a server stopped): the application closes it and waits for it. */
	virtual bool hasStopped () const = 0;
	/** Blocks the engine has run. */
	virtual Steinberg::uint64 getCycles () const = 0;
	/** Counts ports that appeared or went away (a device plugged in or out). */
	virtual Steinberg::uint64 getPortRegistrations () const = 0;
	/** Counts connections made or broken elsewhere (a patchbay). */
	virtual Steinberg::uint64 getPortConnections () const = 0;
};

} // namespace Zorvani
