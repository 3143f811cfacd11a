#include "standalone/application.h"

#include "standalone/appplatform.h"
#include "standalone/appstatus.h"
#include "standalone/appwindow.h"
#include "standalone/commands.h"
#include "standalone/editforwarder.h"
#include "standalone/filechooser.h"
#include "standalone/fullsendwatch.h"
#include "standalone/platformfiles.h"
#include "standalone/plugininstance.h"
#include "standalone/portstrip.h"
#include "standalone/portwiring.h"
#include "standalone/settings.h"
#include "standalone/statefile.h"
#include "standalone/statekeeper.h"
#include "standalone/titlekeeper.h"

#include "device/paramids.h"
#include "editor/editor.h"
#include "presets/presetlibrary.h"

#include "foundation/utf.h"
#include "ui/offscreen.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "public.sdk/source/common/memorystream.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <utility>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace Zorvani {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

using Clock = std::chrono::steady_clock;

/** Whether the window (editor on its taller page, and the strip) fits the screen at zoom. */
bool zoomFits (int screenWidth, int screenHeight, double zoom)
{
	// Room for the window manager's title bar and a desktop panel.
	constexpr int kDecorations = 48;
	return std::ceil (kEditorWidth * zoom) <= screenWidth &&
	       std::ceil (kGatesPageHeight * zoom) + PortStrip::kHeight + kDecorations <= screenHeight;
}

/** wanted when it fits, else the largest of the editor's zooms that does (the smallest when none does). */
double largestZoomThatFits (int screenWidth, int screenHeight, double wanted)
{
	if (zoomFits (screenWidth, screenHeight, wanted))
		return wanted;
	double fit = kZoomFactors[0];
	for (double zoom : kZoomFactors)
		if (zoom < wanted && zoomFits (screenWidth, screenHeight, zoom))
			fit = zoom;
	return fit;
}

/** Where saving and opening start: the user's preset folder, which the editor's preset menu and
    hosts list, made when missing so that the chooser can open in it; the user's own folder when
    there is none. With a separator at its end. */
std::string chooserFolder ()
{
	const std::string presets = makeUserPresetFolder ();
	return presets.empty () ? userFolder () : presets + PlatformFiles::kSeparator;
}

void reportChooserTimeOut (const FileChooser& chooser)
{
	if (chooser.hasTimedOut ())
		report ("the file chooser did not answer in time and was closed");
}

} // namespace

//------------------------------------------------------------------------
/** Everything the running application holds, in the order it is set up (and the reverse of the
    order it goes away in). */
struct Application::Parts
{
	std::unique_ptr<AppWindow> window;
	std::unique_ptr<PluginInstance> instance;
	ZorvaniController* controller = nullptr;
	AppStatus status;
	std::unique_ptr<StateFile> stateFile;
	bool stateWritable = true;
	/** The saved state was lost and no preset replaces it: the device keeps what it holds until the
	    user sends or edits, rather than getting the defaults unasked. */
	bool leaveDevice = false;
	std::vector<uint8> onDisk;
	std::unique_ptr<IAppEngine> engine; ///< set up and closed here; the loop uses midi alone
	IMidiBackend* midi = nullptr;
	std::unique_ptr<PortWiring> wiring;
	std::unique_ptr<EditForwarder> forwarder;
	Host::RunLoop headlessLoop;
	Host::RunLoop* runLoop = &headlessLoop;
	IPlugView* view = nullptr;
	std::unique_ptr<PortStrip> strip;
	std::unique_ptr<FullSendWatch> sendWatch;
	std::unique_ptr<StateKeeper> keeper;
	std::unique_ptr<TitleKeeper> title;
	std::unique_ptr<FileChooser> chooser;

	/** The sound at the start, against which quitting tells whether the user's work would be lost. */
	std::vector<uint8> soundAtStart;
	/** Quitting asked whether to save the sound first: a second request quits at once. */
	bool askedBeforeQuitting = false;
	/** The sound is saved as a preset (or the user chose not to): the application may end. */
	bool quitAfterSave = false;
	bool quitAnswered = false;

