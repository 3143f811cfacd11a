// A full send on its way to the port, as the strip's status line tells it:
// how far it is, and when it ended with how many bytes. When a send begins,
// the watch counts its messages off line (on an instance of its own), then
// follows the driver's counters, which the audio thread moves. It owns those
// counts alone; the driver outlives it. It runs on the application's thread:
// begin when a send starts (the first one, SEND ALL, a preset opened), update
// at each look at the ports. A quit asked for while a send is on its way to a
// connected port waits for its end: a device cut off half way is left half
// configured.
#pragma once

#include "pluginterfaces/base/ftypes.h"

namespace Zorvani {

class ProcessDriver;
struct AppStatus;
struct PresetContents;

/** A full send on its way to the port: how far it is, and when it ended with how many bytes. */
class FullSendWatch
{
public:
	explicit FullSendWatch (ProcessDriver& driver) : driver (driver) {}

	/** A full send of contents starts now (its messages are counted from here). */
	void begin (const PresetContents& contents);

	void update (AppStatus& status);
	/** Whether SEND ALL starts another full send: not while one is on its way to a connected
	    port (a second would only queue the same bytes behind it); status then says so. */
	bool takesSendAll (AppStatus& status);
	/** At each turn of the loop; asked: the window was just asked to close. Whether the
	    application ends now: not while a send is on its way, unless asked a second time. */
	bool mayQuit (bool asked, AppStatus& status);

private:
	ProcessDriver& driver;
	Steinberg::uint64 base = 0, total = 0, bytes = 0;
	/** midi_out led to no device at some look during the send: the device did not get it whole. */
	bool strayed = false;
	bool quitAsked = false;
};

} // namespace Zorvani
