// The stand-alone application and its scriptable commands.
#pragma once

#include "standalone/outputstage.h"

#include <memory>
#include <string>
#include <vector>

namespace Zorvani {

struct AppOptions
{
	bool gui = true;
	std::string preset;     // loaded at start, after the saved state
	std::string connectOut; // JACK input port for midi_out
	std::string connectIn;  // JACK output port for midi_in
	std::string statePath;  // empty: $XDG_CONFIG_HOME/zorvani/state.vstpreset
	int saveDelayMs = 1000; // quiet time after a change before the state is written
	std::string clientName = "Zorvani";
	OutputPacing pacing;    // how fast midi_out may carry the output
	std::string settingsPath; // empty: $XDG_CONFIG_HOME/zorvani/settings
	std::string backend;      // the MIDI back end: "alsa" (the default on Linux) or "jack"
};

enum class PortDirection;

/** The application: set up once, then stepped by its loop until it is to end, then shut down.
    The steps are apart so that a platform's own loop (or a test) can drive them. */
class Application
{
public:
	explicit Application (AppOptions options);
	~Application ();
	Application (const Application&) = delete;
	Application& operator= (const Application&) = delete;

	/** The plug-in, the state, the MIDI engine and the window; false (told on the terminal) when
	    the application cannot run. */
	bool setUp ();
	/** One turn of the loop: the window's events, the state, the ports, the MIDI engine (opened
	    again when its server is back); false once the window was closed or a stop was asked for. */
	bool step ();
	/** Closes everything and writes the state a last time; the exit code. */
	int shutDown ();
	/** All three in turn; the exit code. */
	int run ();

private:
	struct Parts;

	void notify (const std::string& line);
	bool makeInstance ();
	bool startWithoutPreset (const std::string& error);
	void makeCurrent (const std::string& path, const std::vector<Steinberg::uint8>& componentState);
	void rememberCurrentPreset (const std::string& metaInfo);
	void loadState ();
	void leaveDeviceAsItIs (const std::string& message);
	void keepStateAndTitle ();
	void connectWindow ();
	bool startEngine ();
	bool openEngine ();
	void wantPorts ();
	bool activateEngine ();
	bool openWindow ();
	void fitZoomToScreen ();
	void sendAllSoon ();
	void choosePort (PortDirection direction, const std::string& port);
	bool soundWouldBeLost ();
	bool askBeforeLosingTheSound ();
	void cancelQuitting ();
	void askToSave ();
	void askToOpen ();
	void savePreset (const std::string& path);
	void openPreset (const std::string& path);
	void followPorts ();
	void loseEngine ();
	void reopenEngine ();

	AppOptions options;
	std::unique_ptr<Parts> parts;
};

/** Runs the application until its window is closed or it is told to stop; the exit code. */
int runApplication (const AppOptions& options);

/** zorvani send: the full send of the preset (or the saved state) through the back end's output. */
int runSendCommand (const std::string& preset, const std::string& connectOut, const std::string& statePath,
                    const OutputPacing& pacing, const std::string& backend);
/** zorvani export: the full send as raw MIDI bytes. */
int runExportCommand (const std::string& preset, const std::string& syxPath, const std::string& statePath);
/** zorvani info: what a preset holds for the device, as the host shows the parameters. */
int runInfoCommand (const std::string& preset);
/** zorvani ports: the MIDI ports the back end's output and input can be connected to. */
int runPortsCommand (const std::string& backend);

/** path with the preset extension, unless it has it already (in any case); a trailing dot is dropped. */
std::string withPresetExtension (std::string path);
/** The name of a preset as the window's title shows it: the file name without folder and extension. */
std::string presetDisplayName (const std::string& path);

} // namespace Zorvani
