// What the application needs of its platform besides the window and the strip:
// the MIDI engine it runs on (the ALSA sequencer or JACK on Linux, WinMM on Windows), the requests
// to stop that come from outside (signals, the console), and the user's
// folders and clock. appplatform_jack.cpp and appplatform_win32.cpp.
#pragma once

#include "standalone/application.h"
#include "standalone/midibackend.h"

#include <memory>
#include <string>

namespace Zorvani {

class PluginInstance;

/** The engine's life as the application leads it: opened, activated, run, closed. */
class IAppEngine
{
public:
	virtual ~IAppEngine () = default;

	virtual IMidiBackend& getBackend () = 0;
	/** Reaches the platform's MIDI (a JACK server); false with a one-line reason. */
	virtual bool open (const AppOptions& options, std::string& error) = 0;
	/** Tells a user who has no terminal why the engine did not open, in a window, and waits. */
	virtual void explainFailure (const std::string& reason) = 0;
	/** The processor active and ready to run; false with a one-line reason. */
	virtual bool activate (std::string& error) = 0;
	/** The processor runs block by block from here on. */
	virtual bool run (std::string& error) = 0;
	virtual void close () = 0;
	/** What is told when the engine went away under the application, and when it is back. */
	virtual std::string stoppedMessage () const = 0;
	virtual std::string backMessage () const = 0;
};

/** The engine of backend (kAlsaBackend or kJackBackend on Linux; WinMM's whatever it says). */
std::unique_ptr<IAppEngine> createAppEngine (PluginInstance& instance, const std::string& backend);
#if !defined(_WIN32)
std::unique_ptr<IAppEngine> createAlsaAppEngine (PluginInstance& instance);
#endif

/** Stop requests from outside the window (Ctrl+C, a closed terminal or console) set a flag that
    the loops look at: the application then ends as on a closed window, with the final save. */
void installStopHandlers ();
bool stopWasRequested ();

/** Where the file chooser opens first: the user's own folder, with a separator at its end. */
std::string userFolder ();

} // namespace Zorvani