	/** A full send asked for by the application waits until a new connection is in the server's graph. */
	uint64 sendAtCycle = 0;
	bool ownFullSend = false; ///< the full send being asked for is the application's own
	bool portsChanged = true;
	/** The engine went away (its server stopped) and was closed: it is opened again once it can be. */
	bool engineLost = false;
	Clock::time_point nextEngineTry = Clock::now ();
	uint64 registrationsSeen = ~uint64 (0);
	uint64 connectionsSeen = ~uint64 (0);
	Clock::time_point nextLook = Clock::now ();
};

Application::Application (AppOptions options) : options (std::move (options)), parts (std::make_unique<Parts> ()) {}

Application::~Application ()
{
	// A set-up that failed half way leaves what it made; it goes as after a run.
	if (parts->view)
		parts->view->release ();
	if (parts->controller)
		parts->controller->setComponentHandler (nullptr);
	if (parts->window)
		parts->window->setLastWords (nullptr);
}

int Application::run ()
{
	if (!setUp ())
		return 1;
	while (step ())
		continue;
	return shutDown ();
}

void Application::notify (const std::string& line)
{
	report (line);
	parts->status.message = line;
}

bool Application::setUp ()
{
	installStopHandlers ();
	Parts& p = *parts;
	if (options.gui)
	{
		p.window = createAppWindow ();
		if (!p.window->connect ())
		{
			report ("cannot open the display (DISPLAY is not set or the X server cannot be reached); "
			        "--no-gui runs without a window");
			return false;
		}
	}
	if (!makeInstance () || !startEngine ())
		return false;
	p.controller = p.instance->getController ();
	p.forwarder = std::make_unique<EditForwarder> (p.midi->getDriver ());
	p.controller->setComponentHandler (p.forwarder.get ());
	if (p.window && !openWindow ())
		return false;

	p.sendWatch = std::make_unique<FullSendWatch> (p.midi->getDriver ());
	if (!p.leaveDevice)
		p.sendWatch->begin (p.instance->capture ()); // the first full send, from activation
	p.forwarder->onSendAll = [this] {
		Parts& p = *parts;
		// The application's own request follows a port that came back: the send under way
		// reached no device, so another is what it needs.
		if (!p.ownFullSend && !p.sendWatch->takesSendAll (p.status))
			return false;
		p.sendWatch->begin (p.instance->capture ());
		return true;
	};
	std::string error;
	if (!p.engine->run (error))
	{
		report (error);
		return false;
	}

	keepStateAndTitle ();
	connectWindow ();
	return true;
}

/** The plug-in, with the saved state and then the preset of the command line. */
bool Application::makeInstance ()
{
	Parts& p = *parts;
	p.instance = std::make_unique<PluginInstance> (options.gui);
	if (!p.instance->isValid ())
	{
		report ("cannot set up the plug-in");
		return false;
	}
	std::string error;
	PresetContents preset;
	if (!options.preset.empty () && !loadPresetFile (options.preset, preset, error))
		return startWithoutPreset (error);
	loadState ();
	if (!options.preset.empty () && !p.instance->apply (preset))
		return startWithoutPreset (options.preset + ": the plug-in refuses this preset");
	if (!options.preset.empty ())
		makeCurrent (options.preset, preset.componentState);
	return true;
}

/** The preset at path, holding componentState, becomes the current one for the title and the bar. */
void Application::makeCurrent (const std::string& path, const std::vector<uint8>& componentState)
{
	CurrentPreset preset;
	// Whole, so that a preset named relative to where the application was started is found again.
	std::error_code error;
	const std::filesystem::path whole = std::filesystem::absolute (std::filesystem::u8path (path), error);
	preset.path = error ? path : whole.u8string ();
	preset.name = presetDisplayName (path);
	MemoryStream stream (const_cast<uint8*> (componentState.data ()), static_cast<TSize> (componentState.size ()));
	if (preset.values.readFrom (&stream))
		parts->instance->getController ()->setCurrentPreset (std::move (preset));
}

