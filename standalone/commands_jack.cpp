// The commands that reach the device, on Linux: through JACK's ports.
#include "standalone/application.h"
#include "standalone/appplatform.h"
#include "standalone/commands.h"
#include "standalone/jackengine.h"
#include "standalone/jackports.h"

#include <jack/jack.h>

#include <cstdio>
#include <unistd.h>

namespace Zorvani {

using namespace Steinberg;

int runJackSendCommand (const std::string& presetPath, const std::string& connectOut, const std::string& statePath,
                        const OutputPacing& pacing)
{
	// Lets an interrupt end the wait loop below through stopWasRequested.
	installStopHandlers ();
	// One instance: its full send is counted first, off line, and made again by the engine's activation.
	PluginInstance instance (false);
	std::vector<std::vector<uint8>> fullSend;
	if (!prepareSend (presetPath, statePath, instance, fullSend))
		return 1;
	// The engine drives the same instance whose full send was counted, so the message count
	// progress waits for matches what its activation sends.
	JackEngine engine (instance.getComponent (), instance.getProcessor ());
	engine.getDriver ().setOutputPacing (pacing);
	std::string error;
	if (!engine.open ("Zorvani", false, error) || !engine.activate (error))
	{
		report (error);
		return 1;
	}
	if (!engine.connectOutput (connectOut, error))
	{
		report (withPortsThereAre (engine, error, connectOut, PortDirection::kDeviceInputs));
		return 1;
	}
	engine.run ();
	SendProgress progress (engine.getDriver (), fullSend);
	uint64 doneAtCycle = 0;
	bool sent = false;
	// The loop also ends when the JACK server goes away, leaving sent false.
	while (!stopWasRequested () && !engine.serverStopped ())
	{
		// Once every message has left the driver, the loop waits two more process cycles: with
		// getCycles at 100, it ends at 102. doneAtCycle stays 0 until then.
		if (progress.update () && doneAtCycle == 0)
			doneAtCycle = engine.getCycles () + 2; // the reading clients have run their cycles too
		if (doneAtCycle && engine.getCycles () >= doneAtCycle)
		{
			sent = true;
			break;
		}
		usleep (5000);
	}
	progress.finish ();
	// Read before close, so the report below can tell a vanished server from a requested stop.
	const bool stopped = engine.serverStopped ();
	engine.close ();
	if (!sent)
	{
		report (stopped ? "the JACK server stopped before the send was complete"
		                : "stopped before the send was complete");
		return 1;
	}
	if (const uint64 dropped = engine.getDriver ().messagesDropped.load ())
	{
		report (std::to_string (dropped) + " MIDI messages did not fit into the port buffer and were lost");
		return 1;
	}
	return 0;
}

int runJackPortsCommand ()
{
	// Silences the JACK library's own messages; a failure is told once through
	// describeJackOpenFailure.
	jack_set_error_function ([] (const char*) {});
	jack_set_info_function ([] (const char*) {});
	jack_status_t status {};
	// JackNoStartServer makes listing fail when no server runs, rather than starting one.
	jack_client_t* client = jack_client_open ("Zorvani ports", JackNoStartServer, &status);
	if (!client)
	{
		report (describeJackOpenFailure (status));
		return 1;
	}
	std::printf ("MIDI Out: ports midi_out can feed (--connect-out PORT):\n%s",
	             formatPortList (listMidiPorts (client, PortDirection::kDeviceInputs)).c_str ());
	std::printf ("MIDI In: ports that can feed midi_in (--connect-in PORT):\n%s",
	             formatPortList (listMidiPorts (client, PortDirection::kControllerOutputs)).c_str ());
	jack_client_close (client);
	return 0;
}

} // namespace Zorvani
