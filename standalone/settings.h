// The application's own choices that are no part of a preset: which JACK
// ports midi_out and midi_in were connected to, by port name, so that the next
// start (or a device plugged in later) finds them again. A small text file of
// "key=value" lines beside the state, written atomically like the state.
#pragma once

#include <string>

namespace Zorvani {

/** The MIDI back ends on Linux, by the names --backend takes. */
constexpr const char* kAlsaBackend = "alsa";
constexpr const char* kJackBackend = "jack";

struct AppSettings
{
	std::string midiOut; ///< the port midi_out connects to; empty: none
	std::string midiIn;  ///< the port that connects to midi_in; empty: none
	// Default-initialised, so that the settings of the two ports alone may be written {out, in}.
	std::string backend {}; ///< the back end chosen with --backend; empty: the platform's default
	/** The ALSA sequencer's ports ("Client:Port"), apart from JACK's: a user who switches back
	    ends finds each one's ports again. */
	std::string alsaMidiOut {};
	std::string alsaMidiIn {};

	/** The port remembered for direction (true: the output) under backend. */
	std::string& port (const std::string& backendName, bool output);
};

/** Beside the state: $XDG_CONFIG_HOME/zorvani/settings (~/.config when the variable is unset or not
    absolute), %APPDATA%\Zorvani\settings on Windows. */
std::string defaultSettingsPath ();

/** Reads the settings; a missing or unreadable file gives the defaults, unknown keys are skipped. */
AppSettings readSettings (const std::string& path);
/** Writes the settings atomically; false with the reason in error. */
bool writeSettings (const std::string& path, const AppSettings& settings, std::string& error);

} // namespace Zorvani
