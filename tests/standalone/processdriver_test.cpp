// The stand-alone application's real-time glue without a server: raw MIDI in,
// the window's edits in, process, raw MIDI out in time order, changes back to
// the window; and in no path a heap operation on the audio thread's side.
#include "support/devicedecoder.h"
#include "support/heapcount.h"
#include "standalone/appstatus.h"
#include "standalone/commands.h"
#include "standalone/editforwarder.h"
#include "standalone/fullsendwatch.h"
#include "standalone/plugininstance.h"
#include "standalone/processdriver.h"

#include "device/paramids.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Zorvani;
using Zorvani::TestSupport::heapOperationsDuring;

namespace {

using Message = std::vector<uint8>;

uint64 joinedSize (const std::vector<Message>& messages)
{
	uint64 size = 0;
	for (const Message& message : messages)
		size += message.size ();
	return size;
}

/** What a port would carry: messages with their frames, in the order written, kept in storage
    reserved beforehand so that recording them touches no heap. */
class RecordingSink : public IMidiSink
{
public:
	RecordingSink ()
	{
		bytes.reserve (1 << 22);
		entries.reserve (1 << 16);
	}
	WriteResult write (uint32 frame, const uint8* data, uint32 size) override
	{
		if (size > largest)
			return WriteResult::kNeverFits;
		if ((refuseAfter >= 0 && int (entries.size ()) >= refuseAfter) || entries.size () == entries.capacity () ||
		    bytes.size () + size > bytes.capacity ())
			return WriteResult::kBusy;
		entries.push_back ({frame, bytes.size (), size});
		bytes.insert (bytes.end (), data, data + size);
		return WriteResult::kWritten;
	}
	size_t size () const { return entries.size (); }
	uint32 frame (size_t i) const { return entries[i].frame; }
	Message message (size_t i) const
	{
		return Message (bytes.begin () + long (entries[i].offset),
		                bytes.begin () + long (entries[i].offset + entries[i].size));
	}
	Message last () const { return message (size () - 1); }
	void clear ()
	{
		bytes.clear ();
		entries.clear ();
	}
	/** Busy once it holds this many messages (-1: never); a message larger than largest never fits. */
	int refuseAfter = -1;
	uint32 largest = ~uint32 (0);

private:
	struct Entry
	{
		uint32 frame;
		size_t offset;
		uint32 size;
	};
	std::vector<uint8> bytes;
	std::vector<Entry> entries;
};

class ProcessDriverTest : public ::testing::Test
{
protected:
	void SetUp () override
	{
		ASSERT_TRUE (instance.isValid ());
		ASSERT_TRUE (driver.activate (48000.0));
		FUnknownPtr<IMidiMapping> mapping (static_cast<IEditController*> (instance.getController ()));
		driver.setMidiMapping (mapping);
		runUntilQuiet (); // the first full send
		sink.clear ();
	}

	int32 block (int32 frames = 64, const std::function<void ()>& inputs = {})
	{
		driver.beginBlock ();
		if (inputs)
			inputs ();
		return driver.runBlock (frames, sink);
	}
	void runUntilQuiet ()
	{
		for (int i = 0; i < 200 && block () > 0; ++i)
			;
	}
	/** The bytes must live until the block ends, as a JACK port buffer's do. */
	void midi (uint32 frame, const Message& bytes) { driver.addMidiInput (frame, bytes.data (), bytes.size ()); }

