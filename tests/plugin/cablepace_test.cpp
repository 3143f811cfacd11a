// The cable's pace through the loaded bundle, set as a user sets it: in the
// controller's own state, which a host restores with the project and whose
// pace the controller hands the processor through the host's connection of the
// two. What leaves "MIDI Out" is turned into raw MIDI bytes at the sample
// frame it leaves at, as a host hands it to the port.
#include "support/heapcount.h"
#include "support/loadedprocessor.h"
#include "support/sendcheck.h"
#include "device/cablepace.h"
#include "device/paramids.h"
#include "hosting/controllersession.h"
#include "hosting/midicodec.h"
#include "plugin/controller.h"

#include "base/source/fstreamer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Zorvani;
using namespace Zorvani::TestSupport;

namespace {

/** The controller's own state as a project holds it: version, zoom, page and, from version 2 on,
    the cable's pace. */
std::vector<uint8> ownState (uint32 pace, int32 version = kControllerStateVersion)
{
	MemoryStream stream;
	IBStreamer streamer (&stream, kLittleEndian);
	streamer.writeInt32 (version);
	streamer.writeDouble (1.5);
	streamer.writeInt32 (1);
	if (version >= 2)
		streamer.writeInt32u (pace);
	return readAll (stream);
}

struct TimedMessage
{
	uint64 frame;
	Bytes bytes;
};

/** A processor and its controller, connected as a host connects them, at a sample rate. */
struct PacedPlugin
{
	explicit PacedPlugin (double sampleRate = 48000.0, size_t listCapacity = Host::ProcessHarness::kDefaultOutputEvents)
	: p (listCapacity, sampleRate)
	{
	}

	LoadedProcessor p;
	Host::ControllerSession controller {loadedModule (), p.session};
	uint64 clock = 0;

	/** One block; its messages as raw MIDI at their frames, appended to out. */
	void run (int32 block, std::vector<TimedMessage>& out)
	{
		const std::vector<Event>& events = p.run (block);
		EXPECT_EQ (checkCallEvents (events, block), "");
		for (const Event& e : events)
		{
			Bytes bytes;
			if (Host::appendRawMidi (e, bytes))
				out.push_back ({clock + uint64 (e.sampleOffset), bytes});
		}
		clock += uint64 (block);
	}

	/** Blocks until the output has rested for two seconds; everything that left. */
	std::vector<TimedMessage> runUntilQuiet (int32 block, double sampleRate)
	{
		std::vector<TimedMessage> out;
		const auto rest = uint64 (2 * sampleRate);
		uint64 lastSent = 0;
		for (int call = 0; call < 400000 && clock - lastSent < rest; ++call)
		{
			const size_t before = out.size ();
			run (block, out);
			if (out.size () != before)
				lastSent = clock;
		}
		return out;
	}
};

std::vector<Bytes> bytesOf (const std::vector<TimedMessage>& messages)
{
	std::vector<Bytes> bytes;
	for (const TimedMessage& message : messages)
		bytes.push_back (message.bytes);
	return bytes;
}

/** The full send of a new processor as it leaves without a pace. */
const std::vector<Bytes>& unpacedFullSend ()
{
	static const std::vector<Bytes> send = [] {
		PacedPlugin plugin;
		return bytesOf (plugin.runUntilQuiet (512, 48000.0));
	}();
	return send;
}

/** Problems of the messages' timing against a cable of rate bytes a second: a message before the
    one ahead of it, or a window of window frames that carries more than the rate lets through
    plus the one message that starts last in it. */
std::string checkPace (const std::vector<TimedMessage>& messages, uint32 rate, double sampleRate, uint64 window)
{
	for (size_t i = 1; i < messages.size (); ++i)
		if (messages[i].frame < messages[i - 1].frame)
			return "message " + std::to_string (i) + " leaves before the one ahead of it";
	const double allowed = double (rate) * double (window) / sampleRate;
	for (size_t i = 0; i < messages.size (); ++i)
	{
		uint64 bytes = 0;
		size_t j = i;
		for (; j < messages.size () && messages[j].frame < messages[i].frame + window; ++j)
			bytes += messages[j].bytes.size ();
		const uint64 withoutLast = bytes - messages[j - 1].bytes.size ();
		if (double (withoutLast) > allowed)
			return std::to_string (withoutLast) + " bytes plus one message in the " + std::to_string (window) +
			       " frames from frame " + std::to_string (messages[i].frame) + ", where the cable carries " +
			       std::to_string (allowed);
	}
	return {};
}

} // namespace