/** The preset the saved state came from, named in its meta information, is current again, as long
    as its file is there to compare with. */
void Application::rememberCurrentPreset (const std::string& metaInfo)
{
	const std::string path = currentPresetPathOf (metaInfo);
	PresetContents contents;
	std::string why;
	if (!path.empty () && readPresetFile (path, contents, why))
		makeCurrent (path, contents.componentState);
}

/** A preset of the command line that does not open ends a run without a window; a window (a preset
    opened from the desktop, where no one reads the terminal) opens at the saved state and says why. */
bool Application::startWithoutPreset (const std::string& error)
{
	report (error);
	if (!options.gui)
		return false;
	options.preset.clear ();
	if (!parts->stateFile) // a preset the plug-in refused comes after the state
		loadState ();
	parts->status.message = error;
	return true;
}

/** The state saved a while after each change, and the title that tells whether it was edited. */
void Application::keepStateAndTitle ()
{
	Parts& p = *parts;
	p.keeper = std::make_unique<StateKeeper> (*p.instance, *p.stateFile, p.stateWritable && !p.status.secondInstance,
	                                          options.saveDelayMs);
	p.keeper->setWritten (p.onDisk);
	p.keeper->onProblem = [this] (const std::string& line) { notify (line); };
	p.soundAtStart = p.instance->capture ().componentState;
	p.title = std::make_unique<TitleKeeper> (*p.instance->getController ());
}

/** What the window's shortcuts, its strip and its sudden end do. */
void Application::connectWindow ()
{
	Parts& p = *parts;
	if (p.window)
		p.window->setLastWords ([this] {
			applyChangesToController (parts->midi->getDriver (), *parts->controller);
			parts->keeper->flush ();
		});
	if (p.strip)
		p.strip->onChoose = [this] (PortDirection direction, const std::string& port) { choosePort (direction, port); };
	p.chooser = std::make_unique<FileChooser> (*p.runLoop);
#if defined(_WIN32)
	if (p.window)
		p.chooser->ownerWindow = static_cast<HWND> (p.window->nativeHandle ());
#endif
	if (p.window)
	{
		p.window->onSaveShortcut = [this] { askToSave (); };
		p.window->onOpenShortcut = [this] { askToOpen (); };
	}
}

void Application::loadState ()
{
	Parts& p = *parts;
	p.stateFile = std::make_unique<StateFile> (options.statePath.empty () ? defaultStatePath () : options.statePath);
	PresetContents saved;
	std::string message;
	// A second instance keeps running, and says so, but leaves the state to the first one.
	p.status.secondInstance = !p.stateFile->lock ();
	if (p.status.secondInstance)
		report (p.stateFile->getStatus ());
	switch (p.stateFile->load (saved, message))
	{
		case StateFile::LoadResult::kLoaded:
			if (p.instance->apply (saved))
			{
				p.onDisk = presetBytes (saved);
				rememberCurrentPreset (saved.metaInfo);
			}
			else
				notify (p.stateFile->getPath () + " does not fit this version; starting from the defaults");
			break;
		case StateFile::LoadResult::kSetAside: leaveDeviceAsItIs (message); break;
		case StateFile::LoadResult::kUnusable:
			notify (message + "; the state will not be saved");
			p.stateWritable = false;
			break;
		case StateFile::LoadResult::kMissing: break;
	}
}

/** A damaged state was set aside (message says where to): the long message goes to the terminal, the
    strip gets a short one, and the defaults are not sent unasked. */
void Application::leaveDeviceAsItIs (const std::string& message)
{
	Parts& p = *parts;
	report (message);
	p.leaveDevice = options.preset.empty ();
	if (!p.leaveDevice)
	{
		p.status.message = "State damaged: set aside";
		return;
	}
	p.instance->leaveDeviceAtActivation ();
	p.status.message = "State damaged: set aside, nothing sent; SEND ALL sends the defaults";
}