	PluginInstance instance {false};
	ProcessDriver driver {instance.getComponent (), instance.getProcessor ()};
	RecordingSink sink;
};

TEST_F (ProcessDriverTest, OutputLeavesInTimeOrderWithEachMessageWhole)
{
	// The processor adds a passed-through note at frame 40 before the direct message of an edit
	// at frame 0; the port must receive them in time order.
	driver.edits.push ({chipParamId (0, kVolume), 0.5});
	const Message note {0x90, 60, 100};
	block (64, [&] { midi (40, note); });
	ASSERT_EQ (sink.size (), 2u);
	EXPECT_EQ (sink.frame (0), 0u);
	EXPECT_EQ (sink.message (0), (Message {0xBC, 7, 63}));
	EXPECT_EQ (sink.frame (1), 40u);
	EXPECT_EQ (sink.message (1), (Message {0x90, 60, 100}));

	// SysEx in and out whole; channel messages of every kind pass through unchanged.
	sink.clear ();
	const std::vector<Message> passing {
	    {0xF0, 0x7D, 1, 2, 3, 0xF7}, {0x81, 60, 0}, {0xA2, 61, 70}, {0xB3, 1, 99}, {0xC4, 5}, {0xD5, 44},
	    {0xE6, 0x10, 0x40}};
	block (64, [&] {
		for (size_t i = 0; i < passing.size (); ++i)
			midi (uint32 (i), passing[i]);
	});
	ASSERT_EQ (sink.size (), passing.size ());
	for (size_t i = 0; i < passing.size (); ++i)
		EXPECT_EQ (sink.message (i), passing[i]) << i;

	// A note-on with velocity 0 ends the note, as MIDI means it.
	sink.clear ();
	const Message silentNote {0x92, 64, 0};
	block (64, [&] { midi (3, silentNote); });
	ASSERT_EQ (sink.size (), 1u);
	EXPECT_EQ (sink.message (0), (Message {0x82, 64, 0}));
}

TEST_F (ProcessDriverTest, MappedControllersAndSwitchNotesReachTheController)
{
	// Controller 21 on MIDI channel 13 is voice 1A's detune: a parameter change, not a pass-through.
	const Message detune {0xBC, 21, 100}, switchNote {0x9D, 3, 120};
	block (64, [&] { midi (10, detune); });
	ASSERT_EQ (sink.size (), 1u);
	EXPECT_EQ (sink.message (0), (Message {0xBC, 21, 100}));
	EXPECT_EQ (sink.frame (0), 10u);
	// A switch note: passed through, and the processor's change goes back to the controller.
	block (64, [&] { midi (5, switchNote); });
	ParameterEdit change;
	std::vector<std::pair<ParamID, double>> changes;
	while (driver.changesForController.pop (change))
		changes.emplace_back (change.id, change.value);
	EXPECT_EQ (changes, (std::vector<std::pair<ParamID, double>> {{voiceParamId (0, kDetune), 100.0 / 127.0},
	                                                              {chipParamId (1, 3), 1.0}}));
}

TEST_F (ProcessDriverTest, EditsThatDoNotFitWaitForTheNextBlock)
{
	// More edits than one block's lists hold: none is lost, later blocks take the rest in order.
	const ParamID id = chipParamId (2, kNoisePeriod);
	int pushed = 0;
	while (driver.edits.push ({id, ((pushed + 5) % 32) / 31.0}))
		++pushed;
	ASSERT_GT (pushed, 64 * 4); // a block's queue holds 64 points
	long heap = heapOperationsDuring ([&] { runUntilQuiet (); });
	EXPECT_EQ (heap, 0);
	EXPECT_TRUE (driver.edits.front () == nullptr);
	ASSERT_FALSE (sink.size () == 0);
	EXPECT_EQ (sink.last (), (Message {0xBE, 16, uint8 (((pushed - 1 + 5) % 32) * 4)}));
}

// SEND ALL pressed again while a full send is on its way to a connected port would queue the
// same bytes behind it: the press is refused and the status says so; once the send has left,
// SEND ALL sends again, and a notice about the send that ended goes with it.
TEST_F (ProcessDriverTest, SendAllWhileAFullSendIsOnItsWayIsRefusedAndSaid)
{
	runUntilQuiet (); // the first full send, at activation
	std::vector<std::vector<uint8>> oneSend;
	ASSERT_TRUE (collectFullSend (nullptr, oneSend));
	AppStatus status;
	status.outputConnected = true;
	FullSendWatch watch (driver);
	EditForwarder forwarder (driver);
	int begun = 0;
	forwarder.onSendAll = [&] {
		if (!watch.takesSendAll (status))
			return false;
		watch.begin (instance.capture ());
		++begun;
		return true;
	};
	auto pressSendAll = [&] {
		forwarder.performEdit (kSendConfigId, 1.0);
		forwarder.performEdit (kSendConfigId, 0.0);
	};

	const uint64 before = driver.messagesWritten.load ();
	status.message = status.noticeUntilSendEnds = "the device's port is back";
	pressSendAll ();
	block ();
	pressSendAll (); // while the first one is on its way
	EXPECT_EQ (begun, 1);
	EXPECT_EQ (status.message, "A full send is on its way: SEND ALL sends again once it has ended");
	runUntilQuiet ();
	EXPECT_EQ (driver.messagesWritten.load () - before, oneSend.size ()) << "one full send, not two";

	status.message = status.noticeUntilSendEnds;
	watch.update (status);
	EXPECT_EQ (status.message, "") << "the notice outlived its send";
	EXPECT_EQ (status.lastSendBytes, joinedSize (oneSend));
	pressSendAll ();
	EXPECT_EQ (begun, 2);
}

TEST_F (ProcessDriverTest, NoHeapOperationInAnyBlock)
{
#ifndef ZORVANI_HAVE_ALLOCATOR_HOOKS
	GTEST_SKIP () << "needs the sanitizer allocator hooks (build with ZORVANI_SANITIZE)";
#endif
	EXPECT_GT (heapOperationsDuring ([] { delete new int (1); }), 0);
	driver.edits.push ({kSendConfigId, 1.0});
	driver.edits.push ({kSendConfigId, 0.0});
	driver.edits.push ({gateParamId (2, kGateLength), 0.3});
	std::vector<std::array<Message, 3>> inputs;
	for (int i = 0; i < 60; ++i)
		inputs.push_back (
		    {Message {0x9C, uint8 (1 + i % 10), 100}, Message {0xBD, 7, uint8 (i)}, Message {0xF0, 1, 2, 0xF7}});
	EXPECT_EQ (heapOperationsDuring ([&] {
		           for (size_t i = 0; i < inputs.size (); ++i)
		           {
			           driver.beginBlock ();
			           for (uint32 j = 0; j < 3; ++j)
				           midi (j, inputs[i][j]);
			           driver.runBlock (i % 2 ? 16 : 4096, sink);
		           }
	           }),
	           0);
	EXPECT_GT (sink.size (), 1570u);
	// A full port keeps the message for a later block; a port it never fits loses it and counts
	// it; nothing else goes wrong.
	sink.refuseAfter = int (sink.size ());
	const uint64 dropped = driver.messagesDropped.load ();
	const Message note {0x90, 1, 1};
	block (64, [&] { midi (0, note); });
	EXPECT_EQ (driver.messagesDropped.load (), dropped);
	EXPECT_TRUE (driver.hasQueuedOutput ());
	sink.refuseAfter = -1;
	sink.largest = 2;
	block (64);
	EXPECT_EQ (driver.messagesDropped.load (), dropped + 1);
	EXPECT_FALSE (driver.hasQueuedOutput ());
}

} // namespace

