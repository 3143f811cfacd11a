// What the application keeps of the device's configuration: the state saved while it runs and
// when it ends, a damaged state set aside, a second instance that leaves the state alone, a state
// that cannot be saved, and presets that move between a DAW and the application.
#include "standalonefixture.h"

#include "hosting/controllersession.h"
#include "hosting/hostsession.h"
#include "plugin/cids.h"

#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/vstpresetfile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace Zorvani;
using namespace Zorvani::StandaloneFixture;

namespace {

TEST_F (StandaloneTest, ADamagedStateIsSetAsideAndTheDeviceHearsNothingButTheUsersEdits)
{
	::mkdir ((folder.path () + "/config").c_str (), 0700);
	::mkdir ((folder.path () + "/config/zorvani").c_str (), 0700);
	const Bytes garbage {'n', 'o', 't', ' ', 'a', ' ', 'p', 'r', 'e', 's', 'e', 't'};
	// And a state cut short, as a full disk or a crash of another program leaves it.
	Bytes cut = readBytes (writePresetFile (folder.path () + "/whole.vstpreset", sampleState ()));
	ASSERT_GT (cut.size (), 500u);
	cut.resize (500);
	auto connected = [this] (const std::string& port) {
		return jack_port_connected (jack_port_by_name (probe->getClient (), port.c_str ())) > 0;
	};
	for (const Bytes& damaged : {garbage, cut})
	{
		for (const std::string& name : filesIn (folder.path () + "/config/zorvani"))
			::unlink ((folder.path () + "/config/zorvani/" + name).c_str ());
		writeBytes (statePath (), damaged);
		const size_t before = probe->receivedCount ();
		auto app = startApp ();
		for (int i = 0; i < 4000 && !(connected (probe->inputName ()) && connected (probe->outputName ())); ++i)
			std::this_thread::sleep_for (std::chrono::milliseconds (5));
		ASSERT_TRUE (connected (probe->inputName ()) && connected (probe->outputName ()));
		// The device keeps what it holds: the defaults would replace it. An edit, controller 7
		// on MIDI channel 13 (chip 1's volume), is all it hears; it is made again until the
		// application, which sends nothing of its own, runs and answers it.
		for (int i = 0; i < 100 && probe->receivedCount () == before; ++i)
		{
			probe->send ({0xBC, 7, 64});
			probe->waitForMessages (before + 1, 200);
		}
		ASSERT_EQ (app->stop (SIGTERM), 0);
		const auto received = probe->received ();
		ASSERT_GT (received.size (), before);
		size_t others = 0;
		for (size_t i = before; i < received.size (); ++i)
			others += received[i].bytes != MidiBytes {0xBC, 7, 63};
		EXPECT_EQ (others, 0u) << "messages other than the edit's";
		const std::string errors = app->errorOutput ();
		EXPECT_NE (errors.find ("is damaged or not a Zorvani state"), std::string::npos) << errors;
		EXPECT_EQ (lineCount (errors), 1u) << errors;
		bool setAside = false;
		for (const std::string& name : filesIn (folder.path () + "/config/zorvani"))
			if (name.rfind ("state.vstpreset.damaged-", 0) == 0)
				setAside = readBytes (folder.path () + "/config/zorvani/" + name) == damaged;
		EXPECT_TRUE (setAside);
		DeviceState saved;
		EXPECT_TRUE (stateOfPresetFile (statePath (), saved));
	}
}

TEST_F (StandaloneTest, KillingTheApplicationWhileItWritesTheStateNeverLeavesAFileThatFailsToLoad)
{
	std::mt19937 random (12345);
	std::atomic<bool> playing {true};
	// Switch notes all the time: every one changes the state, which is written at once.
	std::thread player ([&] {
		for (int i = 0; playing; ++i)
		{
			probe->send ({0x9C, uint8 (1 + i % 10), uint8 (i % 3 ? 100 : 10)});
			std::this_thread::sleep_for (std::chrono::milliseconds (2));
		}
	});
	int kills = 0;
	for (int round = 0; round < 12; ++round)
	{
		auto app = startApp ({"--save-after", "0"});
		// Killed only once it runs: a JACK client killed inside jack_client_open leaves the
		// library's shared metadata database locked for every later client on the machine.
		for (int i = 0; i < 2000 && jack_port_connected (
		                                jack_port_by_name (probe->getClient (), probe->inputName ().c_str ())) == 0;
		     ++i)
			std::this_thread::sleep_for (std::chrono::milliseconds (5));
		// The first round lets the application write its state once, however slow the machine: the
		// later rounds kill it at any moment of a write, and the last start needs a state to load.
		for (int i = 0; round == 0 && i < 2000 && !fileExists (statePath ()); ++i)
			std::this_thread::sleep_for (std::chrono::milliseconds (5));
		std::this_thread::sleep_for (std::chrono::milliseconds (random () % 300));
		if (app->stop (SIGKILL) == 128 + SIGKILL)
			++kills;
		if (fileExists (statePath ()))
		{
			DeviceState saved;
			EXPECT_TRUE (stateOfPresetFile (statePath (), saved)) << "round " << round;
		}
	}
	playing = false;
	player.join ();
	EXPECT_EQ (kills, 12);
	ASSERT_TRUE (fileExists (statePath ()));
	// The next start clears what the killed writes left behind.
	const size_t before = probe->receivedCount ();
	auto app = startApp ();
	nextFullSend (1570, before);
	EXPECT_EQ (app->stop (SIGTERM), 0) << app->errorOutput ();
	EXPECT_EQ (filesIn (folder.path () + "/config/zorvani"), std::vector<std::string> {"state.vstpreset"});
}

TEST_F (StandaloneTest, ASteadyStreamOfChangesIsSavedWithinSecondsWhileItGoesOn)
{
	auto app = startApp ({"--save-after", "1000"});
	nextFullSend (1570);
	// Switch 5 of chip 1 on once, then switch 4 toggled every 100 ms: the state never rests
	// for the quiet second.
	std::atomic<bool> playing {true};
	std::thread player ([&] {
		probe->send ({0x9C, 5, 127});
		for (int i = 0; playing; ++i)
		{
			std::this_thread::sleep_for (std::chrono::milliseconds (100));
			probe->send ({0x9C, 4, uint8 (i % 2 ? 127 : 10)});
		}
	});
	bool saved = false;
	for (int i = 0; i < 60 && !saved; ++i) // six seconds
	{
		std::this_thread::sleep_for (std::chrono::milliseconds (100));
		DeviceState state;
		saved = stateOfPresetFile (statePath (), state) && state.chips[0].switches[4];
	}
	playing = false;
	player.join ();
	EXPECT_TRUE (saved) << "the state file kept its old contents while the changes went on";
	EXPECT_EQ (app->stop (SIGTERM), 0) << app->errorOutput ();
}

TEST_F (StandaloneTest, AClosedTerminalEndsTheApplicationWithTheFinalSave)
{
	auto app = startApp ({"--save-after", "60000"});
	nextFullSend (1570);
	probe->send ({0x9C, 5, 127});
	ASSERT_TRUE (waitForMessage (*probe, {0x9C, 5, 127}));
	EXPECT_EQ (app->stop (SIGHUP), 0) << app->errorOutput ();
	DeviceState saved;
	ASSERT_TRUE (stateOfPresetFile (statePath (), saved));
	EXPECT_TRUE (saved.chips[0].switches[4]);
}

TEST_F (StandaloneTest, ASecondInstanceRunsWithoutSavingTheStateAndSaysSo)
{
	auto first = startApp ();
	nextFullSend (1570);
	ASSERT_TRUE (probe->waitForMessages (1570, 5000, 1500)); // and the first state written
	const Bytes firstState = readBytes (statePath ());
	ASSERT_FALSE (firstState.empty ());
	// A write of the first instance in progress, as the second one starts.
	const std::string inProgress = statePath () + ".tmp-Ab12Cd";
	writeText (inProgress, "half");

	const std::string preset = writePresetFile (folder.path () + "/sample.vstpreset", sampleState ());
	auto second = startApp ({"--preset", preset, "--save-after", "0"});
	nextFullSend (1570, 1570);
	EXPECT_EQ (second->stop (SIGTERM), 0) << second->errorOutput ();
	const std::string errors = second->errorOutput ();
	EXPECT_NE (errors.find ("another Zorvani keeps the state in " + statePath ()), std::string::npos) << errors;
	EXPECT_TRUE (readBytes (statePath ()) == firstState) << "the second instance wrote the state";
	EXPECT_TRUE (fileExists (inProgress)) << "the second instance removed the first one's temporary file";

	// The first instance still saves; once it has gone, the next start owns the state again.
	probe->send ({0x9C, 5, 127});
	ASSERT_TRUE (waitForMessage (*probe, {0x9C, 5, 127}));
	EXPECT_EQ (first->stop (SIGTERM), 0) << first->errorOutput ();
	DeviceState saved;
	ASSERT_TRUE (stateOfPresetFile (statePath (), saved));
	EXPECT_TRUE (saved.chips[0].switches[4]);
	auto third = startApp ();
	nextFullSend (1570, probe->receivedCount ());
	EXPECT_EQ (third->stop (SIGTERM), 0);
	EXPECT_EQ (third->errorOutput (), "");
}

TEST_F (StandaloneTest, PresetsMoveBetweenADawAndTheApplication)
{
	const DeviceState state = sampleState ();
	// A DAW's preset: saved from the bundle's components through the SDK's preset code.
	const std::string dawPreset = folder.path () + "/daw.vstpreset";
	{
		Host::ProcessorSession processor (loadedModule (), kProcessorUID);
		ASSERT_TRUE (processor.restoreState (stateBytes (state)));
		Host::ControllerSession controller (loadedModule (), processor);
		ASSERT_TRUE (controller.isValid ());
		MemoryStream stream;
		ASSERT_TRUE (
		    PresetFile::savePreset (&stream, kProcessorUID, processor.getComponent (), controller.getController ()));
		writeBytes (dawPreset, readAll (stream));
	}
	// ... opens in the application, which sends it and keeps it as its state.
	const Bytes expected = hostFullSend (state, folder.path ());
	auto app = startApp ({"--preset", dawPreset});
	EXPECT_TRUE (nextFullSend (splitMidi (expected).size ()) == expected);
	ASSERT_EQ (app->stop (SIGTERM), 0) << app->errorOutput ();

	// The application's file opens in a fresh instance through the plug-in's interfaces, as a DAW opens it.
	const Bytes written = readBytes (statePath ());
	ASSERT_FALSE (written.empty ());
	Host::ProcessorSession processor (loadedModule (), kProcessorUID);
	Host::ControllerSession controller (loadedModule (), processor);
	ASSERT_TRUE (controller.isValid ());
	MemoryStream stream (const_cast<uint8*> (written.data ()), TSize (written.size ()));
	ASSERT_TRUE (
	    PresetFile::loadPreset (&stream, kProcessorUID, processor.getComponent (), controller.getController ()));
	EXPECT_EQ (processor.saveState (), stateBytes (state));
	EXPECT_DOUBLE_EQ (controller.getController ()->getParamNormalized (113), 0.5);
	EXPECT_DOUBLE_EQ (controller.getController ()->getParamNormalized (203), 1.0);
}

TEST_F (StandaloneTest, AStateThatCannotBeSavedEndsWithExitCodeOne)
{
	// The configuration "folder" is a file: nothing can be made inside it, not even by root.
	writeText (folder.path () + "/not-a-folder", "");
	ChildProgram app ({kApp, "--no-gui", "--connect-out", probe->inputName (), "--save-after", "0"},
	                  {"XDG_CONFIG_HOME=" + folder.path () + "/not-a-folder"});
	nextFullSend (splitMidi (hostFullSend (DeviceState (), folder.path ())).size ());
	EXPECT_EQ (app.stop (SIGTERM), 1) << app.errorOutput ();
	EXPECT_NE (app.errorOutput ().find ("cannot"), std::string::npos) << app.errorOutput ();
}

} // namespace
