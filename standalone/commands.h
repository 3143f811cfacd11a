// What the application and its commands share on every platform: presets read
// for a command, and the full send of a state worked out off line.
#pragma once

#include "standalone/midibackend.h"
#include "standalone/plugininstance.h"
#include "standalone/processdriver.h"

#include "presets/presetfile.h"

#include <string>
#include <vector>

namespace Zorvani {

/** One line on standard error, as the application says everything. */
void report (const std::string& line);

/** A refusal of a port by name, completed with the ports there are in direction when no port has
    that name, so that a typo can be mended. */
std::string withPortsThereAre (const IMidiBackend& midi, const std::string& error, const std::string& name,
                               PortDirection direction);

/** A preset file read whole; false with a one-line reason (a folder, raw MIDI named as a preset). */
bool loadPresetFile (const std::string& path, PresetContents& contents, std::string& error);

/** The state a command starts from: the preset when one is named, else the saved state (none yet:
    haveContents is false and the defaults are meant). False, told, when neither can be read. */
bool startingContents (const std::string& preset, const std::string& statePath, PresetContents& contents,
                       bool& haveContents);

/** The full send of the instance's state, as its processor makes it from the first call after an
    activation on; the processor is inactive again afterwards, and its next activation sends anew. */
bool collectFullSend (PluginInstance& instance, std::vector<std::vector<Steinberg::uint8>>& messages);
/** The full send of contents (or of the defaults), on an instance of its own. */
bool collectFullSend (const PresetContents* contents, std::vector<std::vector<Steinberg::uint8>>& messages);

/** What send starts from, on its one instance: the preset or the saved state applied, and the full
    send counted off line (the engine's activation makes it again). False, told, when any of it fails. */
bool prepareSend (const std::string& preset, const std::string& statePath, PluginInstance& instance,
                  std::vector<std::vector<Steinberg::uint8>>& fullSend);

#if !defined(_WIN32)
/** send and ports through a JACK server's ports, and through the ALSA sequencer's. */
int runJackSendCommand (const std::string& preset, const std::string& connectOut, const std::string& statePath,
                        const OutputPacing& pacing);
int runJackPortsCommand ();
int runAlsaSendCommand (const std::string& preset, const std::string& connectOut, const std::string& statePath,
                        const OutputPacing& pacing);
int runAlsaPortsCommand ();
#endif

/** A full send under way through driver, and its progress on a terminal: one line rewritten in
    place, "sent <bytes> of <total> bytes (<percent> %)". */
class SendProgress
{
public:
	SendProgress (const ProcessDriver& driver, const std::vector<std::vector<Steinberg::uint8>>& fullSend);

	/** Shows the bytes that have left the port; true once every message of the send has left it
	    (or was dropped): a paced send is still queued long after the processor finished it. */
	bool update ();
	/** Ends the progress line; where no terminal shows it, prints what was sent as one line. */
	void finish ();

private:
	void printSent (Steinberg::uint64 bytes) const;

	const ProcessDriver& driver;
	Steinberg::uint64 messages = 0;
	Steinberg::uint64 totalBytes = 0;
	Steinberg::uint64 shown = ~Steinberg::uint64 (0);
	bool onTerminal = false;
};

/** Follows progress until the send has left the port or a stop was asked for; whether it left. */
bool waitUntilSent (SendProgress& progress);
/** The exit code of a send that ended so (told on the standard error when it failed). */
int sendOutcome (bool sent, const ProcessDriver& driver);

} // namespace Zorvani