//------------------------------------------------------------------------
namespace {

/** A message as the stage wrote it, with its frame counted from the stage's start. */
struct Sent
{
	uint64 start;
	Message bytes;
};

/** A burst as a full send makes it (two long SysEx messages, then a stream of controllers), all
    in the first cycle, and later single messages arriving on a quiet cable. */
struct Arrival
{
	uint64 frame;
	Message bytes;
};

std::vector<Arrival> burstThenQuiet (uint32 sampleRate)
{
	std::vector<Arrival> arrivals;
	for (int sysex = 0; sysex < 2; ++sysex)
	{
		Message message {0xF0, 0x7D};
		for (int i = 0; i < 600; ++i)
			message.push_back (uint8 ((i * 7 + sysex) & 0x7F));
		message.push_back (0xF7);
		arrivals.push_back ({10, message});
	}
	for (int i = 0; i < 900; ++i)
		arrivals.push_back ({10, {0xBF, uint8 (i % 120), uint8 (i & 0x7F)}});
	// Long after the burst has passed at any rate tested: these go at once.
	arrivals.push_back ({uint64 (sampleRate) * 40, {0x90, 60, 100}});
	arrivals.push_back ({uint64 (sampleRate) * 40 + 5, {0x80, 60, 0}});
	return arrivals;
}

/** Runs arrivals through a stage in cycles of frames until it is empty. */
std::vector<Sent> runStage (OutputStage& stage, const std::vector<Arrival>& arrivals, int32 frames)
{
	RecordingSink sink;
	std::vector<Sent> sent;
	size_t next = 0;
	for (uint64 cycleStart = 0; next < arrivals.size () || !stage.isEmpty (); cycleStart += uint64 (frames))
	{
		for (; next < arrivals.size () && arrivals[next].frame < cycleStart + uint64 (frames); ++next)
			EXPECT_TRUE (stage.push (uint32 (arrivals[next].frame - cycleStart), arrivals[next].bytes.data (),
			                         uint32 (arrivals[next].bytes.size ())));
		sink.clear ();
		stage.drain (frames, sink);
		for (size_t i = 0; i < sink.size (); ++i)
			sent.push_back ({cycleStart + sink.frame (i), sink.message (i)});
	}
	return sent;
}

} // namespace