TEST (CablePace, AFullSendLeavesWithTheSameBytesAtTheCablesPace)
{
	struct Case
	{
		int32 block;
		double sampleRate;
		uint32 rate;
	} cases[] = {
	    {16, 48000.0, kDinBytesPerSecond},   {64, 44100.0, kDinBytesPerSecond},  {256, 48000.0, kDinBytesPerSecond},
	    {333, 88200.0, kDinBytesPerSecond},  {1024, 96000.0, kDinBytesPerSecond}, {4096, 44100.0, kDinBytesPerSecond},
	    {4096, 192000.0, kDinBytesPerSecond}, {128, 48000.0, 1000},              {4096, 48000.0, 31250},
	    {512, 44100.0, 200000},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (std::to_string (c.block) + " frames at " + std::to_string (c.sampleRate) + " Hz, " +
		              std::to_string (c.rate) + " bytes a second");
		PacedPlugin plugin (c.sampleRate);
		ASSERT_TRUE (plugin.controller.restoreOwnState (ownState (c.rate)));
		const std::vector<TimedMessage> sent = plugin.runUntilQuiet (c.block, c.sampleRate);

		EXPECT_EQ (bytesOf (sent), unpacedFullSend ());
		for (double seconds : {0.01, 0.1, 1.0})
			EXPECT_EQ (checkPace (sent, c.rate, c.sampleRate, uint64 (seconds * c.sampleRate)), "") << seconds << " s";
		// Paced, not merely reordered: it lasts as long as the cable needs for all but the last message.
		uint64 total = 0;
		for (const TimedMessage& m : sent)
			total += m.bytes.size ();
		ASSERT_FALSE (sent.empty ());
		const double seconds = double (sent.back ().frame - sent.front ().frame) / c.sampleRate;
		EXPECT_GE (seconds, double (total - sent.back ().bytes.size ()) / c.rate - 0.001);
		EXPECT_LE (seconds, double (total) / c.rate + 0.2) << "the send dawdles behind the cable";
	}
}

// The same script of host input into a processor that was never told of a pace and one whose
// controller turned the pace on and off again: the same events in every call.
TEST (CablePace, WithThePaceOffEveryCallIsAsWithoutIt)
{
	struct Script
	{
		const char* name;
		size_t listCapacity;
	} scripts[] = {{"a list of room enough", Host::ProcessHarness::kDefaultOutputEvents}, {"a list of five", 5}};
	for (const Script& script : scripts)
	{
		SCOPED_TRACE (script.name);
		LoadedProcessor plain (script.listCapacity);
		PacedPlugin toggled (48000.0, script.listCapacity);
		ASSERT_TRUE (toggled.controller.restoreOwnState (ownState (kDinBytesPerSecond)));
		// A call without an output list takes the pace in and sends nothing: the full send waits.
		for (LoadedProcessor* p : {&plain, &toggled.p})
		{
			p->harness.withOutputEvents = false;
			p->run (64);
			p->harness.withOutputEvents = true;
		}
		ASSERT_TRUE (toggled.controller.restoreOwnState (ownState (0)));

		for (int call = 0; call < 120; ++call)
		{
			for (LoadedProcessor* p : {&plain, &toggled.p})
			{
				if (call % 7 == 3)
					p->harness.inputChanges.add (chipParamId (call % 4, kVolume), (call % 10) / 9.0, call % 64);
				if (call % 11 == 5)
					p->harness.inputChanges.add (chipParamId (1, 3), call % 2 ? 1.0 : 0.0, 9);
				if (call == 30)
					p->harness.inputChanges.add (gateParamId (2, kGateLength), 0.4);
				if (call == 50)
					p->harness.inputChanges.add (kLoadSlotId, 1.0);
				if (call % 13 == 0)
				{
					p->harness.addNoteOn (2, 60, 0.8f, 10);
					p->harness.addNoteOff (2, 60, 40);
				}
			}
			const std::vector<Event> expected = plain.run (64);
			const std::vector<Event>& actual = toggled.p.run (64);
			ASSERT_EQ (actual.size (), expected.size ()) << "call " << call;
			for (size_t i = 0; i < expected.size (); ++i)
			{
				Bytes a, b;
				Host::appendRawMidi (expected[i], a);
				Host::appendRawMidi (actual[i], b);
				EXPECT_EQ (b, a) << "call " << call << ", event " << i;
				EXPECT_EQ (actual[i].sampleOffset, expected[i].sampleOffset) << "call " << call << ", event " << i;
			}
		}
	}
}

