// The stand-alone application's real-time glue without a server: raw MIDI in,
// the window's edits in, process, raw MIDI out in time order, changes back to
// the window; and in no path a heap operation on the audio thread's side.
#include "support/devicedecoder.h"
#include "support/heapcount.h"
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
	bool write (uint32 frame, const uint8* data, uint32 size) override
	{
		if ((refuseAfter >= 0 && int (entries.size ()) >= refuseAfter) || entries.size () == entries.capacity () ||
		    bytes.size () + size > bytes.capacity ())
			return false;
		entries.push_back ({frame, bytes.size (), size});
		bytes.insert (bytes.end (), data, data + size);
		return true;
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
	int refuseAfter = -1;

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
	// A port that refuses (full) loses the message and counts it; nothing else goes wrong.
	sink.refuseAfter = int (sink.size ());
	const uint64 dropped = driver.messagesDropped.load ();
	const Message note {0x90, 1, 1};
	block (64, [&] { midi (0, note); });
	EXPECT_EQ (driver.messagesDropped.load (), dropped + 1);
}

} // namespace