TEST (OutputStage, NeverOutrunsTheCableAndNeverLagsBehindIt)
{
	struct Case
	{
		const char* name;
		uint32 bytesPerSecond;
		uint32 sysexPauseMs;
		uint32 sampleRate;
		int32 frames;
	};
	const Case cases[] = {
	    {"din at 48 kHz, 64 frames", kDinBytesPerSecond, 0, 48000, 64},
	    {"din with a 50 ms pause, 44.1 kHz, 128 frames", kDinBytesPerSecond, 50, 44100, 128},
	    {"1000 bytes/s, 1024 frames", 1000, 0, 48000, 1024},
	    {"a fast link at 96 kHz, 16 frames", 31250, 5, 96000, 16},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		OutputStage stage;
		stage.setPacing ({c.bytesPerSecond, c.sysexPauseMs});
		stage.reset (c.sampleRate);
		const std::vector<Arrival> arrivals = burstThenQuiet (c.sampleRate);
		const std::vector<Sent> sent = runStage (stage, arrivals, c.frames);

		// Every message, in order, unchanged.
		ASSERT_EQ (sent.size (), arrivals.size ());
		for (size_t i = 0; i < sent.size (); ++i)
			ASSERT_EQ (sent[i].bytes, arrivals[i].bytes) << i;

		// Each message starts once the one before has passed the cable (and its pause), never
		// earlier, and no more than a frame later than that or its arrival.
		const double framesPerByte = double (c.sampleRate) / c.bytesPerSecond;
		const double pauseFrames = c.sysexPauseMs * c.sampleRate / 1000.0;
		for (size_t i = 0; i < sent.size (); ++i)
		{
			double earliest = double (arrivals[i].frame);
			if (i > 0)
			{
				const double passed = double (sent[i - 1].start) + sent[i - 1].bytes.size () * framesPerByte +
				                      (sent[i - 1].bytes[0] == 0xF0 ? pauseFrames : 0.0);
				earliest = std::max (earliest, passed);
			}
			ASSERT_GE (double (sent[i].start) + 1e-6, earliest) << i;
			ASSERT_LT (double (sent[i].start), earliest + 1.0) << i;
		}

		// So no second holds more than the cable's rate, plus the message that starts at its end.
		size_t first = 0;
		uint64 bytesInWindow = 0;
		for (size_t last = 0; last < sent.size (); ++last)
		{
			bytesInWindow += sent[last].bytes.size ();
			while (sent[last].start - sent[first].start >= c.sampleRate)
				bytesInWindow -= sent[first++].bytes.size ();
			ASSERT_LE (bytesInWindow, c.bytesPerSecond + sent[last].bytes.size ()) << last;
		}
		EXPECT_EQ (stage.status.bytesQueued.load (), stage.status.bytesSent.load ());
		EXPECT_EQ (stage.status.messagesLost.load (), 0u);
	}
}

