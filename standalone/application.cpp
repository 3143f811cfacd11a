#include "standalone/application.h"

#include "standalone/appwindow.h"
#include "standalone/filechooser.h"
#include "standalone/jackengine.h"
#include "standalone/plugininstance.h"
#include "standalone/statefile.h"

#include "vst3/textconversion.h"
#include "ui/offscreen.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <unistd.h>

namespace Zorvani {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t stopRequested = 0;

void onStopSignal (int) { stopRequested = 1; }

void installSignalHandlers ()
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

void report (const std::string& line) { std::fprintf (stderr, "zorvani: %s\n", line.c_str ()); }

/** What must happen before the process ends without unwinding (the X server went away). */
std::function<void ()> lastWords;

int onDisplayLost (Display*)
{
	// Xlib ends the process once this returns; the state is saved first.
	if (lastWords)
		lastWords ();
	report ("the connection to the X server was lost");
	std::fflush (stderr);
	std::_Exit (1);
}

bool loadPresetFile (const std::string& path, PresetContents& contents, std::string& error)
{
	std::vector<uint8> bytes;
	if (!readWholeFile (path, bytes))
	{
		error = "cannot read " + path;
		return false;
	}
	std::string why;
	if (!readPresetBytes (bytes, contents, &why))
	{
		error = path + ": " + why;
		return false;
	}
	return true;
}

/** The state a command starts from: the preset when one is named, else the saved state. */
bool startingContents (const std::string& preset, const std::string& statePath, PresetContents& contents,
                       bool& haveContents)
{
	haveContents = false;
	std::string error;
	if (!preset.empty ())
	{
		if (!loadPresetFile (preset, contents, error))
		{
			report (error);
			return false;
		}
		haveContents = true;
		return true;
	}
	std::vector<uint8> bytes;
	const std::string path = statePath.empty () ? defaultStatePath () : statePath;
	const bool read = readWholeFile (path, bytes);
	if (!read && !statePath.empty ())
	{
		// A state named on purpose and not found is a mistake: the defaults would overwrite the device.
		report ("cannot read the state " + path + ": " + std::strerror (errno));
		return false;
	}
	if (read)
	{
		std::string why;
		if (!readPresetBytes (bytes, contents, &why))
		{
			report (path + ": " + why);
			return false;
		}
		haveContents = true;
	}
	return true;
}

/** The window's edits on their way to the processor, as a host's component handler takes them. */
class EditForwarder : public IComponentHandler
{
public:
	explicit EditForwarder (ProcessDriver& driver) : driver (driver) {}

	/** Edits that found the queue full go first, the next time round. */
	void flush ()
	{
		while (!overflow.empty () && driver.edits.push (overflow.front ()))
			overflow.pop_front ();
	}

	tresult PLUGIN_API beginEdit (ParamID) override { return kResultOk; }
	tresult PLUGIN_API performEdit (ParamID id, ParamValue value) override
	{
		flush ();
		if (!overflow.empty () || !driver.edits.push ({id, value}))
			overflow.push_back ({id, value});
		return kResultOk;
	}
	tresult PLUGIN_API endEdit (ParamID) override { return kResultOk; }
	tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }

	tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
	{
		if (FUnknownPrivate::iidEqual (iid, IComponentHandler::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
		{
			*obj = static_cast<IComponentHandler*> (this);
			return kResultOk;
		}
		*obj = nullptr;
		return kNoInterface;
	}
	uint32 PLUGIN_API addRef () override { return 1000; }
	uint32 PLUGIN_API release () override { return 1000; }

private:
	ProcessDriver& driver;
	std::deque<ParameterEdit> overflow;
};

/** Writes the state a quiet time after it last changed, and at the end. Changes that never pause
    (a sequencer's switch notes) are written a few seconds after the first of them all the same. */
class StateKeeper
{
public:
	static constexpr std::chrono::seconds kLongestUnsaved {3};

	StateKeeper (PluginInstance& instance, StateFile& file, bool writable, int delayMs)
	: instance (instance),
	  file (file),
	  writable (writable),
	  delay (std::chrono::milliseconds (delayMs)),
	  longestUnsaved (std::max<Clock::duration> (delay, kLongestUnsaved))
	{}

	/** What is on the disk now, so that an unchanged state is not written again. */
	void setWritten (std::vector<uint8> bytes) { written = seen = std::move (bytes); }

	void tick ()
	{
		const auto now = Clock::now ();
		if (now < nextLook)
			return;
		nextLook = now + std::chrono::milliseconds (50);
		std::vector<uint8> bytes = presetBytes (instance.capture ());
		if (bytes != seen)
		{
			if (seen == written)
				firstUnsavedAt = now;
			seen = std::move (bytes);
			changedAt = now;
		}
		if (seen != written && (now - changedAt >= delay || now - firstUnsavedAt >= longestUnsaved))
		{
			write (seen);
			firstUnsavedAt = now; // a write that failed is tried again this long later
		}
	}

	void flush ()
	{
		std::vector<uint8> bytes = presetBytes (instance.capture ());
		if (bytes != written)
			write (bytes);
	}

private:
	void write (const std::vector<uint8>& bytes)
	{
		if (!writable || bytes.empty ())
			return;
		std::string error;
		if (file.save (bytes, error))
			written = bytes;
		else if (error != lastError)
			report (error); // once, not at every attempt
		lastError = error;
	}

	PluginInstance& instance;
	StateFile& file;
	bool writable;
	Clock::duration delay;
	Clock::duration longestUnsaved;
	std::vector<uint8> written, seen;
	Clock::time_point changedAt {};
	Clock::time_point firstUnsavedAt {};
	Clock::time_point nextLook {};
	std::string lastError;
};

/** Messages in memory, for the full send of a state without JACK. */
class MemorySink : public IMidiSink
{
public:
	bool write (uint32, const uint8* bytes, uint32 size) override
	{
		messages.emplace_back (bytes, bytes + size);
		return true;
	}
	std::vector<std::vector<uint8>> messages;
};

/** The full send of contents (or of the defaults), as the processor makes it from the first call on. */
bool collectFullSend (const PresetContents* contents, std::vector<std::vector<uint8>>& messages)
{
	PluginInstance instance (false);
	if (!instance.isValid () || (contents && !instance.apply (*contents)))
		return false;
	ProcessDriver driver (instance.getComponent (), instance.getProcessor ());
	if (!driver.activate (48000.0))
		return false;
	MemorySink sink;
	constexpr int kMaxCalls = 1000; // a full send takes 46 calls
	for (int call = 0; call < kMaxCalls; ++call)
	{
		driver.beginBlock ();
		if (driver.runBlock (512, sink) == 0)
			break;
	}
	messages = std::move (sink.messages);
	return true;
}

void applyChangesToController (ProcessDriver& driver, ZorvaniController& controller)
{
	ParameterEdit change;
	while (driver.changesForController.pop (change))
		controller.setParamNormalized (change.id, change.value);
}

std::string withPresetExtension (std::string path)
{
	const std::string extension = ".vstpreset";
	if (path.size () < extension.size () ||
	    path.compare (path.size () - extension.size (), extension.size (), extension) != 0)
		path += extension;
	return path;
}

bool fileExists (const std::string& path) { return access (path.c_str (), F_OK) == 0; }

void reportChooserTimeOut (const FileChooser& chooser)
{
	if (chooser.hasTimedOut ())
		report ("the file chooser did not answer in time and was closed");
}

std::string presetFolder ()
{
	const char* home = std::getenv ("HOME");
	return std::string (home && *home ? home : ".") + "/";
}

} // namespace

//------------------------------------------------------------------------
int runApplication (const AppOptions& options)
{
	installSignalHandlers ();
	std::unique_ptr<AppWindow> window;
	if (options.gui)
	{
		window = std::make_unique<AppWindow> ();
		if (!window->connect ())
		{
			report ("cannot open the display (DISPLAY is not set or the X server cannot be reached); "
			        "--no-gui runs without a window");
			return 1;
		}
	}
	PluginInstance instance (options.gui);
	if (!instance.isValid ())
	{
		report ("cannot set up the plug-in");
		return 1;
	}
	ZorvaniController& controller = *instance.getController ();
	std::string error;
	PresetContents preset;
	if (!options.preset.empty () && !loadPresetFile (options.preset, preset, error))
	{
		report (error);
		return 1;
	}

	StateFile stateFile (options.statePath.empty () ? defaultStatePath () : options.statePath);
	PresetContents saved;
	std::string message;
	bool stateWritable = stateFile.lock ();
	if (!stateWritable)
		report (stateFile.getStatus ());
	std::vector<uint8> onDisk;
	switch (stateFile.load (saved, message))
	{
		case StateFile::LoadResult::kLoaded:
			if (instance.apply (saved))
				onDisk = presetBytes (saved);
			else
				report (stateFile.getPath () + " does not fit this version; starting from the defaults");
			break;
		case StateFile::LoadResult::kSetAside: report (message); break;
		case StateFile::LoadResult::kUnusable:
			report (message + "; the state will not be saved");
			stateWritable = false;
			break;
		case StateFile::LoadResult::kMissing: break;
	}
	if (!options.preset.empty () && !instance.apply (preset))
	{
		report (options.preset + ": the plug-in refuses this preset");
		return 1;
	}

	JackEngine engine (instance.getComponent (), instance.getProcessor ());
	FUnknownPtr<IMidiMapping> mapping (static_cast<IEditController*> (&controller));
	engine.getDriver ().setMidiMapping (mapping);
	engine.getDriver ().setOutputPacing (options.pacing);
	if (!engine.open (options.clientName, true, error) || !engine.activate (error) ||
	    (!options.connectOut.empty () && !engine.connectOutput (options.connectOut, error)) ||
	    (!options.connectIn.empty () && !engine.connectInput (options.connectIn, error)))
	{
		report (error);
		return 1;
	}
	EditForwarder forwarder (engine.getDriver ());
	controller.setComponentHandler (&forwarder);

	Host::RunLoop headlessLoop;
	Host::RunLoop& runLoop = window ? window->getRunLoop () : headlessLoop;
	IPlugView* view = nullptr;
	if (window)
	{
		view = controller.createView (ViewType::kEditor);
		if (!view || !window->open (view, "Zorvani"))
		{
			report ("cannot open the editor window");
			if (view)
				view->release ();
			controller.setComponentHandler (nullptr);
			return 1;
		}
	}
	engine.run ();

	StateKeeper keeper (instance, stateFile, stateWritable, options.saveDelayMs);
	keeper.setWritten (onDisk);
	if (window)
	{
		lastWords = [&] {
			applyChangesToController (engine.getDriver (), controller);
			keeper.flush ();
		};
		XSetIOErrorHandler (&onDisplayLost);
	}

	FileChooser chooser (runLoop);
	std::string lastPreset = options.preset;
	const auto savePreset = [&] (const std::string& path) {
		std::string saveError;
		if (writeFileAtomically (path, presetBytes (instance.capture ()), saveError))
			lastPreset = path;
		else
			report (saveError);
	};
	if (window)
	{
		window->onSaveShortcut = [&] {
			const std::string suggested = lastPreset.empty () ? presetFolder () + "Zorvani.vstpreset" : lastPreset;
			chooser.choose (FileChooser::Mode::kSave, suggested, [&] (const std::string& chosen) {
				if (chosen.empty ())
				{
					reportChooserTimeOut (chooser);
					return;
				}
				const std::string path = withPresetExtension (chosen);
				// zenity asked about the name as typed; the extension may name another, existing file.
				if ((path != chosen || !chooser.hasAskedBeforeReplacing ()) && fileExists (path))
					chooser.choose (FileChooser::Mode::kReplace, path, [&] (const std::string& confirmed) {
						if (!confirmed.empty ())
							savePreset (confirmed);
						else
							reportChooserTimeOut (chooser);
					});
				else
					savePreset (path);
			});
		};
		window->onOpenShortcut = [&] {
			chooser.choose (FileChooser::Mode::kOpen, lastPreset.empty () ? presetFolder () : lastPreset,
			                [&] (const std::string& chosen) {
				                if (chosen.empty ())
				                {
					                reportChooserTimeOut (chooser);
					                return;
				                }
				                PresetContents contents;
				                std::string openError;
				                if (!loadPresetFile (chosen, contents, openError))
					                report (openError);
				                else if (!instance.apply (contents))
					                report (chosen + ": the plug-in refuses this preset");
				                else
					                lastPreset = chosen;
			                });
		};
	}

	while (!stopRequested && !(window && window->closeRequested ()) && !engine.serverStopped ())
	{
		if (window)
			window->processEvents ();
		runLoop.runOnce (10);
		chooser.poll ();
		engine.poll ();
		applyChangesToController (engine.getDriver (), controller);
		forwarder.flush ();
		keeper.tick ();
	}
	const bool serverStopped = engine.serverStopped ();
	if (window)
		window->close ();
	if (view)
		view->release ();
#if defined(__SANITIZE_ADDRESS__)
	// A leak-checked build ends with the font caches that cairo and fontconfig keep for good freed,
	// so that the checker reports only what this program leaks.
	if (window)
		UI::releaseFontCaches ();
#endif
	controller.setComponentHandler (nullptr);
	engine.close ();
	lastWords = nullptr;
	applyChangesToController (engine.getDriver (), controller);
	keeper.flush ();
	if (serverStopped)
	{
		report ("the JACK server stopped");
		return 1;
	}
	if (const uint64 dropped = engine.getDriver ().messagesDropped.load ())
		report (std::to_string (dropped) + " MIDI messages did not fit into the port buffer and were lost");
	return 0;
}

//------------------------------------------------------------------------
int runSendCommand (const std::string& presetPath, const std::string& connectOut, const std::string& statePath,
                    const OutputPacing& pacing)
{
	installSignalHandlers ();
	PresetContents contents;
	bool haveContents = false;
	if (!startingContents (presetPath, statePath, contents, haveContents))
		return 1;
	std::vector<std::vector<uint8>> fullSend;
	if (!collectFullSend (haveContents ? &contents : nullptr, fullSend))
	{
		report ("cannot set up the plug-in");
		return 1;
	}
	PluginInstance instance (false);
	if (!instance.isValid () || (haveContents && !instance.apply (contents)))
	{
		report ("cannot set up the plug-in");
		return 1;
	}
	JackEngine engine (instance.getComponent (), instance.getProcessor ());
	engine.getDriver ().setOutputPacing (pacing);
	std::string error;
	if (!engine.open ("Zorvani", false, error) || !engine.activate (error) || !engine.connectOutput (connectOut, error))
	{
		report (error);
		return 1;
	}
	engine.run ();
	const uint64 total = fullSend.size ();
	uint64 totalBytes = 0;
	for (const auto& message : fullSend)
		totalBytes += message.size ();
	const ProcessDriver& driver = engine.getDriver ();
	const OutputStatus& status = driver.getOutputStatus ();
	const bool onTerminal = isatty (STDOUT_FILENO);
	uint64 shown = ~uint64 (0);
	uint64 doneAtCycle = 0;
	bool sent = false;
	while (!stopRequested && !engine.serverStopped ())
	{
		// Done once every message has left the port: a paced send is still in the queue when the
		// processor has long finished.
		const uint64 count = driver.messagesWritten.load () + driver.messagesDropped.load ();
		const uint64 bytes = std::min (status.bytesSent.load (), totalBytes);
		if (onTerminal && bytes != shown)
		{
			std::printf ("\rsent %llu of %llu bytes (%d %%)", static_cast<unsigned long long> (bytes),
			             static_cast<unsigned long long> (totalBytes),
			             totalBytes ? static_cast<int> (bytes * 100 / totalBytes) : 100);
			std::fflush (stdout);
			shown = bytes;
		}
		if (count >= total && doneAtCycle == 0)
			doneAtCycle = engine.getCycles () + 2; // the reading clients have run their cycles too
		if (doneAtCycle && engine.getCycles () >= doneAtCycle)
		{
			sent = true;
			break;
		}
		usleep (5000);
	}
	if (onTerminal)
		std::printf ("\n");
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

int runExportCommand (const std::string& presetPath, const std::string& syxPath, const std::string& statePath)
{
	PresetContents contents;
	bool haveContents = false;
	if (!startingContents (presetPath, statePath, contents, haveContents))
		return 1;
	std::vector<std::vector<uint8>> fullSend;
	if (!collectFullSend (haveContents ? &contents : nullptr, fullSend))
	{
		report ("cannot set up the plug-in");
		return 1;
	}
	std::vector<uint8> bytes;
	for (const auto& message : fullSend)
		bytes.insert (bytes.end (), message.begin (), message.end ());
	std::string error;
	if (!writeFileAtomically (syxPath, bytes, error))
	{
		report (error);
		return 1;
	}
	return 0;
}

int runInfoCommand (const std::string& presetPath)
{
	PresetContents contents;
	std::string error;
	if (!loadPresetFile (presetPath, contents, error))
	{
		report (error);
		return 1;
	}
	PluginInstance instance (false);
	if (!instance.isValid () || !instance.apply (contents))
	{
		report (presetPath + ": the plug-in refuses this preset");
		return 1;
	}
	ZorvaniController& controller = *instance.getController ();
	std::printf ("preset: %s\n", presetPath.c_str ());
	std::printf ("editor: zoom %d %%, %s page\n", static_cast<int> (controller.editorZoom * 100.0 + 0.5),
	             controller.editorPage == 1 ? "gates" : "synth");
	const int32 count = controller.getParameterCount ();
	std::printf ("parameters: %d\n", count);
	for (int32 i = 0; i < count; ++i)
	{
		ParameterInfo info {};
		if (controller.getParameterInfo (i, info) != kResultOk)
			continue;
		String128 text {};
		controller.getParamStringByValue (info.id, controller.getParamNormalized (info.id), text);
		std::string value = utf16ToUtf8 (text);
		std::string units = utf16ToUtf8 (info.units);
		std::printf ("%s: %s%s%s\n", utf16ToUtf8 (info.title).c_str (), value.c_str (), units.empty () ? "" : " ",
		             units.c_str ());
	}
	return 0;
}

} // namespace Zorvani