TEST (CablePace, ThePaceIsKeptWithTheControllersOwnState)
{
	PacedPlugin first;
	ASSERT_TRUE (first.controller.restoreOwnState (ownState (1234)));
	const std::vector<uint8> saved = first.controller.saveOwnState ();
	ASSERT_EQ (saved.size (), size_t (kControllerStateSize));
	EXPECT_EQ (saved, ownState (1234));

	// A project opened again: its processor keeps the saved pace.
	PacedPlugin reopened;
	ASSERT_TRUE (reopened.controller.restoreOwnState (saved));
	const std::vector<TimedMessage> sent = reopened.runUntilQuiet (256, 48000.0);
	EXPECT_EQ (bytesOf (sent), unpacedFullSend ());
	EXPECT_EQ (checkPace (sent, 1234, 48000.0, 48000), "");

	struct Refused
	{
		const char* name;
		std::vector<uint8> bytes;
	} refused[] = {
	    {"a pace beyond any cable", ownState (kMaxBytesPerSecond + 1)},
	    {"a state cut inside the pace", std::vector<uint8> (saved.begin (), saved.end () - 1)},
	    {"a version to come", ownState (1234, kControllerStateVersion + 1)},
	};
	for (const Refused& r : refused)
	{
		EXPECT_FALSE (reopened.controller.restoreOwnState (r.bytes)) << r.name;
		EXPECT_EQ (reopened.controller.saveOwnState (), saved) << r.name;
	}

	// A project saved before the pace existed sends as fast as the host takes it.
	ASSERT_TRUE (reopened.controller.restoreOwnState (ownState (0, 1)));
	EXPECT_EQ (reopened.controller.saveOwnState (), ownState (0));
	reopened.p.harness.inputChanges.add (kSendConfigId, 1.0);
	std::vector<TimedMessage> unpaced;
	reopened.run (512, unpaced);
	EXPECT_GT (unpaced.size (), size_t (40)) << "the first call carries the SysEx, resets, 32 pairs, 8 values";
}

// The track's notes are of their moment: under the pace they pass at their own offsets while a
// full send waits for the cable, and the send still reaches the device whole, with a change
// made meanwhile.
TEST (CablePace, TrackNotesKeepTheirMomentDuringAPacedSend)
{
	PacedPlugin plugin;
	ASSERT_TRUE (plugin.controller.restoreOwnState (ownState (kDinBytesPerSecond)));
	std::vector<TimedMessage> sent;
	plugin.run (256, sent); // the first SysEx leaves; the cable is busy for about 460 ms
	plugin.p.harness.addNoteOn (0, 64, 0.5f, 100);
	plugin.p.harness.addNoteOff (0, 64, 200);
	plugin.p.harness.inputChanges.add (chipParamId (2, kVolume), 0.25, 7);
	std::vector<TimedMessage> call;
	plugin.run (256, call);
	ASSERT_EQ (call.size (), size_t (2));
	EXPECT_EQ (call[0].frame, plugin.clock - 256 + 100);
	EXPECT_EQ (call[1].frame, plugin.clock - 256 + 200);

	std::vector<TimedMessage> rest = plugin.runUntilQuiet (256, 48000.0);
	DeviceState expected;
	expected.setNormalized (chipParamId (2, kVolume), 0.25);
	DeviceFollower device;
	// The follower reads events; rebuild them from the raw bytes the port would carry.
	std::vector<TimedMessage> all = sent;
	all.insert (all.end (), rest.begin (), rest.end ());
	std::vector<Event> events;
	for (const TimedMessage& m : all)
	{
		Event e {};
		ASSERT_TRUE (Host::decodeMidi (m.bytes.data (), m.bytes.size (), e));
		events.push_back (e);
	}
	device.feed (events);
	EXPECT_EQ (device.compareWithState (expected), "");
	EXPECT_EQ (checkPace (rest, kDinBytesPerSecond, 48000.0, 48000), "");
}

TEST (CablePace, APacedSendTouchesNoHeap)
{
#ifndef ZORVANI_HAVE_ALLOCATOR_HOOKS
	GTEST_SKIP () << "needs the sanitizer allocator hooks (build with ZORVANI_SANITIZE)";
#endif
	PacedPlugin plugin;
	ASSERT_TRUE (plugin.controller.restoreOwnState (ownState (kDinBytesPerSecond)));
	long heap = 0;
	for (int call = 0; call < 1000; ++call) // 10.7 s of 512 frames: the whole send and the quiet after it
	{
		if (call == 300)
		{
			plugin.p.harness.inputChanges.add (kSaveSlotId, 1.0);
			plugin.p.harness.inputChanges.add (gateParamId (1, kGateNote), 0.3);
			plugin.p.harness.addNoteOn (12, 4, 1.0f, 3);
		}
		heap += heapOperationsDuring ([&] { plugin.p.run (512); });
	}
	EXPECT_EQ (heap, 0);
}