TEST (OutputStage, UnpacedEveryMessageLeavesAtItsOwnFrame)
{
	OutputStage stage;
	stage.setPacing ({0, 0});
	stage.reset (48000);
	const std::vector<Arrival> arrivals = burstThenQuiet (48000);
	const std::vector<Sent> sent = runStage (stage, arrivals, 64);
	ASSERT_EQ (sent.size (), arrivals.size ());
	for (size_t i = 0; i < sent.size (); ++i)
	{
		EXPECT_EQ (sent[i].start, arrivals[i].frame) << i;
		EXPECT_EQ (sent[i].bytes, arrivals[i].bytes) << i;
	}
}

TEST (OutputStage, APortBusyForACycleDelaysItsMessagesAndOneThatNeverFitsIsLostAlone)
{
	// Unpaced (--midi-rate off), three SysEx messages of a full send's length are due in the first
	// cycle. A busy port (WinMM's SysEx buffers all on their way, a driver busy, a JACK buffer full)
	// takes the message it refused, and those after it, in the next cycle; a message larger than the
	// port takes is lost alone, and those after it leave in the same cycle.
	struct Case
	{
		const char* name;
		int busyAfter;   ///< messages the port takes in the first cycle before it is busy; -1: never busy
		size_t tooLarge; ///< the message the port can never take; 3: none
		std::vector<std::vector<size_t>> cycles; ///< the messages written in each cycle
		uint64 lost;
	};
	const Case cases[] = {
	    {"busy at the first message of the cycle", 0, 3, {{}, {0, 1, 2}}, 0},
	    {"busy at a later message of the cycle", 1, 3, {{0}, {1, 2}}, 0},
	    {"the first message of the cycle too large", -1, 0, {{1, 2}, {}}, 1},
	    {"a later message of the cycle too large", -1, 1, {{0, 2}, {}}, 1},
	};
	constexpr uint32 kPortLargest = 1446;
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		OutputStage stage;
		stage.setPacing ({0, 0});
		stage.reset (48000);
		std::vector<Message> messages;
		for (size_t i = 0; i < 3; ++i)
		{
			Message sysex (i == c.tooLarge ? kPortLargest + 1 : kPortLargest, uint8 (i + 1));
			sysex.front () = 0xF0;
			sysex.back () = 0xF7;
			messages.push_back (sysex);
			ASSERT_TRUE (stage.push (0, sysex.data (), uint32 (sysex.size ())));
		}
		RecordingSink sink;
		sink.largest = kPortLargest;
		for (size_t cycle = 0; cycle < c.cycles.size (); ++cycle)
		{
			sink.clear ();
			sink.refuseAfter = cycle == 0 ? c.busyAfter : -1;
			const std::vector<size_t>& expected = c.cycles[cycle];
			EXPECT_EQ (size_t (stage.drain (64, sink)), expected.size ()) << "cycle " << cycle;
			EXPECT_EQ (sink.size (), expected.size ()) << "cycle " << cycle;
			for (size_t i = 0; i < std::min (sink.size (), expected.size ()); ++i)
				EXPECT_EQ (sink.message (i), messages[expected[i]]) << "cycle " << cycle << ", " << i;
			if (cycle > 0 && sink.size () > 0)
			{
				EXPECT_EQ (sink.frame (0), 0u) << "a delayed message goes first in the next cycle";
			}
		}
		EXPECT_TRUE (stage.isEmpty ());
		EXPECT_EQ (stage.status.messagesLost.load (), c.lost);
		EXPECT_EQ (stage.status.portRefusals.load (), c.busyAfter >= 0 ? 1u : 0u);
		EXPECT_EQ (stage.status.messagesSent.load (), 3 - c.lost);
	}
}