/** The MIDI engine on the plug-in's processor, opened; false when it cannot open (told on the
    terminal, and in a window of its own when the application has one). */
bool Application::openEngine ()
{
	Parts& p = *parts;
	std::string error;
	p.engine = createAppEngine (*p.instance, options.backend);
	p.midi = &p.engine->getBackend ();
	FUnknownPtr<IMidiMapping> mapping (static_cast<IEditController*> (p.instance->getController ()));
	p.midi->getDriver ().setMidiMapping (mapping);
	p.midi->getDriver ().setOutputPacing (options.pacing);
	if (p.engine->open (options, error))
		return true;
	report (error);
	if (p.window)
	{
		p.engine->explainFailure (error);
#if defined(__SANITIZE_ADDRESS__)
		UI::releaseFontCaches (); // as at the end of a normal run
#endif
	}
	return false;
}

/** The ports midi_out and midi_in are to be wired to: those of the command line, else the remembered ones. */
void Application::wantPorts ()
{
	Parts& p = *parts;
	p.wiring = std::make_unique<PortWiring> (
	    *p.midi, options.settingsPath.empty () ? defaultSettingsPath () : options.settingsPath, options.backend);
	// The remembered ports are the first instance's: a second one drives the device only where the
	// user picks it (on the command line or in the strip), and its choices are its own.
	const bool second = p.status.secondInstance;
	p.wiring->keepChoicesToThisRun (second);
	const std::string rememberedOut = p.wiring->rememberedPort (PortDirection::kDeviceInputs);
	const std::string rememberedIn = p.wiring->rememberedPort (PortDirection::kControllerOutputs);
	p.wiring->want (PortDirection::kDeviceInputs,
	                !options.connectOut.empty () ? options.connectOut : second ? std::string () : rememberedOut);
	p.wiring->want (PortDirection::kControllerOutputs,
	                !options.connectIn.empty () ? options.connectIn : second ? std::string () : rememberedIn);
	if (second && options.connectOut.empty () && !rememberedOut.empty ())
		notify ("another Zorvani drives " + prettyPortName (*p.midi, rememberedOut, PortDirection::kDeviceInputs) +
		        ": pick it under MIDI Out to drive it from here too");
}

/** The engine activated and the ports of the command line connected; false (told) when either fails. */
bool Application::activateEngine ()
{
	Parts& p = *parts;
	std::string error;
	// A port named on the command line must be there: a typo is told at once, with the ports there are.
	auto connectNamed = [&] (const std::string& port, PortDirection direction) {
		if (port.empty ())
			return true;
		const bool connected = p.midi->connect (direction, port, error);
		if (!connected)
			error = withPortsThereAre (*p.midi, error, port, direction);
		return connected;
	};
	if (!p.engine->activate (error) || !connectNamed (options.connectOut, PortDirection::kDeviceInputs) ||
	    !connectNamed (options.connectIn, PortDirection::kControllerOutputs))
	{
		report (error);
		return false;
	}
	return true;
}

bool Application::startEngine ()
{
	if (!openEngine ())
		return false;
	wantPorts ();
	if (!activateEngine ())
		return false;
	// Remembered ports that are there now hear the first full send; the others are waited for.
	parts->wiring->connectWhatAppeared ();
	if (const std::string refused = parts->wiring->takeConnectError (); !refused.empty ())
		notify (refused);
	return true;
}

/** The editor offers only the zooms at which the window fits the screen, and opens at the largest
    of them when the user's zoom does not fit; the user's zoom is kept for a larger screen. */
void Application::fitZoomToScreen ()
{
	int screenWidth = 0, screenHeight = 0;
	auto* editor = dynamic_cast<ZorvaniEditor*> (parts->view);
	if (!editor || !parts->window->screenSize (screenWidth, screenHeight))
		return;
	const double largest = largestZoomThatFits (screenWidth, screenHeight, kZoomFactors[kNumZoomFactors - 1]);
	const double chosen = parts->controller->editorZoom;
	if (largest < chosen)
		notify ("the window opens at " + std::to_string (int (largest * 100 + 0.5)) + " % to fit the screen (" +
		        std::to_string (int (chosen * 100 + 0.5)) + " % does not)");
	editor->limitZoom (largest);
}

