// The stand-alone application's two threads meet only in the process driver's
// queues: the window's thread pushes edits and takes the processor's changes,
// the audio thread runs blocks. Run under ThreadSanitizer (label tsan).
#include "standalone/plugininstance.h"
#include "standalone/processdriver.h"
#include "standalone/spscqueue.h"

#include "device/paramids.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Zorvani;

namespace {

class CountingSink : public IMidiSink
{
public:
	WriteResult write (uint32, const uint8* bytes, uint32 size) override
	{
		if (size == 3 && bytes[0] == 0xBC && bytes[1] == 7)
			lastVolume = bytes[2];
		++messages;
		return WriteResult::kWritten;
	}
	int lastVolume = -1;
	long messages = 0;
};

TEST (StandaloneThreads, QueueKeepsOrderBetweenTwoThreads)
{
	static SpscQueue<uint64, 1024> queue;
	constexpr uint64 kCount = 500000;
	std::thread producer ([] {
		for (uint64 i = 0; i < kCount;)
			if (queue.push (i))
				++i;
	});
	uint64 expected = 0, value = 0;
	while (expected < kCount)
	{
		if (queue.pop (value))
		{
			ASSERT_EQ (value, expected++);
		}
	}
	producer.join ();
	EXPECT_FALSE (queue.pop (value));
}

TEST (StandaloneThreads, EditsAndChangesCrossWhileBlocksRun)
{
	PluginInstance instance (false);
	ASSERT_TRUE (instance.isValid ());
	ProcessDriver driver (instance.getComponent (), instance.getProcessor ());
	ASSERT_TRUE (driver.activate (48000.0));
	constexpr int kEdits = 20000;
	std::atomic<bool> editsDone {false};
	std::atomic<long> switchNotesSent {0};
	CountingSink sink;
	std::thread audio ([&] {
		const uint8 on[] = {0x9C, 1, 100}, off[] = {0x9C, 1, 10};
		for (long block = 0; !editsDone.load () || driver.edits.front () || block < 100; ++block)
		{
			driver.beginBlock ();
			driver.addMidiInput (0, block % 2 ? on : off, 3); // switch 101 toggles every block
			driver.runBlock (64, sink);
			switchNotesSent.fetch_add (1);
		}
	});
	long changes = 0;
	double lastSwitch = -1.0;
	auto takeChanges = [&] {
		ParameterEdit change;
		while (driver.changesForController.pop (change))
		{
			EXPECT_EQ (change.id, chipParamId (0, 1));
			EXPECT_NE (change.value, lastSwitch); // each reported change is a real change, in order
			lastSwitch = change.value;
			++changes;
		}
	};
	for (int i = 0; i < kEdits;)
	{
		if (driver.edits.push ({chipParamId (0, kVolume), (i % 101) / 100.0}))
			++i;
		takeChanges ();
	}
	editsDone = true;
	audio.join ();
	takeChanges ();
	EXPECT_GT (changes, 50);
	EXPECT_EQ (driver.changesDropped.load (), 0u);
	// The last edit reaches the device last: p % as the volume controller p * 127 / 100.
	constexpr int kLastPercent = (kEdits - 1) % 101;
	EXPECT_EQ (sink.lastVolume, kLastPercent * 127 / 100);
}

TEST (StandaloneThreads, TheWindowReadsTheOutputStatusWhilePacedBlocksRun)
{
	PluginInstance instance (false);
	ASSERT_TRUE (instance.isValid ());
	ProcessDriver driver (instance.getComponent (), instance.getProcessor ());
	driver.setOutputPacing ({kDinBytesPerSecond, 20});
	ASSERT_TRUE (driver.activate (48000.0));
	std::atomic<bool> done {false};
	bool heldBack = false; // the audio thread's own: the held phase is too short to be sure the reader sees it
	CountingSink sink;
	std::thread audio ([&] {
		for (long block = 0; block < 8000; ++block)
		{
			driver.beginBlock ();
			driver.runBlock (1024, sink); // a full send every block at first: the queue fills
			heldBack = heldBack || driver.getOutputStatus ().waiting.load ();
			if (block < 1500)
			{
				driver.edits.push ({kSendConfigId, 1.0});
				driver.edits.push ({kSendConfigId, 0.0});
			}
		}
		done = true;
	});
	const OutputStatus& status = driver.getOutputStatus ();
	uint64 lastSent = 0;
	while (!done.load ())
	{
		const uint64 sent = status.bytesSent.load ();
		const uint64 queued = status.bytesQueued.load ();
		EXPECT_GE (sent, lastSent);
		EXPECT_LE (sent, queued);
		lastSent = sent;
	}
	audio.join ();
	EXPECT_TRUE (heldBack);
	EXPECT_EQ (status.bytesSent.load (), status.bytesQueued.load ());
	EXPECT_EQ (status.messagesLost.load (), 0u);
}

} // namespace