TEST (OutputStage, AfterAStallTheCableIsNotCaughtUpOn)
{
	// Four seconds of controllers at din pace, all due at once, in cycles of 256 frames. The
	// engine's clock stalls for 50 ms at cycle 200. A thread woken late runs the cycles it missed
	// straight after each other (the WinMM engine's), a JACK server skips them; the stage follows
	// the clock, and no second of it carries more than the cable does.
	constexpr uint64 kCycle = 256, kStallAt = 200, kStall = 2400;
	struct Case
	{
		const char* name;
		std::function<uint64 (uint64)> clockAt; ///< when cycle k runs
	};
	const Case cases[] = {
	    {"the missed cycles run at once",
	     [] (uint64 k) {
		     if (k < kStallAt)
			     return k * kCycle;
		     const uint64 woken = kStallAt * kCycle + kStall, late = woken + 5 * (k - kStallAt);
		     return k * kCycle > late ? k * kCycle : late; // each waits for its time once it is not overdue
	     }},
	    {"the missed cycles are skipped", [] (uint64 k) { return k < kStallAt ? k * kCycle : (k + 10) * kCycle; }},
	};
	auto run = [] (const Case& c) {
		OutputStage stage;
		stage.setPacing ({kDinBytesPerSecond, 0});
		stage.reset (48000);
		std::vector<Message> controllers;
		for (int i = 0; i < 4000; ++i)
			controllers.push_back ({0xB0, uint8 (i % 120), uint8 (i & 0x7F)});
		RecordingSink sink;
		std::vector<Sent> sent; // at the clock's time
		for (uint64 k = 0; k == 0 || (!stage.isEmpty () && k < 100000); ++k)
		{
			stage.followClock (c.clockAt (k));
			for (size_t i = 0; k == 0 && i < controllers.size (); ++i)
				ASSERT_TRUE (stage.push (0, controllers[i].data (), 3));
			sink.clear ();
			stage.drain (int32 (kCycle), sink);
			for (size_t i = 0; i < sink.size (); ++i)
				sent.push_back ({c.clockAt (k) + sink.frame (i), sink.message (i)});
		}
		ASSERT_EQ (sent.size (), controllers.size ());
		// The bytes of the busiest second, but for the message that starts at its end.
		size_t first = 0;
		uint64 bytesInWindow = 0, busiest = 0, busiestEnd = 0;
		for (size_t last = 0; last < sent.size (); ++last)
		{
			ASSERT_EQ (sent[last].bytes, controllers[last]) << last;
			while (sent[last].start - sent[first].start >= 48000)
				bytesInWindow -= sent[first++].bytes.size ();
			if (bytesInWindow > busiest)
			{
				busiest = bytesInWindow;
				busiestEnd = sent[last].start;
			}
			bytesInWindow += sent[last].bytes.size ();
		}
		EXPECT_LE (busiest, kDinBytesPerSecond) << "in the second up to frame " << busiestEnd;
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		run (c);
	}
}

TEST (OutputStage, ParsesTheRateOption)
{
	const std::pair<const char*, long> cases[] = {{"din", 3125}, {"off", 0},    {"31250", 31250}, {"1", 1},
	                                              {"0", -1},     {"-5", -1},    {"", -1},         {"fast", -1},
	                                              {"12x", -1},   {"1000001", -1}};
	for (const auto& [text, expected] : cases)
	{
		OutputPacing pacing;
		pacing.bytesPerSecond = 77;
		const bool ok = parseMidiRate (text, pacing);
		EXPECT_EQ (ok, expected >= 0) << text;
		EXPECT_EQ (long (pacing.bytesPerSecond), ok ? expected : 77) << text;
	}
}

