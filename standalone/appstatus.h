// What the window's strip says about the link to the device, filled by the
// application once per step of its loop: the connection, a full send on its
// way, the last one finished, what the port refused, and the latest problem or
// notice (a file that did not open, a state that cannot be saved).
#pragma once

#include "pluginterfaces/base/ftypes.h"

#include <string>

namespace Zorvani {

struct AppStatus
{
	std::string outputPort;         ///< the pretty name of the port midi_out feeds; empty: none chosen
	bool outputConnected = false;   ///< the chosen port exists and midi_out is connected to it
	bool outputBridged = false;     ///< the chosen port is a JACK bridge to ALSA, which may drop long SysEx
	Steinberg::uint64 portRetries = 0; ///< times the port was busy for a message, which was sent again
	Steinberg::uint64 sendDone = 0; ///< a full send on its way: messages out of sendTotal
	Steinberg::uint64 sendTotal = 0;
	std::string lastSendTime;              ///< when the last full send to a connected port ended ("14:02:11")
	Steinberg::uint64 lastSendBytes = 0;   ///< and how many bytes it carried
	Steinberg::uint64 refusedMessages = 0; ///< messages the port's buffer had no room for
	bool waitingForRoom = false;           ///< sends wait for room in the output queue
	bool secondInstance = false;           ///< another instance keeps the state: this one does not save it
	std::string message;                   ///< the latest problem or notice; empty: none
	std::string noticeUntilSendEnds;       ///< a message about the send under way, cleared at its end

	bool isSending () const { return sendTotal > 0 && sendDone < sendTotal; }
};

/** The one line the strip shows for status. */
std::string statusText (const AppStatus& status);

} // namespace Zorvani
