// The ALSA sequencer's ports as the application offers them: by the names a
// user knows from `aconnect -l` ("USB MIDI Interface MIDI 1" of the client
// "USB MIDI Interface"), hardware first, without the sequencer's own System
// ports, its Midi Through port and this program's own. Client numbers change
// whenever a device is plugged in again, so a port is remembered by its
// client's and its own name ("Client:Port"); the numeric address "24:0" and
// the port's name alone are taken too, as a user may type them.
#pragma once

#include "standalone/midibackend.h"

#include <string>
#include <vector>

namespace Zorvani {

/** One sequencer port as the sequencer describes it; no libasound types, so that the choice
    of ports is testable without a sequencer. */
struct SeqPortRecord
{
	int client = 0;
	int port = 0;
	std::string clientName;
	std::string portName;
	bool kernelClient = false; ///< a driver's client: an interface, a virtual raw MIDI device
	bool hardwarePort = false; ///< the port's type says it is hardware
	bool writable = false;     ///< others may connect to it and send to it (a device's input)
	bool readable = false;     ///< others may connect from it and hear it (a keyboard)
	bool exported = true;      ///< false: the client keeps the port to itself
};

/** "Client:Port", the name the settings remember and --connect-out takes. */
std::string seqPortName (const SeqPortRecord& record);

/** The ports of direction among records, in the order the menus show them: the kernel's
    (hardware) ports first, then the programs', each group by address. ownClient is left out. */
std::vector<MidiPortInfo> listSeqPorts (const std::vector<SeqPortRecord>& records, PortDirection direction,
                                        int ownClient);

/** The record of the port of direction that name stands for ("Client:Port", "24:0",
    "Client:0", or the port's own name when only one port has it); null when none does. */
const SeqPortRecord* findSeqPort (const std::vector<SeqPortRecord>& records, PortDirection direction,
                                  const std::string& name, int ownClient);

} // namespace Zorvani
