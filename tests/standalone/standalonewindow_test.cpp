// The application in a window on a private X server: sized by the editor, the file choosers
// (zenity and the path field), the port menus, what the window says of files and of the state,
// the screen it opens on, and a lost connection to the X server.
#include "standalonefixture.h"

#include "presets/presetlibrary.h"

#include "public.sdk/source/common/memorystream.h"
#include "base/source/fstreamer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Zorvani;
using namespace Zorvani::StandaloneFixture;

namespace {

TEST (StandaloneWindow, OpensSizedByTheEditorSendAllGivesOneFullSendAndThePageComesBack)
{
	ASSERT_TRUE (programExists ("Xvfb") && programExists ("xdotool") && programExists ("jackd"));
	PrivateXServer display (1280, 1024);
	ASSERT_TRUE (display.isRunning ());
	PrivateJackServer server;
	ASSERT_TRUE (server.isRunning ());
	ProbeClient probe;
	ASSERT_TRUE (probe.isOpen ());
	TemporaryFolder folder;
	ChildProgram app ({kApp, "--connect-out", probe.inputName ()},
	                  {"DISPLAY=" + display.getName (), "XDG_CONFIG_HOME=" + folder.path ()});
	ASSERT_TRUE (probe.waitForMessages (1570, 20000));
	ASSERT_EQ (probe.receivedCount (), 1570u);
	const Bytes first = joined (probe.received ());

	auto run = [&display] (const std::string& command) {
		std::string output, errors;
		runProgram ({"sh", "-c", command}, output, errors, {"DISPLAY=" + display.getName ()});
		return output;
	};
	std::string window;
	for (int i = 0; i < 100 && window.empty (); ++i)
	{
		window = run ("xdotool search --name '^Zorvani$' | head -1");
		window = window.substr (0, window.find ('\n'));
		if (window.empty ())
			std::this_thread::sleep_for (std::chrono::milliseconds (50));
	}
	ASSERT_FALSE (window.empty ());
	// The editor's size, and the strip of ports and status below it.
	EXPECT_NE (run ("xdotool getwindowgeometry " + window).find ("Geometry: 752x668"), std::string::npos);

	run ("xdotool mousemove --window " + window + " 620 23 click 1"); // SEND ALL
	ASSERT_TRUE (probe.waitForMessages (2 * 1570, 20000));
	const auto messages = probe.received ();
	ASSERT_EQ (messages.size (), 2u * 1570u);
	EXPECT_TRUE (joined (messages, 1570) == first);

	// The gates page grows the window; page and zoom come back with the next start.
	auto waitForGeometry = [&] (const std::string& windowId, const std::string& size) {
		std::string geometry;
		for (int i = 0; i < 100 && geometry.find ("Geometry: " + size) == std::string::npos; ++i)
		{
			std::this_thread::sleep_for (std::chrono::milliseconds (50));
			geometry = run ("xdotool getwindowgeometry " + windowId);
		}
		return geometry;
	};
	run ("xdotool mousemove --window " + window + " 271 23 click 1"); // GATES
	EXPECT_NE (waitForGeometry (window, "752x685").find ("Geometry: 752x685"), std::string::npos);
	// The click gave the editor the keyboard: Ctrl+plus zooms as the zoom menu does (the strip
	// keeps its height), Ctrl+minus goes back.
	run ("xdotool key ctrl+plus");
	EXPECT_NE (waitForGeometry (window, "940x843").find ("Geometry: 940x843"), std::string::npos);
	run ("xdotool key ctrl+minus");
	EXPECT_NE (waitForGeometry (window, "752x685").find ("Geometry: 752x685"), std::string::npos);
	EXPECT_EQ (app.stop (SIGTERM), 0) << app.errorOutput ();

	ChildProgram again ({kApp, "--connect-out", probe.inputName ()},
	                    {"DISPLAY=" + display.getName (), "XDG_CONFIG_HOME=" + folder.path ()});
	std::string reopened;
	for (int i = 0; i < 200 && reopened.empty (); ++i)
	{
		std::this_thread::sleep_for (std::chrono::milliseconds (50));
		reopened = run ("xdotool search --name '^Zorvani$' | head -1");
		reopened = reopened.substr (0, reopened.find ('\n'));
	}
	ASSERT_FALSE (reopened.empty ());
	EXPECT_NE (waitForGeometry (reopened, "752x685").find ("Geometry: 752x685"), std::string::npos);
	EXPECT_EQ (again.stop (SIGTERM), 0) << again.errorOutput ();
}

/** The application in a window on a private X server, wired to a probe. */
class StandaloneWindowTest : public ::testing::Test
{
protected:
	void SetUp () override
	{
		ASSERT_TRUE (programExists ("Xvfb") && programExists ("xdotool") && programExists ("jackd"));
		ASSERT_TRUE (display.isRunning ());
		ASSERT_TRUE (server.isRunning ());
		ASSERT_TRUE (probe.isOpen ());
	}

