// zorvani-seqprobe: the ALSA engine with the plug-in's processor against the kernel's sequencer,
// for the tests run in the virtual machine (tests/vm/sequencer-test.sh).
//
//   zorvani-seqprobe save OUT         the full send to OUT, then the slot save command; exits once
//                                     every message has left ("written N lost M")
//   zorvani-seqprobe input OUT IN S   output to OUT, input from IN; prints "ready", then waits S
//                                     seconds for input and prints "sysex N SIZE" for what arrived
#include "standalone/alsaengine.h"
#include "standalone/plugininstance.h"

#include "device/paramids.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

using namespace Zorvani;
using namespace std::chrono_literals;

namespace {

/** Until the processor has nothing more to send and the stage is empty, or seconds passed. */
bool waitUntilQuiet (AlsaEngine& engine, int seconds)
{
	const auto giveUpAt = std::chrono::steady_clock::now () + std::chrono::seconds (seconds);
	Steinberg::uint64 written = ~Steinberg::uint64 (0);
	auto quietSince = std::chrono::steady_clock::now ();
	while (std::chrono::steady_clock::now () < giveUpAt)
	{
		std::this_thread::sleep_for (20ms);
		const Steinberg::uint64 now = engine.getDriver ().messagesWritten.load ();
		if (now != written || engine.getDriver ().hasQueuedOutput ())
		{
			written = now;
			quietSince = std::chrono::steady_clock::now ();
		}
		else if (std::chrono::steady_clock::now () - quietSince > 500ms)
			return true;
	}
	return false;
}

int fail (const std::string& why)
{
	std::fprintf (stderr, "zorvani-seqprobe: %s\n", why.c_str ());
	return 1;
}

} // namespace

int main (int argc, char** argv)
{
	const std::string mode = argc > 1 ? argv[1] : "";
	if (!((mode == "save" && argc == 3) || (mode == "input" && argc == 5)))
		return fail ("usage: zorvani-seqprobe save OUT | input OUT IN SECONDS");
	PluginInstance instance (false);
	AlsaEngine engine (instance.getComponent (), instance.getProcessor ());
	std::string error;
	if (!instance.isValid () || !engine.open ("Zorvani probe", mode == "input", error) ||
	    !engine.connect (PortDirection::kDeviceInputs, argv[2], error) ||
	    (mode == "input" && !engine.connect (PortDirection::kControllerOutputs, argv[3], error)) ||
	    !engine.start (error))
		return fail (error.empty () ? "cannot set up" : error);
	if (!waitUntilQuiet (engine, 30))
		return fail ("the full send did not end");
	if (mode == "save")
	{
		engine.getDriver ().edits.push ({kSaveSlotId, 1.0});
		engine.getDriver ().edits.push ({kSaveSlotId, 0.0});
		if (!waitUntilQuiet (engine, 30))
			return fail ("the save command did not end");
	}
	else
	{
		std::printf ("ready\n");
		std::fflush (stdout);
		std::this_thread::sleep_for (std::chrono::seconds (std::atoi (argv[4])));
		waitUntilQuiet (engine, 10);
		std::printf ("sysex %llu %u\n", static_cast<unsigned long long> (engine.getSysexReceived ()),
		             engine.getLastSysexSize ());
	}
	engine.close ();
	std::printf ("written %llu lost %llu refusals %llu late %llu\n",
	             static_cast<unsigned long long> (engine.getDriver ().messagesWritten.load ()),
	             static_cast<unsigned long long> (engine.getDriver ().messagesDropped.load ()),
	             static_cast<unsigned long long> (engine.getSequencerRefusals ()),
	             static_cast<unsigned long long> (engine.getLateBlocks ()));
	return 0;
}
