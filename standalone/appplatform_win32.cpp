// The application's platform on Windows: WinMM's ports, the console's stop
// requests, the user's Documents folder.
#include "standalone/appplatform.h"
#include "standalone/plugininstance.h"
#include "standalone/winmmengine.h"

#include "foundation/utf.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <atomic>

namespace Zorvani {

namespace {

std::atomic<bool> stopRequested {false};

BOOL WINAPI onConsoleStop (DWORD)
{
	stopRequested.store (true);
	return TRUE; // the loop ends on its own, with the final save
}

/** WinMM has no server to reach: the ports open when they are wired, the engine thread starts with run. */
class WinMmAppEngine : public IAppEngine
{
public:
	explicit WinMmAppEngine (PluginInstance& instance) : engine (instance.getComponent (), instance.getProcessor ()) {}

	IMidiBackend& getBackend () override { return engine; }
	bool open (const AppOptions&, std::string&) override { return true; }
	void explainFailure (const std::string&) override {}
	bool activate (std::string&) override { return true; }
	bool run (std::string& error) override { return engine.start (error); }
	void close () override
	{
		engine.stop ();
		engine.closeInput ();
		engine.closeOutput ();
	}
	std::string stoppedMessage () const override { return "the MIDI engine stopped"; }
	std::string backMessage () const override { return "the MIDI engine is back"; }

private:
	WinMmEngine engine;
};

} // namespace

std::unique_ptr<IAppEngine> createAppEngine (PluginInstance& instance, const std::string&)
{
	return std::make_unique<WinMmAppEngine> (instance);
}

void installStopHandlers () { SetConsoleCtrlHandler (&onConsoleStop, TRUE); }

bool stopWasRequested () { return stopRequested.load (); }

std::string userFolder ()
{
	PWSTR path = nullptr;
	std::string folder;
	if (SUCCEEDED (SHGetKnownFolderPath (FOLDERID_Documents, 0, nullptr, &path)) && path)
		folder = fromWide (path);
	CoTaskMemFree (path);
	return (folder.empty () ? std::string (".") : folder) + "\\";
}

} // namespace Zorvani