TEST_F (ProcessDriverTest, InputBeyondWhatACallTakesIsCountedAndNoNoteItLetInHangs)
{
	// The queue is full, so the processor waits and the input waits with it, up to what one call's
	// list holds. In a held block: two notes begin (one ends with a note-off, one with a note-on of
	// velocity 0), then more pitch bends than the list has room left for, then both notes end.
	driver.setOutputPacing ({kDinBytesPerSecond, 0});
	ASSERT_TRUE (driver.activate (48000.0));
	const OutputStatus& status = driver.getOutputStatus ();
	for (int i = 0; i < 400 && !status.waiting.load (); ++i)
	{
		driver.edits.push ({kSendConfigId, 1.0});
		driver.edits.push ({kSendConfigId, 0.0});
		block (4096);
	}
	ASSERT_TRUE (status.waiting.load ()) << "the queue never filled";
	const Message notesOn[] = {{0x90, 60, 100}, {0x91, 61, 100}}, notesOff[] = {{0x80, 60, 0}, {0x91, 61, 0}};
	constexpr int kBends = 4200;
	std::vector<Message> bends;
	for (int i = 0; i < kBends; ++i)
		bends.push_back ({0xE2, uint8 (i & 0x7F), 0x40});
	sink.clear ();
	block (64, [&] {
		ASSERT_TRUE (status.waiting.load ());
		for (const Message& note : notesOn)
			midi (0, note);
		for (const Message& bend : bends)
			midi (1, bend);
		for (const Message& note : notesOff)
			midi (2, note);
	});
	for (int i = 0; i < 2000 && driver.hasQueuedOutput (); ++i)
		block (4096);
	ASSERT_FALSE (driver.hasQueuedOutput ());

	// The list holds a call's events: the two notes and all but 106 bends. The bends it had no room
	// for are counted; the note-offs come through after their notes.
	EXPECT_EQ (driver.inputDropped.load (), uint64 (kBends + 2 - ProcessDriver::kMaxEvents));
	std::vector<Message> notes;
	for (size_t i = 0; i < sink.size (); ++i)
	{
		const Message message = sink.message (i);
		if ((message[0] & 0xEE) == 0x80 && (message[1] == 60 || message[1] == 61)) // notes of channels 1 and 2
			notes.push_back (message);
	}
	EXPECT_EQ (notes, (std::vector<Message> {notesOn[0], notesOn[1], notesOff[0], {0x81, 61, 0}}));
}

TEST_F (ProcessDriverTest, AFullQueueHoldsTheProcessorBackAndLosesNothing)
{
	// SEND ALL at every block outruns any cable: the queue fills, the processor waits, and the
	// window's edits and the notes that arrive meanwhile still reach the device, in order.
	driver.setOutputPacing ({kDinBytesPerSecond, 0});
	ASSERT_TRUE (driver.activate (48000.0));
	const OutputStatus& status = driver.getOutputStatus ();
	const std::vector<Message> notes {{0x90, 10, 1}, {0x90, 11, 1}, {0x90, 12, 1}};
	int heldBlocks = 0;
	size_t notesSent = 0;
	const long heap = heapOperationsDuring ([&] {
		for (int i = 0; i < 400 && notesSent < notes.size (); ++i)
		{
			driver.edits.push ({kSendConfigId, 1.0});
			driver.edits.push ({kSendConfigId, 0.0});
			driver.beginBlock ();
			if (status.waiting.load ())
			{
				++heldBlocks;
				if (heldBlocks % 20 == 1)
					midi (7, notes[notesSent++]);
				if (notesSent == notes.size ())
					driver.edits.push ({chipParamId (0, kVolume), 0.5});
			}
			driver.runBlock (4096, sink);
		}
	});
	EXPECT_EQ (heap, 0);
	ASSERT_EQ (notesSent, notes.size ()) << "the queue never filled";
	for (int i = 0; i < 2000 && driver.hasQueuedOutput (); ++i)
		block (4096);
	EXPECT_FALSE (driver.hasQueuedOutput ());
	EXPECT_FALSE (status.waiting.load ());
	EXPECT_EQ (driver.messagesDropped.load (), 0u);
	EXPECT_EQ (driver.inputDropped.load (), 0u);
	EXPECT_EQ (status.bytesSent.load (), status.bytesQueued.load ());

	// The notes in the order they came, each whole, and the edit after them (a full send that
	// follows repeats its value).
	std::vector<Message> seen;
	for (size_t i = 0; i < sink.size (); ++i)
	{
		const Message message = sink.message (i);
		if (message[0] == 0xF0)
		{
			EXPECT_EQ (message.back (), 0xF7);
		}
		if (message[0] == 0x90 || message == Message {0xBC, 7, 63})
			seen.push_back (message);
	}
	ASSERT_GE (seen.size (), 4u);
	seen.resize (4);
	EXPECT_EQ (seen, (std::vector<Message> {notes[0], notes[1], notes[2], {0xBC, 7, 63}}));
}
