// The application's MIDI on the ALSA sequencer: the client opens at start, the
// ports are wired by name, the engine thread starts with run.
#include "standalone/alsaengine.h"
#include "standalone/appplatform.h"
#include "standalone/messagewindow.h"
#include "standalone/plugininstance.h"

namespace Zorvani {

namespace {

class AlsaAppEngine : public IAppEngine
{
public:
	explicit AlsaAppEngine (PluginInstance& instance) : engine (instance.getComponent (), instance.getProcessor ()) {}

	IMidiBackend& getBackend () override { return engine; }
	bool open (const AppOptions& options, std::string& error) override
	{
		return engine.open (options.clientName, true, error);
	}
	/** The window that replaces the terminal's line for a user who started the application from the desktop. */
	void explainFailure (const std::string& reason) override
	{
		showMessageWindow ("Zorvani: no ALSA sequencer",
		                   {"Zorvani cannot start: " + reason + ".",
		                    "It reaches MIDI interfaces through the ALSA sequencer, which Linux offers",
		                    "on every desktop once its module is loaded:",
		                    "  - in a terminal: sudo modprobe snd-seq, then start Zorvani again",
		                    "  - or run it on a JACK server instead: zorvani --backend jack",
		                    "Its port menus then list every MIDI interface by name."},
		                   [] { return stopWasRequested (); });
	}
	bool activate (std::string&) override { return true; }
	bool run (std::string& error) override { return engine.start (error); }
	void close () override { engine.close (); }
	std::string stoppedMessage () const override { return "the ALSA sequencer stopped"; }
	std::string backMessage () const override { return "the ALSA sequencer is back"; }

private:
	AlsaEngine engine;
};

} // namespace

std::unique_ptr<IAppEngine> createAlsaAppEngine (PluginInstance& instance)
{
	return std::make_unique<AlsaAppEngine> (instance);
}

} // namespace Zorvani