	std::string run (const std::string& command)
	{
		std::string output, errors;
		runProgram ({"sh", "-c", command}, output, errors, {"DISPLAY=" + display.getName ()});
		return output;
	}
	/** The first window with exactly this title; empty when none appears in time. */
	std::string findWindow (const std::string& title)
	{
		for (int i = 0; i < 200; ++i)
		{
			std::string id = run ("xdotool search --name '^" + title + "$' | head -1");
			id = id.substr (0, id.find ('\n'));
			if (!id.empty ())
				return id;
			std::this_thread::sleep_for (std::chrono::milliseconds (50));
		}
		return {};
	}
	std::unique_ptr<ChildProgram> startApp (const std::string& path)
	{
		return std::make_unique<ChildProgram> (
		    std::vector<std::string> {kApp, "--connect-out", probe.inputName ()},
		    std::vector<std::string> {"DISPLAY=" + display.getName (), "XDG_CONFIG_HOME=" + folder.path () + "/config",
		                              "HOME=" + folder.path (), "PATH=" + path, "ZORVANI_USER_PRESETS=" + userPresets ()});
	}
	/** The user's preset folder the editor's menu lists, private to the test. */
	std::string userPresets () const { return folder.path () + "/presets"; }
	/** Real key presses (XTEST) with the pointer over window at x, y, as a user types into it. */
	void keys (const std::string& window, const std::string& what, int x = 300, int y = 300)
	{
		run ("xdotool mousemove --window " + window + " " + std::to_string (x) + " " + std::to_string (y) +
		     " && xdotool " + what);
	}
	bool waitForFile (const std::string& path)
	{
		for (int i = 0; i < 200 && !fileExists (path); ++i)
			std::this_thread::sleep_for (std::chrono::milliseconds (50));
		return fileExists (path);
	}
	/** The first window whose name matches pattern (a regular expression); empty when none appears in time. */
	std::string findWindowMatching (const std::string& pattern, int timeoutMs = 20000)
	{
		for (int waited = 0; waited < timeoutMs; waited += 50)
		{
			std::string id = run ("xdotool search --name '" + pattern + "' | head -1");
			id = id.substr (0, id.find ('\n'));
			if (!id.empty ())
				return id;
			std::this_thread::sleep_for (std::chrono::milliseconds (50));
		}
		return {};
	}
	/** A stand-in for zenity in a folder of its own that answers with the path in answerFile(); the PATH to use. */
	std::string fakeZenity ()
	{
		const std::string bin = folder.path () + "/zenity-bin";
		::mkdir (bin.c_str (), 0755);
		writeText (bin + "/zenity", "#!/bin/sh\ncat '" + answerFile () + "'\n");
		::chmod ((bin + "/zenity").c_str (), 0755);
		return bin + ":/usr/bin:/bin";
	}
	std::string answerFile () const { return folder.path () + "/answer"; }
	/** The application with the environment of startApp and the arguments given (no port wired). */
	std::unique_ptr<ChildProgram> startAppWith (const std::vector<std::string>& arguments, const std::string& path,
	                                            const std::string& configHome = {})
	{
		std::vector<std::string> all {kApp};
		all.insert (all.end (), arguments.begin (), arguments.end ());
		return std::make_unique<ChildProgram> (
		    all, std::vector<std::string> {"DISPLAY=" + display.getName (),
		                                   "XDG_CONFIG_HOME=" +
		                                       (configHome.empty () ? folder.path () + "/config" : configHome),
		                                   "HOME=" + folder.path (), "PATH=" + path,
		                                   "ZORVANI_USER_PRESETS=" + userPresets ()});
	}
	/** A real click at x, y of window. */
	void click (const std::string& window, int x, int y)
	{
		run ("xdotool mousemove --window " + window + " " + std::to_string (x) + " " + std::to_string (y) + " click 1");
	}