bool Application::openWindow ()
{
	Parts& p = *parts;
	p.runLoop = &p.window->getRunLoop ();
	p.view = p.controller->createView (ViewType::kEditor);
	fitZoomToScreen ();
	p.window->setStripHeight (PortStrip::kHeight);
	if (!p.view || !p.window->open (p.view, "Zorvani"))
	{
		report ("cannot open the editor window");
		return false;
	}
	ViewRect size {};
	p.view->getSize (&size);
	p.strip = std::make_unique<PortStrip> (createStripWindows (*p.window));
	if (!p.strip->open (size.getHeight (), size.getWidth (), p.window->scaleFactor ()))
		p.strip.reset ();
	else
		p.strip->setVersionText ("Zorvani " ZORVANI_APP_VERSION);
	p.window->onEditorResized = [this] (int width, int height) {
		if (parts->strip)
			parts->strip->place (height, width, parts->window->scaleFactor ());
	};
	return true;
}

void Application::sendAllSoon () { parts->sendAtCycle = parts->midi->getCycles () + 4; }

void Application::choosePort (PortDirection direction, const std::string& port)
{
	Parts& p = *parts;
	std::string settingsError;
	if (!p.wiring->choose (direction, port, settingsError))
		notify ("the choice of port cannot be remembered: " + settingsError);
	else
		p.status.message.clear ();
	if (const std::string refused = p.wiring->takeConnectError (); !refused.empty ())
		notify (refused);
	if (direction == PortDirection::kDeviceInputs && p.wiring->isConnected (direction))
		sendAllSoon (); // a device just wired has missed the configuration
	p.portsChanged = true;
}

void Application::savePreset (const std::string& path)
{
	std::string saveError;
	const std::vector<uint8> componentState = parts->instance->capture ().componentState;
	if (writeUserPreset (path, componentState, saveError))
	{
		makeCurrent (path, componentState);
		parts->status.message = "saved " + path;
		parts->quitAnswered = std::exchange (parts->quitAfterSave, false);
	}
	else
	{
		notify ("the preset was not saved: " + saveError);
		cancelQuitting ();
	}
}

/** Whether quitting now loses the user's sound: the state cannot be written, and the sound is
    neither the start's nor an unedited preset's, whose file keeps it. */
bool Application::soundWouldBeLost ()
{
	Parts& p = *parts;
	applyChangesToController (p.midi->getDriver (), *p.controller);
	p.keeper->flush ();
	if (p.status.secondInstance || (p.stateWritable && !p.keeper->failed ()))
		return false;
	if (p.controller->currentPreset.isSet () && !p.controller->isCurrentPresetEdited ())
		return false;
	return p.instance->capture ().componentState != p.soundAtStart;
}

/** A request to quit that would lose the sound asks first: saved as a preset, or not; the
    application goes on meanwhile. True while it asks; a second request quits at once. */
bool Application::askBeforeLosingTheSound ()
{
	Parts& p = *parts;
	if (!p.window || p.askedBeforeQuitting || !soundWouldBeLost ())
		return false;
	if (p.chooser->isBusy ())
		return true;
	p.askedBeforeQuitting = true;
	p.chooser->choose (FileChooser::Mode::kSaveBeforeQuitting, p.stateFile->getPath (),
	                   [this] (const std::string& answer) {
		                   if (answer.empty ())
		                   {
			                   reportChooserTimeOut (*parts->chooser);
			                   parts->quitAnswered = true;
			                   return;
		                   }
		                   parts->quitAfterSave = true;
		                   askToSave ();
	                   });
	return true;
}

