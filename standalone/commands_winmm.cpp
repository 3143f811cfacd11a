// The commands that reach the device, on Windows: through WinMM's ports.
#include "standalone/application.h"
#include "standalone/appplatform.h"
#include "standalone/commands.h"
#include "standalone/winmmengine.h"

#include <cstdio>

namespace Zorvani {

using namespace Steinberg;

namespace {

std::string joinedNames (const std::vector<std::string>& names)
{
	std::string joined;
	for (const std::string& name : names)
		joined += (joined.empty () ? "" : ", ") + ("'" + name + "'");
	return joined.empty () ? "none" : joined;
}

std::string portList (const std::vector<std::string>& names)
{
	std::string list;
	for (const std::string& name : names)
		list += "  " + name + "\n";
	return list.empty () ? "  (none)\n" : list;
}

} // namespace

int runSendCommand (const std::string& presetPath, const std::string& port, const std::string& statePath,
                    const OutputPacing& pacing, const std::string&)
{
	installStopHandlers (); // the send ends on its own then, so that the port is closed properly
	// One instance: its full send is counted first, off line, and made again by the engine's activation.
	PluginInstance instance (false);
	std::vector<std::vector<uint8>> fullSend;
	if (!prepareSend (presetPath, statePath, instance, fullSend))
		return 1;
	WinMmEngine engine (instance.getComponent (), instance.getProcessor ());
	engine.setOutputPacing (pacing);
	std::string error;
	if (!engine.openOutput (port, error))
	{
		if (error.rfind ("no MIDI output", 0) == 0)
			error +=
			    "; the MIDI outputs there are: " + joinedNames (listWinMmOutputs ()) + " (zorvani ports lists them)";
		report (error);
		return 1;
	}
	if (!engine.start (error))
	{
		report (error);
		return 1;
	}
	SendProgress progress (engine.getDriver (), fullSend);
	const bool sent = waitUntilSent (progress);
	engine.stop ();
	// Waits until the driver has carried the last SysEx message: only then has the device heard it all.
	engine.closeOutput ();
	return sendOutcome (sent, engine.getDriver ());
}

int runPortsCommand (const std::string&)
{
	std::printf ("MIDI Out: ports the device can be reached through (send --port NAME):\n%s",
	             portList (listWinMmOutputs ()).c_str ());
	std::printf ("MIDI In: ports switch notes can come from:\n%s", portList (listWinMmInputs ()).c_str ());
	return 0;
}

} // namespace Zorvani
