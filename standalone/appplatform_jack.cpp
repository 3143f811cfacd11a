// The application's platform on Linux: an ALSA sequencer client or a JACK client, POSIX signals, $HOME.
#include "standalone/appplatform.h"
#include "standalone/jackengine.h"
#include "standalone/messagewindow.h"
#include "standalone/plugininstance.h"
#include "standalone/settings.h"

#include <csignal>
#include <cstdlib>

namespace Zorvani {

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void onStopSignal (int) { stopRequested = 1; }

class JackAppEngine : public IAppEngine
{
public:
	explicit JackAppEngine (PluginInstance& instance) : engine (instance.getComponent (), instance.getProcessor ()) {}

	IMidiBackend& getBackend () override { return engine; }
	bool open (const AppOptions& options, std::string& error) override
	{
		return engine.open (options.clientName, true, error);
	}
	/** The window that replaces the terminal's line for a user who started the application from the desktop. */
	void explainFailure (const std::string& reason) override
	{
		showMessageWindow ("Zorvani: no JACK server",
		                   {"Zorvani cannot start: " + reason + ".",
		                    "With --backend jack it reaches the device through a JACK server, which must run first:",
		                    "  - QjackCtl or Cadence: press Start, or in a terminal: jackd -d alsa -X seq",
		                    "  - a PipeWire desktop: install pipewire-jack, then start: pw-jack zorvani",
		                    "Then start Zorvani again; or, without JACK, reach the MIDI interface directly",
		                    "through the ALSA sequencer: zorvani --backend alsa"},
		                   [] { return stopRequested != 0; });
	}
	bool activate (std::string& error) override { return engine.activate (error); }
	bool run (std::string&) override
	{
		engine.run ();
		return true;
	}
	void close () override { engine.close (); }
	std::string stoppedMessage () const override { return "the JACK server stopped"; }
	std::string backMessage () const override { return "the JACK server is back"; }

private:
	JackEngine engine;
};

} // namespace

std::unique_ptr<IAppEngine> createAppEngine (PluginInstance& instance, const std::string& backend)
{
	if (backend == kJackBackend)
		return std::make_unique<JackAppEngine> (instance);
	return createAlsaAppEngine (instance);
}

void installStopHandlers ()
{
	struct sigaction action
	{};
	action.sa_handler = &onStopSignal;
	sigemptyset (&action.sa_mask);
	action.sa_flags = 0; // no SA_RESTART: a waiting poll returns at once
	sigaction (SIGINT, &action, nullptr);
	sigaction (SIGTERM, &action, nullptr);
	sigaction (SIGHUP, &action, nullptr); // the terminal closed: end as on a request, with the final save
	std::signal (SIGPIPE, SIG_IGN);
}

bool stopWasRequested () { return stopRequested != 0; }

std::string userFolder ()
{
	const char* home = std::getenv ("HOME");
	return std::string (home && *home ? home : ".") + "/";
}

} // namespace Zorvani