void Application::askToSave ()
{
	const std::string& current = parts->controller->currentPreset.path;
	const std::string suggested = current.empty () ? chooserFolder () + "Zorvani.vstpreset" : current;
	parts->chooser->choose (FileChooser::Mode::kSave, suggested, [this] (const std::string& chosen) {
		FileChooser& chooser = *parts->chooser;
		if (chosen.empty ())
		{
			reportChooserTimeOut (chooser);
			cancelQuitting ();
			return;
		}
		const std::string path = withPresetExtension (chosen);
		// zenity asked about the name as typed; the extension may name another, existing file.
		if ((path != chosen || !chooser.hasAskedBeforeReplacing ()) && PlatformFiles::exists (path))
			chooser.choose (FileChooser::Mode::kReplace, path, [this] (const std::string& confirmed) {
				if (!confirmed.empty ())
					savePreset (confirmed);
				else
				{
					reportChooserTimeOut (*parts->chooser);
					cancelQuitting ();
				}
			});
		else
			savePreset (path);
	});
}

void Application::askToOpen ()
{
	const std::string& current = parts->controller->currentPreset.path;
	parts->chooser->choose (FileChooser::Mode::kOpen, current.empty () ? chooserFolder () : current,
	                        [this] (const std::string& chosen) {
		                        if (chosen.empty ())
			                        reportChooserTimeOut (*parts->chooser);
		                        else
			                        openPreset (chosen);
	                        });
}

void Application::openPreset (const std::string& path)
{
	PresetContents contents;
	std::string openError;
	if (!loadPresetFile (path, contents, openError))
		notify (openError);
	else if (!parts->controller->restoreAsOneStep ([&] { return parts->instance->apply (contents); }))
		notify (path + ": the plug-in refuses this preset");
	else
	{
		parts->sendWatch->begin (contents);
		makeCurrent (path, contents.componentState);
		parts->status.message = "opened " + path;
	}
}

/** A save before quitting that the user cancelled leaves the application running, and asks again. */
void Application::cancelQuitting ()
{
	if (!parts->quitAfterSave)
		return;
	parts->quitAfterSave = false;
	parts->askedBeforeQuitting = false;
}

bool Application::step ()
{
	Parts& p = *parts;
	bool closeAsked = p.window && p.window->closeRequested ();
	if (closeAsked)
	{
		p.window->takeCloseRequest ();
		closeAsked = !askBeforeLosingTheSound ();
	}
	closeAsked = std::exchange (p.quitAnswered, false) || closeAsked;
	if (stopWasRequested () || p.sendWatch->mayQuit (closeAsked, p.status))
		return false;
	if (!p.engineLost && p.midi->hasStopped ())
		loseEngine ();
	if (p.engineLost && Clock::now () >= p.nextEngineTry)
		reopenEngine ();
	if (p.window)
		p.window->processEvents ();
	p.runLoop->runOnce (10);
	p.chooser->poll ();
	p.midi->poll ();
	applyChangesToController (p.midi->getDriver (), *p.controller);
	p.forwarder->flush ();
	p.keeper->tick ();
	if (p.strip)
		p.strip->poll ();
	if (p.sendAtCycle && p.midi->getCycles () >= p.sendAtCycle)
	{
		p.sendAtCycle = 0;
		p.ownFullSend = true;
		p.forwarder->performEdit (kSendConfigId, 1.0);
		p.forwarder->performEdit (kSendConfigId, 0.0);
		p.ownFullSend = false;
	}
	if (Clock::now () >= p.nextLook)
	{
		p.nextLook = Clock::now () + std::chrono::milliseconds (100);
		followPorts ();
	}
	return true;
}

/** The server went away: the window stays, says so, and the engine is opened again when the
    server is back, as a port that went away is waited for. */
void Application::loseEngine ()
{
	Parts& p = *parts;
	// Told first: closing a client whose server is gone may wait for the server's timeouts.
	notify (p.engine->stoppedMessage () + "; waiting for it to start again");
	p.engine->close ();
	p.engineLost = true;
	p.nextEngineTry = Clock::now () + std::chrono::seconds (1);
	p.sendAtCycle = 0;
	p.portsChanged = true;
	p.status.outputConnected = false;
}