	PrivateXServer display {1280, 1024};
	PrivateJackServer server;
	ProbeClient probe;
	TemporaryFolder folder;
};

TEST_F (StandaloneWindowTest, CtrlSAndCtrlOGoThroughZenityWithoutAShell)
{
	// A stand-in for zenity that notes its arguments and answers with a path, as zenity does.
	const std::string bin = folder.path () + "/bin";
	::mkdir (bin.c_str (), 0755);
	const std::string answer = folder.path () + "/answer", arguments = folder.path () + "/arguments";
	{
		const std::string script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + arguments + "'\ncat '" + answer + "'\n";
		writeText (bin + "/zenity", script);
	}
	::chmod ((bin + "/zenity").c_str (), 0755);
	auto app = startApp (bin + ":/usr/bin:/bin");
	ASSERT_TRUE (probe.waitForMessages (1570, 20000));
	const std::string window = findWindow ("Zorvani");
	ASSERT_FALSE (window.empty ());

	// Ctrl+S: a name with spaces and a quote reaches the file system as it is; the extension is added.
	const std::string chosen = folder.path () + "/my 'live' set";
	writeText (answer, chosen + "\n");
	keys (window, "key ctrl+s");
	ASSERT_TRUE (waitForFile (chosen + ".vstpreset"));
	DeviceState saved;
	EXPECT_TRUE (stateOfPresetFile (chosen + ".vstpreset", saved));
	const Bytes noted = readBytes (arguments);
	const std::string argumentLines (noted.begin (), noted.end ());
	EXPECT_NE (argumentLines.find ("--file-selection\n"), std::string::npos) << argumentLines;
	EXPECT_NE (argumentLines.find ("--save\n"), std::string::npos) << argumentLines;

	// Ctrl+O: the chosen preset is loaded and sent to the device in full.
	const DeviceState state = sampleState ();
	const std::string preset = writePresetFile (folder.path () + "/sample.vstpreset", state);
	writeText (answer, preset + "\n");
	const size_t before = probe.receivedCount ();
	keys (window, "key ctrl+o");
	ASSERT_TRUE (probe.waitForMessages (before + 1570, 20000));
	EXPECT_TRUE (joined (probe.received (), before) == hostFullSend (state, folder.path ()));
	EXPECT_EQ (app->stop (SIGTERM), 0) << app->errorOutput ();
}

TEST_F (StandaloneWindowTest, WithoutZenityAPathFieldOpensThePreset)
{
	const std::string empty = folder.path () + "/empty-bin";
	::mkdir (empty.c_str (), 0755);
	auto app = startApp (empty);
	ASSERT_TRUE (probe.waitForMessages (1570, 20000));
	const std::string window = findWindow ("Zorvani");
	ASSERT_FALSE (window.empty ());
	const DeviceState state = sampleState ();
	::mkdir (userPresets ().c_str (), 0755);
	writePresetFile (userPresets () + "/sample.vstpreset", state);
	const size_t before = probe.receivedCount ();

	keys (window, "key ctrl+o");
	const std::string field = findWindow ("Zorvani: open preset");
	ASSERT_FALSE (field.empty ());
	// The field starts with the user's preset folder, which the editor's menu lists; the name
	// completes the path.
	keys (field, "type sample.vstpreset", 200, 40);
	run ("xdotool key Return");
	ASSERT_TRUE (probe.waitForMessages (before + 1570, 20000));
	EXPECT_TRUE (joined (probe.received (), before) == hostFullSend (state, folder.path ()));
	EXPECT_EQ (app->stop (SIGTERM), 0) << app->errorOutput ();
}

// Where the strip's menus are at zoom 1: below the 616 pixels of the editor's synth page.
constexpr int kMidiOutMenuX = 150, kMidiInMenuX = 450, kStripMenuY = 631;
// The pop-up lists' rows: "None", then the ports, hardware first.
constexpr int kPopupX = 40, kFirstPortRowY = 34;

TEST_F (StandaloneWindowTest, PortsChosenInTheMenusAreConnectedAndTheNextStartReconnectsThemByName)
{
	ProbeClient device ("usbmidi", true, "USB MIDI Interface MIDI 1");
	ASSERT_TRUE (device.isOpen ());
	// Unpaced, so that the start's own full send has left before a port is chosen and the device
	// receives exactly the one the choice makes.
	auto app = startAppWith ({"--midi-rate", "off"}, "/usr/bin:/bin");
	const std::string window = findWindow ("Zorvani");
	ASSERT_FALSE (window.empty ());
	EXPECT_FALSE (findWindowMatching ("^MIDI Out not connected").empty ());

	// MIDI Out: the hardware port leads the list; choosing it connects it and sends it the configuration.
	click (window, kMidiOutMenuX, kStripMenuY);
	const std::string outList = findWindow ("Zorvani: MIDI Out ports");
	ASSERT_FALSE (outList.empty ());
	click (outList, kPopupX, kFirstPortRowY);
	const Bytes defaults = hostFullSend (DeviceState (), folder.path ());
	ASSERT_TRUE (device.waitForMessages (splitMidi (defaults).size (), 20000)) << app->errorOutput ();
	EXPECT_TRUE (joined (device.received ()) == defaults);
	EXPECT_TRUE (portsConnected (device.getClient (), "usbmidi:in", "Zorvani:midi_out"));
	// The status line names the device by its driver's name, and the full send it got.
	EXPECT_FALSE (
	    findWindowMatching ("^Connected to USB MIDI Interface MIDI 1 .* Last full send [0-9:]+, 7596 bytes").empty ());

	// A click elsewhere closes a list without a choice.
	click (window, kMidiInMenuX, kStripMenuY);
	ASSERT_FALSE (findWindow ("Zorvani: MIDI In ports").empty ());
	// Held as long as a hand holds it, beyond the instant xdotool's own click lasts.
	run ("xdotool mousemove --window " + window + " 150 310 mousedown 1 sleep 0.15 mouseup 1"); // a blank spot
	EXPECT_TRUE (waitUntil ([&] { return run ("xdotool search --name '^Zorvani: MIDI In ports$'").empty (); }, 5000));
	EXPECT_FALSE (portsConnected (device.getClient (), "usbmidi:out", "Zorvani:midi_in"));

	// MIDI In: the hardware's output.
	click (window, kMidiInMenuX, kStripMenuY);
	const std::string inList = findWindow ("Zorvani: MIDI In ports");
	ASSERT_FALSE (inList.empty ());
	click (inList, kPopupX, kFirstPortRowY);
	EXPECT_TRUE (waitUntil ([&] { return portsConnected (device.getClient (), "usbmidi:out", "Zorvani:midi_in"); }));
	EXPECT_EQ (app->stop (SIGTERM), 0) << app->errorOutput ();

	// The next start, even headless, wires both by name before its first full send.
	const size_t before = device.receivedCount ();
	ChildProgram again ({kApp, "--no-gui"}, {"XDG_CONFIG_HOME=" + folder.path () + "/config"});
	ASSERT_TRUE (device.waitForMessages (before + splitMidi (defaults).size (), 20000)) << again.errorOutput ();
	EXPECT_TRUE (portsConnected (device.getClient (), "usbmidi:out", "Zorvani:midi_in"));
	EXPECT_EQ (again.stop (SIGTERM), 0) << again.errorOutput ();
}

TEST_F (StandaloneWindowTest, ASecondInstanceLeavesTheFirstOnesPortAloneUntilTheUserPicksIt)
{
	ProbeClient device ("usbmidi", true, "USB MIDI Interface MIDI 1");
	ASSERT_TRUE (device.isOpen ());
	const std::string config = folder.path () + "/config";
	::mkdir (config.c_str (), 0700);
	::mkdir ((config + "/zorvani").c_str (), 0700);
	const std::string settings = "midi-out=usbmidi:in\nmidi-in=usbmidi:out\n";
	writeText (config + "/zorvani/settings", settings);
	const Bytes defaults = hostFullSend (DeviceState (), folder.path ());
	const size_t messages = splitMidi (defaults).size ();
	ChildProgram first ({kApp, "--no-gui", "--midi-rate", "off"}, {"XDG_CONFIG_HOME=" + config});
	ASSERT_TRUE (device.waitForMessages (messages, 20000)) << first.errorOutput ();

	// The window beside it keeps off the remembered ports and says why.
	auto second = startAppWith ({"--midi-rate", "off"}, "/usr/bin:/bin");
	const std::string window = findWindow ("Zorvani");
	ASSERT_FALSE (window.empty ()) << second->errorOutput ();
	EXPECT_FALSE (findWindowMatching ("^Second instance: not saving the state .* MIDI Out not connected .* another "
	                                  "Zorvani drives USB MIDI Interface MIDI 1: pick it under MIDI Out")
	                  .empty ());
	EXPECT_FALSE (device.waitForMessages (messages + 1, 1500)) << "the second instance sent to the first one's port";
	EXPECT_EQ (device.receivedCount (), messages);
	jack_port_t* deviceOut = jack_port_by_name (device.getClient (), "usbmidi:out");
	ASSERT_NE (deviceOut, nullptr);
	EXPECT_EQ (jack_port_connected (deviceOut), 1) << "the second instance listens to the first one's controller";

	// Picked in the strip, the port is driven from here too: connected, and sent the configuration.
	click (window, kMidiOutMenuX, kStripMenuY);
	const std::string outList = findWindow ("Zorvani: MIDI Out ports");
	ASSERT_FALSE (outList.empty ());
	click (outList, kPopupX, kFirstPortRowY);
	ASSERT_TRUE (device.waitForMessages (2 * messages, 20000)) << second->errorOutput ();
	EXPECT_TRUE (joined (device.received (), messages) == defaults);
	EXPECT_FALSE (findWindowMatching ("^Second instance: not saving the state .* Connected to USB MIDI Interface").empty ());
	EXPECT_EQ (second->stop (SIGTERM), 0) << second->errorOutput ();
	// The choice was this run's: the settings stay the first instance's.
	const Bytes kept = readBytes (config + "/zorvani/settings");
	EXPECT_EQ (std::string (kept.begin (), kept.end ()), settings);
	EXPECT_EQ (first.stop (SIGTERM), 0) << first.errorOutput ();
}

TEST_F (StandaloneWindowTest, FilesThatDoNotOpenOrSaveAreNamedInTheWindow)
{
	auto app = startApp (fakeZenity ());
	ASSERT_TRUE (probe.waitForMessages (1570, 20000));
	const std::string window = findWindow ("Zorvani");
	ASSERT_FALSE (window.empty ());

	const std::string preset = writePresetFile (folder.path () + "/sample.vstpreset", sampleState ());
	Bytes half = readBytes (preset);
	half.resize (half.size () / 2);
	writeBytes (folder.path () + "/damaged.vstpreset", half);
	writeText (folder.path () + "/empty.vstpreset", "");
	std::string output, errors;
	ASSERT_EQ (runProgram ({kApp, "export", "--preset", preset, "--syx", folder.path () + "/live.syx"}, output, errors),
	           0)
	    << errors;
	writeText (folder.path () + "/a-file", "");
	struct Case
	{
		const char* key;
		std::string answer;
		std::string shown; // a regular expression for the status line
	};
	const std::vector<Case> cases {
	    {"ctrl+o", folder.path () + "/missing.vstpreset", "cannot open .*/missing.vstpreset: there is no such file or folder"},
	    {"ctrl+o", folder.path () + "/empty.vstpreset", "cannot open .*/empty.vstpreset: the file is empty"},
	    {"ctrl+o", folder.path () + "/damaged.vstpreset", "cannot open .*/damaged.vstpreset: "},
	    {"ctrl+o", folder.path () + "/live.syx", "cannot open .*/live.syx: .*raw MIDI"},
	    {"ctrl+o", folder.path (), "cannot open .*: it is a folder"},
	    {"ctrl+s", folder.path () + "/a-file/live", "the preset was not saved: .*a-file"},
	};
	for (const Case& c : cases)
	{
		writeText (answerFile (), c.answer + "\n");
		keys (window, std::string ("key ") + c.key);
		EXPECT_FALSE (findWindowMatching (c.shown).empty ()) << c.answer;
	}
	EXPECT_EQ (app->stop (SIGTERM), 0) << app->errorOutput ();
}

TEST_F (StandaloneWindowTest, StateProblemsAtStartAreNamedInTheWindow)
{
	struct Case
	{
		const char* name;
		std::function<std::string ()> prepare; // makes the problem; the configuration folder
		const char* shown;
	};
	const std::vector<Case> cases {
	    {"a damaged state",
	     [this] {
		     const std::string config = folder.path () + "/damaged-config";
		     ::mkdir (config.c_str (), 0700);
		     ::mkdir ((config + "/zorvani").c_str (), 0700);
		     writeText (config + "/zorvani/state.vstpreset", "not a preset");
		     return config;
	     },
	     "State damaged: set aside, nothing sent; SEND ALL sends the defaults"},
	    {"a configuration folder that cannot be made",
	     [this] {
		     writeText (folder.path () + "/config-file", "");
		     return folder.path () + "/config-file";
	     },
	     "the state will not be saved"},
	};
	for (const Case& c : cases)
	{
		auto app = startAppWith ({}, "/usr/bin:/bin", c.prepare ());
		EXPECT_FALSE (findWindowMatching (c.shown).empty ()) << c.name;
		app->stop (SIGTERM);
	}
}

TEST_F (StandaloneWindowTest, ThePathFieldTakesTypingAtOnceAndCtrlAReplacesItsText)
{
	const std::string empty = folder.path () + "/empty-bin";
	::mkdir (empty.c_str (), 0755);
	auto app = startApp (empty);
	ASSERT_TRUE (probe.waitForMessages (1570, 20000));
	const std::string window = findWindow ("Zorvani");
	ASSERT_FALSE (window.empty ());
	const DeviceState state = sampleState ();
	const std::string preset = writePresetFile (folder.path () + "/sample.vstpreset", state);
	const size_t before = probe.receivedCount ();

	keys (window, "key ctrl+o");
	ASSERT_FALSE (findWindow ("Zorvani: open preset").empty ());
	// The pointer is over neither window and nothing was clicked: the keys reach the field all the
	// same. Ctrl+A takes the suggested folder away, so that the whole path typed is the path.
	run ("xdotool mousemove 1270 1010 && xdotool key ctrl+a && xdotool type '" + preset + "' && xdotool key Return");
	ASSERT_TRUE (probe.waitForMessages (before + 1570, 20000)) << app->errorOutput ();
	EXPECT_TRUE (joined (probe.received (), before) == hostFullSend (state, folder.path ()));
	EXPECT_EQ (app->stop (SIGTERM), 0) << app->errorOutput ();
}

TEST_F (StandaloneWindowTest, TheTitleNamesThePresetAndItsChangesSavingKeepsOneExtensionAndCtrlQQuits)
{
	auto app = startApp (fakeZenity ());
	ASSERT_TRUE (probe.waitForMessages (1570, 20000));
	const std::string window = findWindow ("Zorvani");
	ASSERT_FALSE (window.empty ());

	const std::string preset = writePresetFile (folder.path () + "/sample.vstpreset", sampleState ());
	writeText (answerFile (), preset + "\n");
	keys (window, "key ctrl+o");
	EXPECT_FALSE (findWindow ("sample - Zorvani").empty ());
	// A switch note from a sequencer changes the state: the preset has unsaved changes.
	ASSERT_EQ (jack_connect (probe.getClient (), probe.outputName ().c_str (), "Zorvani:midi_in"), 0);
	probe.send ({0x9C, 5, 127});
	EXPECT_FALSE (findWindow ("\\*sample - Zorvani").empty ());

	struct Case
	{
		const char* typed;
		const char* saved;
		const char* title;
	};
	for (const Case& c :
	     {Case {"NAME.VSTPRESET", "NAME.VSTPRESET", "NAME - Zorvani"},
	      Case {"name.", "name.vstpreset", "name - Zorvani"}, Case {"plain", "plain.vstpreset", "plain - Zorvani"}})
	{
		writeText (answerFile (), folder.path () + "/" + c.typed + "\n");
		keys (window, "key ctrl+s");
		EXPECT_TRUE (waitForFile (folder.path () + "/" + c.saved)) << c.typed;
		EXPECT_FALSE (findWindow (c.title).empty ()) << c.typed;
	}
	EXPECT_FALSE (fileExists (folder.path () + "/NAME.VSTPRESET.vstpreset"));
	EXPECT_FALSE (fileExists (folder.path () + "/name..vstpreset"));

	keys (window, "key ctrl+q");
	EXPECT_EQ (app->wait (10000), 0) << app->errorOutput ();
	DeviceState saved;
	ASSERT_TRUE (stateOfPresetFile (folder.path () + "/config/zorvani/state.vstpreset", saved));
	EXPECT_TRUE (saved.chips[0].switches[4]);
}

//------------------------------------------------------------------------
/** A configuration folder under folder whose state has the editor at zoom and page; its path. */
std::string writeStateWithZoom (const std::string& folder, double zoom, int32 page)
{
	PresetContents contents;
	contents.componentState = stateBytes (DeviceState ());
	MemoryStream controllerState;
	IBStreamer streamer (&controllerState, kLittleEndian);
	streamer.writeInt32 (1);
	streamer.writeDouble (zoom);
	streamer.writeInt32 (page);
	contents.controllerState = readAll (controllerState);
	const std::string config = folder + "/config";
	::mkdir (config.c_str (), 0700);
	::mkdir ((config + "/zorvani").c_str (), 0700);
	writeBytes (config + "/zorvani/state.vstpreset", presetBytes (contents));
	return config;
}

/** The editor's zoom a state file holds; 0 when it holds none. */
double zoomOfState (const std::string& path)
{
	PresetContents contents;
	if (!readPresetBytes (readBytes (path), contents) || contents.controllerState.empty ())
		return 0;
	MemoryStream stream (contents.controllerState.data (), TSize (contents.controllerState.size ()));
	IBStreamer streamer (&stream, kLittleEndian);
	int32 version = 0;
	double zoom = 0;
	return streamer.readInt32 (version) && streamer.readDouble (zoom) ? zoom : 0;
}

TEST (StandaloneWindowScreen, TheZoomThatFitsTheScreenIsNotSavedAndNoLargerSizeIsOffered)
{
	ASSERT_TRUE (programExists ("Xvfb") && programExists ("xdotool") && programExists ("jackd"));
	PrivateXServer display (1600, 1200);
	ASSERT_TRUE (display.isRunning ());
	PrivateJackServer server;
	ASSERT_TRUE (server.isRunning ());
	TemporaryFolder folder;
	// The gates page at 200 %, chosen on a larger screen: here 150 % is the largest size whose whole
	// window, strip included, fits under a title bar.
	const std::string config = writeStateWithZoom (folder.path (), 2.0, 1);
	const std::string statePath = config + "/zorvani/state.vstpreset";
	auto run = [&display] (const std::string& command) {
		std::string output, errors;
		runProgram ({"sh", "-c", command}, output, errors, {"DISPLAY=" + display.getName ()});
		return output;
	};
	auto find = [&run] (const std::string& pattern) {
		std::string id;
		waitUntil ([&] {
			id = run ("xdotool search --name '" + pattern + "' | head -1");
			return !id.empty ();
		});
		return id.substr (0, id.find ('\n'));
	};
	auto geometryOf = [&run] (const std::string& window) {
		const std::string text = run ("xdotool getwindowgeometry " + window);
		const size_t at = text.find ("Geometry: ");
		return at == std::string::npos ? text : text.substr (at + 10, text.find ('\n', at) - at - 10);
	};

	// Opened to fit, and ended: the state keeps the zoom the user chose.
	{
		ChildProgram app ({kApp}, {"DISPLAY=" + display.getName (), "XDG_CONFIG_HOME=" + config});
		ASSERT_FALSE (find ("opens at 150 % to fit the screen \\(200 % does not\\)").empty ()) << app.errorOutput ();
		const std::string window = find ("^Zorvani$");
		ASSERT_FALSE (window.empty ());
		EXPECT_TRUE (waitUntil ([&] { return geometryOf (window) == "1128x1001"; }, 5000)) << geometryOf (window);
		EXPECT_EQ (app.stop (SIGTERM), 0) << app.errorOutput ();
		EXPECT_EQ (zoomOfState (statePath), 2.0);
	}
	// Ctrl+plus offers no size that does not fit.
	ChildProgram app ({kApp}, {"DISPLAY=" + display.getName (), "XDG_CONFIG_HOME=" + config});
	const std::string window = find ("^Zorvani$");
	ASSERT_FALSE (window.empty ()) << app.errorOutput ();
	ASSERT_TRUE (waitUntil ([&] { return geometryOf (window) == "1128x1001"; }, 5000)) << geometryOf (window);
	run ("xdotool mousemove --window " + window + " 406 34 click 1"); // GATES, for the keyboard
	run ("xdotool key ctrl+plus");
	run ("xdotool key ctrl+plus");
	std::this_thread::sleep_for (std::chrono::milliseconds (500));
	EXPECT_EQ (geometryOf (window), "1128x1001");
	// A smaller size is the user's choice, and is kept.
	run ("xdotool key ctrl+minus");
	EXPECT_TRUE (waitUntil ([&] { return geometryOf (window) == "940x843"; }, 5000)) << geometryOf (window);
	EXPECT_EQ (app.stop (SIGTERM), 0) << app.errorOutput ();
	EXPECT_EQ (zoomOfState (statePath), 1.25);
}

//------------------------------------------------------------------------
TEST (StandaloneWindowScreen, TheWindowOpensAtTheLargestZoomThatFitsTheScreenAndSaysSo)
{
	ASSERT_TRUE (programExists ("Xvfb") && programExists ("xdotool") && programExists ("jackd"));
	PrivateXServer display (1600, 1240);
	ASSERT_TRUE (display.isRunning ());
	PrivateJackServer server;
	ASSERT_TRUE (server.isRunning ());
	TemporaryFolder folder;
	// A state saved at 200 %: 1504 x 1266 and the strip, more than the screen holds with a title bar.
	const std::string config = writeStateWithZoom (folder.path (), 2.0, 0);

	ChildProgram app ({kApp}, {"DISPLAY=" + display.getName (), "XDG_CONFIG_HOME=" + config});
	auto run = [&display] (const std::string& command) {
		std::string output, errors;
		runProgram ({"sh", "-c", command}, output, errors, {"DISPLAY=" + display.getName ()});
		return output;
	};
	std::string window, status;
	for (int i = 0; i < 200 && (window.empty () || status.empty ()); ++i)
	{
		std::this_thread::sleep_for (std::chrono::milliseconds (50));
		window = run ("xdotool search --name '^Zorvani$' | head -1");
		status = run ("xdotool search --name 'opens at 175 % to fit the screen' | head -1");
	}
	ASSERT_FALSE (window.empty ()) << app.errorOutput ();
	EXPECT_FALSE (status.empty ());
	window = window.substr (0, window.find ('\n'));
	// 752 x 616 at 175 %, and the strip.
	EXPECT_NE (run ("xdotool getwindowgeometry " + window).find ("Geometry: 1316x1130"), std::string::npos)
	    << run ("xdotool getwindowgeometry " + window);
	EXPECT_EQ (app.stop (SIGTERM), 0) << app.errorOutput ();
}

TEST (StandaloneWindowScreen, WithoutItsMidiBackEndAWindowSaysWhatIsMissingAndWhatToDo)
{
	ASSERT_TRUE (programExists ("Xvfb") && programExists ("xdotool"));
	// This machine has no /dev/snd: the ALSA sequencer is missing as a JACK server of no name is.
	struct Case
	{
		const char* backend;
		const char* title;
	};
	for (const Case c : {Case {"jack", "Zorvani: no JACK server"}, Case {"alsa", "Zorvani: no ALSA sequencer"}})
	{
		PrivateXServer display (1280, 1024);
		ASSERT_TRUE (display.isRunning ());
		TemporaryFolder folder;
		// As the desktop starts it: no terminal to read.
		ChildProgram app ({kApp}, {"DISPLAY=" + display.getName (), "XDG_CONFIG_HOME=" + folder.path (),
		                           std::string ("ZORVANI_BACKEND=") + c.backend,
		                           "JACK_DEFAULT_SERVER=zorvani-none-" + std::to_string (::getpid ())});
		auto run = [&display] (const std::string& command) {
			std::string output, errors;
			runProgram ({"sh", "-c", command}, output, errors, {"DISPLAY=" + display.getName ()});
			return output;
		};
		std::string window;
		for (int i = 0; i < 200 && window.empty () && app.isRunning (); ++i)
		{
			std::this_thread::sleep_for (std::chrono::milliseconds (50));
			window = run ("xdotool search --name '^" + std::string (c.title) + "$' | head -1");
			window = window.substr (0, window.find ('\n'));
		}
		ASSERT_FALSE (window.empty ()) << c.backend << ": " << app.errorOutput ();
		EXPECT_TRUE (app.isRunning ()) << c.backend;                       // until the user has read it
		run ("xdotool mousemove --window " + window + " 500 161 click 1"); // Quit
		EXPECT_EQ (app.wait (10000), 1) << c.backend << ": " << app.errorOutput ();
	}
}

TEST (StandaloneWindowServer, WhenTheJackServerStopsTheApplicationWaitsForItAndSendsInFullWhenItIsBack)
{
	ASSERT_TRUE (programExists ("Xvfb") && programExists ("xdotool") && programExists ("jackd"));
	PrivateXServer display (1280, 1024);
	ASSERT_TRUE (display.isRunning ());
	auto run = [&display] (const std::string& command) {
		std::string output, errors;
		runProgram ({"sh", "-c", command}, output, errors, {"DISPLAY=" + display.getName ()});
		return output;
	};
	auto statusShows = [&run] (const std::string& pattern) {
		return waitUntil ([&] { return !run ("xdotool search --name '" + pattern + "' | head -1").empty (); });
	};
	for (const bool gui : {true, false})
	{
		SCOPED_TRACE (gui ? "in a window" : "headless");
		PrivateJackServer server;
		ASSERT_TRUE (server.isRunning ());
		auto probe = std::make_unique<ProbeClient> ();
		ASSERT_TRUE (probe->isOpen ());
		TemporaryFolder folder;
		const std::string port = probe->inputName (), source = probe->outputName ();
		std::vector<std::string> arguments {kApp, "--connect-out", port, "--connect-in", source, "--midi-rate", "off"};
		if (!gui)
			arguments.push_back ("--no-gui");
		ChildProgram app (arguments, {"DISPLAY=" + display.getName (), "XDG_CONFIG_HOME=" + folder.path ()});
		ASSERT_TRUE (probe->waitForMessages (1570, 20000)) << app.errorOutput ();
		const Bytes first = joined (probe->received ());

		probe.reset ();
		server.stop ();
		const std::string told = "the JACK server stopped; waiting for it to start again";
		if (gui)
		{
			EXPECT_TRUE (statusShows (told)) << app.errorOutput ();
		}
		else
		{
			EXPECT_TRUE (waitUntil ([&] { return app.errorOutput ().find (told) != std::string::npos; }))
			    << app.errorOutput ();
		}
		ASSERT_TRUE (app.isRunning ()) << app.errorOutput ();

		// The server under the same name again: the client, its ports and both wires come back, and
		// the device gets the configuration in full.
		ASSERT_TRUE (server.start ());
		probe = std::make_unique<ProbeClient> ();
		ASSERT_TRUE (probe->isOpen ());
		ASSERT_TRUE (probe->waitForMessages (1570, 20000)) << app.errorOutput ();
		EXPECT_EQ (probe->receivedCount (), 1570u);
		EXPECT_TRUE (joined (probe->received ()) == first);
		EXPECT_TRUE (waitUntil ([&] { return portsConnected (probe->getClient (), source, "Zorvani:midi_in"); }));
		if (gui)
		{
			EXPECT_TRUE (statusShows ("^Connected to " + port + ".*Last full send"));
		}
		EXPECT_EQ (app.stop (SIGTERM), 0) << app.errorOutput ();
	}
}

/** True when the preset file holds state. */
bool holdsState (const std::string& path, const DeviceState& state)
{
	DeviceState held;
	return stateOfPresetFile (path, held) && stateBytes (held) == stateBytes (state);
}

TEST_F (StandaloneWindowTest, SavingAsksBeforeReplacingTheFileTheExtensionNames)
{
	// zenity asks about "live" as typed; "live.vstpreset" is the file that would be replaced.
	const std::string bin = folder.path () + "/bin";
	::mkdir (bin.c_str (), 0755);
	const std::string answer = folder.path () + "/answer", yes = folder.path () + "/yes",
	                  asked = folder.path () + "/asked";
	writeText (bin + "/zenity", "#!/bin/sh\nif [ \"$1\" = --question ]; then printf '%s\\n' \"$@\" > '" + asked +
	                                "'; [ -e '" + yes + "' ]; exit $?; fi\ncat '" + answer + "'\n");
	::chmod ((bin + "/zenity").c_str (), 0755);
	const std::string live = writePresetFile (folder.path () + "/live.vstpreset", sampleState ());
	writeText (answer, folder.path () + "/live\n");
	auto app = startApp (bin + ":/usr/bin:/bin");
	ASSERT_TRUE (probe.waitForMessages (1570, 20000));
	const std::string window = findWindow ("Zorvani");
	ASSERT_FALSE (window.empty ());

	keys (window, "key ctrl+s");
	ASSERT_TRUE (waitForFile (asked)) << "saved without asking";
	const Bytes question = readBytes (asked);
	EXPECT_NE (std::string (question.begin (), question.end ()).find ("\"live.vstpreset\" already exists"),
	           std::string::npos);
	std::this_thread::sleep_for (std::chrono::milliseconds (300));
	EXPECT_TRUE (holdsState (live, sampleState ())) << "replaced although the answer was no";

	writeText (yes, "");
	::unlink (asked.c_str ());
	keys (window, "key ctrl+s");
	ASSERT_TRUE (waitForFile (asked));
	for (int i = 0; i < 100 && holdsState (live, sampleState ()); ++i)
		std::this_thread::sleep_for (std::chrono::milliseconds (50));
	EXPECT_TRUE (holdsState (live, DeviceState ())) << "not replaced after yes";
	EXPECT_EQ (app->stop (SIGTERM), 0) << app->errorOutput ();
}

TEST_F (StandaloneWindowTest, WithoutZenityThePathFieldAsksBeforeReplacing)
{
	const std::string empty = folder.path () + "/empty-bin";
	::mkdir (empty.c_str (), 0755);
	// The field suggests Zorvani.vstpreset in the user's preset folder, where it exists.
	::mkdir (userPresets ().c_str (), 0755);
	const std::string existing = writePresetFile (userPresets () + "/Zorvani.vstpreset", sampleState ());
	auto app = startApp (empty);
	ASSERT_TRUE (probe.waitForMessages (1570, 20000));
	const std::string window = findWindow ("Zorvani");
	ASSERT_FALSE (window.empty ());

	keys (window, "key ctrl+s");
	const std::string field = findWindow ("Zorvani: save preset");
	ASSERT_FALSE (field.empty ());
	keys (field, "key Return", 200, 40);
	const std::string question = findWindow ("Zorvani: replace preset\\?");
	ASSERT_FALSE (question.empty ()) << "saved without asking";
	EXPECT_TRUE (holdsState (existing, sampleState ()));
	keys (question, "key Return", 200, 40);
	for (int i = 0; i < 100 && holdsState (existing, sampleState ()); ++i)
		std::this_thread::sleep_for (std::chrono::milliseconds (50));
	EXPECT_TRUE (holdsState (existing, DeviceState ())) << "not replaced after Return";
	EXPECT_EQ (app->stop (SIGTERM), 0) << app->errorOutput ();
}

TEST (StandaloneWindow, ALostXConnectionEndsTheApplicationWithTheFinalSave)
{
	ASSERT_TRUE (programExists ("Xvfb") && programExists ("jackd"));
	TemporaryFolder folder;
	auto display = std::make_unique<PrivateXServer> (1280, 1024);
	PrivateJackServer server;
	ProbeClient probe;
	ASSERT_TRUE (display->isRunning () && server.isRunning () && probe.isOpen ());
	ChildProgram app ({kApp, "--connect-out", probe.inputName (), "--connect-in", probe.outputName (), "--save-after",
	                   "60000"},
	                  {"DISPLAY=" + display->getName (), "XDG_CONFIG_HOME=" + folder.path ()});
	ASSERT_TRUE (probe.waitForMessages (1570, 20000));
	probe.send ({0x9C, 5, 127});
	ASSERT_TRUE (waitForMessage (probe, {0x9C, 5, 127}));
	display.reset ();
	EXPECT_EQ (app.wait (10000), 1) << app.errorOutput ();
	EXPECT_NE (app.errorOutput ().find ("the connection to the X server was lost"), std::string::npos)
	    << app.errorOutput ();
	DeviceState saved;
	ASSERT_TRUE (stateOfPresetFile (folder.path () + "/zorvani/state.vstpreset", saved)) << "no final save";
	EXPECT_TRUE (saved.chips[0].switches[4]);
}

// The status line and quitting while a full send is on its way to the device.

TEST_F (StandaloneWindowTest, TheStatusLineTellsOfAFullSendOnlyWhenItReachedAPort)
{
	struct Case
	{
		const char* name;
		const char* rememberedOut; // the settings' MIDI Out port
		const char* shown;         // the status line once the start's send has left
	};
	const std::vector<Case> cases {
	    {"no port chosen", "", "^MIDI Out not connected"},
	    {"a remembered port that is not there", "usbmidi:in", "^Waiting for usbmidi:in \\(not connected\\)"},
	};
	::mkdir ((folder.path () + "/config").c_str (), 0700);
	::mkdir ((folder.path () + "/config/zorvani").c_str (), 0700);
	for (const Case& c : cases)
	{
		writeText (folder.path () + "/config/zorvani/settings", std::string ("midi-out=") + c.rememberedOut + "\n");
		// Unpaced: the start's send is out within the first cycles, long before the line is looked at.
		auto app = startAppWith ({"--midi-rate", "off"}, "/usr/bin:/bin");
		EXPECT_FALSE (findWindowMatching (c.shown).empty ()) << c.name;
		EXPECT_TRUE (findWindowMatching ("Last full send", 2000).empty ()) << c.name;
		EXPECT_EQ (app->stop (SIGTERM), 0) << app->errorOutput ();
	}
}

TEST_F (StandaloneWindowTest, CtrlQDuringAFullSendQuitsOnceItIsOutAndASecondCtrlQQuitsAtOnce)
{
	const Bytes defaults = hostFullSend (DeviceState (), folder.path ());
	const size_t messages = splitMidi (defaults).size ();
	// At 1000 bytes a second the start's full send takes more than seven seconds.
	auto app = startAppWith ({"--connect-out", probe.inputName (), "--midi-rate", "1000"}, "/usr/bin:/bin");
	const std::string window = findWindow ("Zorvani");
	ASSERT_FALSE (window.empty ());
	ASSERT_TRUE (probe.waitForMessages (1, 20000));
	keys (window, "key ctrl+q");
	EXPECT_FALSE (findWindowMatching ("Sending [0-9]+ of [0-9]+ messages .* Quitting after the send").empty ());
	EXPECT_EQ (app->wait (30000), 0) << app->errorOutput ();
	EXPECT_TRUE (joined (probe.received ()) == defaults);

	// At 100 bytes a second it would take more than a minute: asked again, the application does not wait.
	const size_t before = probe.receivedCount ();
	auto again = startAppWith ({"--connect-out", probe.inputName (), "--midi-rate", "100"}, "/usr/bin:/bin");
	const std::string second = findWindow ("Zorvani");
	ASSERT_FALSE (second.empty ());
	ASSERT_TRUE (probe.waitForMessages (before + 1, 20000));
	keys (second, "key ctrl+q");
	EXPECT_FALSE (findWindowMatching ("Quitting after the send").empty ());
	keys (second, "key ctrl+q");
	EXPECT_EQ (again->wait (10000), 0) << again->errorOutput ();
	EXPECT_LT (probe.receivedCount (), before + messages);
}

// Presets from the window: where they are saved, what opening one does to the edits before it.

TEST_F (StandaloneWindowTest, CtrlSSavesWhereThePresetMenuLooksAndNamesThePresetAsTheBarsSaveDoes)
{
	// A zenity that takes the suggested file as it is, as a user who presses Return.
	const std::string bin = folder.path () + "/bin";
	::mkdir (bin.c_str (), 0755);
	writeText (bin + "/zenity", "#!/bin/sh\nfor a; do case \"$a\" in --filename=*) printf '%s\\n' \"${a#--filename=}\";; "
	                            "esac; done\n");
	::chmod ((bin + "/zenity").c_str (), 0755);
	auto app = startApp (bin + ":/usr/bin:/bin");
	ASSERT_TRUE (probe.waitForMessages (1570, 20000));
	const std::string window = findWindow ("Zorvani");
	ASSERT_FALSE (window.empty ());

	keys (window, "key ctrl+s");
	const std::string saved = userPresets () + "/Zorvani.vstpreset";
	ASSERT_TRUE (waitForFile (saved)) << "not saved in the user's preset folder";
	PresetContents contents;
	for (int i = 0; i < 100 && !readPresetBytes (readBytes (saved), contents); ++i)
		std::this_thread::sleep_for (std::chrono::milliseconds (20));
	// As the preset bar's SAVE writes it: the processor's state and the meta information naming it.
	EXPECT_EQ (contents.metaInfo, presetMetaInfo ("Zorvani", "User", ""));
	EXPECT_TRUE (contents.controllerState.empty ());
	DeviceState state;
	EXPECT_TRUE (stateOfPresetFile (saved, state));
	EXPECT_TRUE (stateBytes (state) == stateBytes (DeviceState ()));
	EXPECT_EQ (app->stop (SIGTERM), 0) << app->errorOutput ();
}

TEST_F (StandaloneWindowTest, OpeningAPresetIsOneStepThatCtrlZTakesBack)
{
	auto app = startApp (fakeZenity ());
	ASSERT_TRUE (probe.waitForMessages (1570, 20000));
	const std::string window = findWindow ("Zorvani");
	ASSERT_FALSE (window.empty ());

	writeText (answerFile (), writePresetFile (folder.path () + "/sample.vstpreset", sampleState ()) + "\n");
	keys (window, "key ctrl+o");
	ASSERT_TRUE (probe.waitForMessages (2 * 1570, 20000));
	const size_t before = probe.receivedCount ();
	keys (window, "key ctrl+z");
	// The values the preset changed go back to the device through the edit path.
	EXPECT_TRUE (probe.waitForMessages (before + 1, 10000)) << "Ctrl+Z did nothing";
	keys (window, "key ctrl+q");
	EXPECT_EQ (app->wait (10000), 0) << app->errorOutput ();
	DeviceState saved;
	ASSERT_TRUE (stateOfPresetFile (folder.path () + "/config/zorvani/state.vstpreset", saved));
	EXPECT_TRUE (stateBytes (saved) == stateBytes (DeviceState ())) << "the preset was not taken back";
}

TEST_F (StandaloneWindowTest, APresetThatDoesNotOpenAtTheStartIsNamedInTheWindowOverTheSavedState)
{
	// A state saved before, which the window keeps.
	const std::string config = folder.path () + "/config/zorvani";
	::mkdir ((folder.path () + "/config").c_str (), 0700);
	::mkdir (config.c_str (), 0700);
	writePresetFile (config + "/state.vstpreset", sampleState ());
	Bytes half = readBytes (writePresetFile (folder.path () + "/whole.vstpreset", sampleState ()));
	half.resize (half.size () / 2);
	writeBytes (folder.path () + "/damaged.vstpreset", half);
	struct Case
	{
		std::string preset;
		const char* shown; // a regular expression for the status line
	};
	const std::vector<Case> cases {
	    {folder.path () + "/missing.vstpreset", "cannot open .*/missing.vstpreset: there is no such file or folder"},
	    {folder.path () + "/damaged.vstpreset", "cannot open .*/damaged.vstpreset: "},
	};
	for (const Case& c : cases)
	{
		auto app = startAppWith ({"--preset", c.preset}, "/usr/bin:/bin");
		EXPECT_FALSE (findWindowMatching (c.shown).empty ()) << c.preset << ": " << app->errorOutput ();
		EXPECT_EQ (app->stop (SIGTERM), 0) << app->errorOutput ();
		EXPECT_TRUE (holdsState (config + "/state.vstpreset", sampleState ())) << c.preset;
	}
}

TEST_F (StandaloneWindowTest, QuittingWithASoundTheStateCannotKeepOffersToSaveItAsAPreset)
{
	// The configuration "folder" is a file: the state cannot be saved.
	writeText (folder.path () + "/config-file", "");
	const std::string bin = folder.path () + "/bin";
	::mkdir (bin.c_str (), 0755);
	const std::string asked = folder.path () + "/asked", yes = folder.path () + "/yes";
	writeText (bin + "/zenity", "#!/bin/sh\nif [ \"$1\" = --question ]; then printf '%s\\n' \"$@\" > '" + asked +
	                                "'; [ -e '" + yes + "' ]; exit $?; fi\ncat '" + answerFile () + "'\n");
	::chmod ((bin + "/zenity").c_str (), 0755);
	const std::string kept = folder.path () + "/kept.vstpreset";
	writeText (answerFile (), kept + "\n");
	for (const bool saveFirst : {false, true})
	{
		if (saveFirst)
			writeText (yes, "");
		::unlink (asked.c_str ());
		const size_t before = probe.receivedCount ();
		auto app = startAppWith ({"--connect-out", probe.inputName (), "--connect-in", probe.outputName ()},
		                         bin + ":/usr/bin:/bin", folder.path () + "/config-file");
		const std::string window = findWindow ("Zorvani");
		ASSERT_FALSE (window.empty ());
		EXPECT_FALSE (findWindowMatching ("the state will not be saved").empty ());
		ASSERT_TRUE (probe.waitForMessages (before + 1570, 20000));
		// A switch note from a sequencer changes the sound; it passes through to the device.
		probe.send ({0x9C, 5, 127});
		ASSERT_TRUE (probe.waitForMessages (before + 1571, 10000));
		keys (window, "key ctrl+q");
		ASSERT_TRUE (waitForFile (asked)) << "quit without asking";
		const Bytes question = readBytes (asked);
		EXPECT_NE (std::string (question.begin (), question.end ()).find ("Save it as a preset first?"),
		           std::string::npos);
		// The state was not saved either way: the exit code says so.
		EXPECT_EQ (app->wait (10000), 1) << app->errorOutput ();
		DeviceState saved;
		EXPECT_EQ (stateOfPresetFile (kept, saved), saveFirst);
		EXPECT_EQ (saved.chips[0].switches[4], saveFirst);
	}
}

TEST_F (StandaloneWindowTest, TheCurrentPresetIsNamedAgainAfterARestart)
{
	const std::string preset = writePresetFile (folder.path () + "/sample.vstpreset", sampleState ());
	auto app = startAppWith ({"--preset", preset}, "/usr/bin:/bin");
	ASSERT_FALSE (findWindow ("sample - Zorvani").empty ());
	EXPECT_EQ (app->stop (SIGTERM), 0) << app->errorOutput ();

	// The saved state names the preset it came from; its values are still the preset's.
	auto again = startAppWith ({}, "/usr/bin:/bin");
	EXPECT_FALSE (findWindow ("sample - Zorvani").empty ()) << "the preset's name was forgotten";
	EXPECT_EQ (again->stop (SIGTERM), 0) << again->errorOutput ();

	// A preset file that went away names nothing.
	::unlink (preset.c_str ());
	auto third = startAppWith ({}, "/usr/bin:/bin");
	EXPECT_FALSE (findWindow ("Zorvani").empty ());
	EXPECT_EQ (third->stop (SIGTERM), 0) << third->errorOutput ();
}

} // namespace
