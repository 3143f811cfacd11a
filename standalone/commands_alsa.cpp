// The commands that reach the device, on Linux: through the ALSA sequencer's
// ports (the default), or JACK's when asked for.
#include "standalone/alsaengine.h"
#include "standalone/application.h"
#include "standalone/appplatform.h"
#include "standalone/commands.h"
#include "standalone/settings.h"

#include <cstdio>
#include <unistd.h>

namespace Zorvani {

using namespace Steinberg;

namespace {

/** The ports of direction, each with its address as aconnect takes it. */
std::string portLines (const AlsaEngine& engine, PortDirection direction)
{
	const std::vector<SeqPortRecord> records = engine.queryPorts ();
	std::string text;
	for (const MidiPortInfo& port : listSeqPorts (records, direction, engine.clientNumber ()))
	{
		const SeqPortRecord* record = findSeqPort (records, direction, port.name, engine.clientNumber ());
		text += "  " + port.name;
		if (record)
			text += "  (" + std::to_string (record->client) + ":" + std::to_string (record->port) + ")";
		text += "\n";
	}
	return text.empty () ? "  (none)\n" : text;
}

} // namespace

int runAlsaSendCommand (const std::string& presetPath, const std::string& connectOut, const std::string& statePath,
                        const OutputPacing& pacing)
{
	installStopHandlers (); // the send ends on its own then, with what the sequencer has taken
	// One instance: its full send is counted first, off line, and made again by the engine's start.
	PluginInstance instance (false);
	std::vector<std::vector<uint8>> fullSend;
	if (!prepareSend (presetPath, statePath, instance, fullSend))
		return 1;
	AlsaEngine engine (instance.getComponent (), instance.getProcessor ());
	engine.getDriver ().setOutputPacing (pacing);
	std::string error;
	if (!engine.open ("Zorvani", false, error))
	{
		report (error);
		return 1;
	}
	if (!engine.connect (PortDirection::kDeviceInputs, connectOut, error))
	{
		report (withPortsThereAre (engine, error, connectOut, PortDirection::kDeviceInputs));
		return 1;
	}
	if (!engine.start (error))
	{
		report (error);
		return 1;
	}
	SendProgress progress (engine.getDriver (), fullSend);
	const bool sent = waitUntilSent (progress);
	engine.close ();
	return sendOutcome (sent, engine.getDriver ());
}

int runAlsaPortsCommand ()
{
	AlsaEngine engine (nullptr, nullptr);
	std::string error;
	if (!engine.open ("Zorvani ports", false, error))
	{
		report (error);
		return 1;
	}
	std::printf ("MIDI Out: ALSA sequencer ports the device can be reached through (--connect-out PORT):\n%s",
	             portLines (engine, PortDirection::kDeviceInputs).c_str ());
	std::printf ("MIDI In: ALSA sequencer ports that can feed Zorvani (--connect-in PORT):\n%s",
	             portLines (engine, PortDirection::kControllerOutputs).c_str ());
	return 0;
}

int runSendCommand (const std::string& presetPath, const std::string& connectOut, const std::string& statePath,
                    const OutputPacing& pacing, const std::string& backend)
{
	if (backend == kJackBackend)
		return runJackSendCommand (presetPath, connectOut, statePath, pacing);
	return runAlsaSendCommand (presetPath, connectOut, statePath, pacing);
}

int runPortsCommand (const std::string& backend)
{
	return backend == kJackBackend ? runJackPortsCommand () : runAlsaPortsCommand ();
}

} // namespace Zorvani