/** The client, its ports and the remembered wiring again; the activation sends the device the
    configuration in full, since it missed whatever changed meanwhile. */
void Application::reopenEngine ()
{
	Parts& p = *parts;
	p.nextEngineTry = Clock::now () + std::chrono::seconds (1);
	std::string error;
	if (!p.engine->open (options, error))
		return; // still no server: tried again in a second
	if (!p.engine->activate (error))
	{
		p.engine->close ();
		notify (error);
		return;
	}
	p.wiring->connectWhatAppeared ();
	if (const std::string refused = p.wiring->takeConnectError (); !refused.empty ())
		notify (refused);
	p.sendWatch->begin (p.instance->capture ());
	p.engineLost = false;
	p.portsChanged = true;
	p.status.message = p.status.noticeUntilSendEnds = p.engine->backMessage () + ": sending the configuration in full";
	if (!p.engine->run (error))
		notify (error);
}

void Application::followPorts ()
{
	Parts& p = *parts;
	IMidiBackend& midi = *p.midi;
	const uint64 registrations = midi.getPortRegistrations ();
	if (registrations != p.registrationsSeen)
	{
		// A port came or went: a remembered device may be back, and the menus change.
		p.registrationsSeen = registrations;
		p.portsChanged = true;
		if (p.wiring->connectWhatAppeared ())
		{
			p.status.message = p.status.noticeUntilSendEnds = "the device's port is back: sending the configuration in full";
			sendAllSoon ();
		}
		if (const std::string refused = p.wiring->takeConnectError (); !refused.empty ())
			notify (refused);
	}
	if (const uint64 connections = midi.getPortConnections (); connections != p.connectionsSeen)
	{
		p.connectionsSeen = connections;
		p.wiring->noteConnections ();
		p.status.outputConnected = p.wiring->isConnected (PortDirection::kDeviceInputs);
	}
	if (p.portsChanged)
	{
		// Port names and aliases are looked up only when something changed: the lookups
		// go to the server (and to its metadata database) each time.
		p.portsChanged = false;
		if (p.strip)
			for (PortDirection direction : {PortDirection::kDeviceInputs, PortDirection::kControllerOutputs})
				p.strip->setPorts (direction, midi.listPorts (direction), p.wiring->wanted (direction));
		const std::string& out = p.wiring->wanted (PortDirection::kDeviceInputs);
		p.status.outputPort = out.empty () ? "" : prettyPortName (midi, out, PortDirection::kDeviceInputs);
		p.status.outputBridged = !out.empty () && isBridgePort (midi, out, PortDirection::kDeviceInputs);
		p.status.outputConnected = p.wiring->isConnected (PortDirection::kDeviceInputs);
	}
	p.sendWatch->update (p.status);
	if (p.strip)
		p.strip->setStatusText (statusText (p.status));
	if (p.window)
		p.window->setTitle (p.title->title ());
}

int Application::shutDown ()
{
	Parts& p = *parts;
	if (p.strip)
		p.strip->close ();
	if (p.window)
		p.window->close ();
	if (p.view)
		p.view->release ();
	p.view = nullptr;
#if defined(__SANITIZE_ADDRESS__)
	// A leak-checked build ends with the font caches that cairo and fontconfig keep for good freed,
	// so that the checker reports only what this program leaks.
	if (p.window)
		UI::releaseFontCaches ();
#endif
	p.controller->setComponentHandler (nullptr);
	p.engine->close ();
	if (p.window)
		p.window->setLastWords (nullptr);
	applyChangesToController (p.midi->getDriver (), *p.controller);
	p.controller = nullptr;
	p.keeper->flush ();
	if (const uint64 dropped = p.midi->getDriver ().messagesDropped.load ())
		report (std::to_string (dropped) + " MIDI messages did not fit into the port buffer and were lost");
	// A state that could not be written is lost work: the caller (a session manager, a script) must know.
	return !p.stateWritable || p.keeper->failed () ? 1 : 0;
}

int runApplication (const AppOptions& options) { return Application (options).run (); }

} // namespace Zorvani
