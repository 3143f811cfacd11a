// The JACK engine's port sink on a port buffer of a private server: a buffer full for this cycle
// is told from a message the buffer can never take, so that the output stage waits for the one
// and drops the other alone.
#include "standalone/jackengine.h"
#include "support/jackserver.h"

#include <gtest/gtest.h>

#include <jack/jack.h>
#include <jack/midiport.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Zorvani;

namespace {

/** What the sink said in two cycles of a client's own output port. */
class SinkProbe
{
public:
	struct Step
	{
		const char* what;
		WriteResult result;
	};
	static constexpr size_t kSteps = 6;

	SinkProbe () : message (size_t (1) << 20, 0x11)
	{
		client = jack_client_open ("sinkprobe", JackNoStartServer, nullptr);
		port = client ? jack_port_register (client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0) : nullptr;
		if (port)
		{
			jack_set_process_callback (client, &SinkProbe::process, this);
			jack_activate (client);
		}
	}
	~SinkProbe ()
	{
		if (client)
			jack_client_close (client);
	}

	bool isOpen () const { return port != nullptr; }
	bool waitForTwoCycles ()
	{
		const auto giveUpAt = std::chrono::steady_clock::now () + std::chrono::seconds (10);
		while (cycle.load (std::memory_order_acquire) < 2 && std::chrono::steady_clock::now () < giveUpAt)
			std::this_thread::sleep_for (std::chrono::milliseconds (5));
		return cycle.load (std::memory_order_acquire) >= 2;
	}

	std::array<Step, kSteps> steps {};
	/** Notes the buffer took in the first cycle before it was full. */
	int notesTaken = 0;

private:
	static int process (jack_nframes_t frames, void* self)
	{
		static_cast<SinkProbe*> (self)->run (frames);
		return 0;
	}
	void run (jack_nframes_t frames)
	{
		void* buffer = jack_port_get_buffer (port, frames);
		jack_midi_clear_buffer (buffer);
		const int now = cycle.load (std::memory_order_relaxed);
		if (now >= 2)
			return;
		JackPortSink sink (buffer);
		const uint32 largest = uint32 (jack_midi_max_event_size (buffer));
		const uint8 note[] = {0x90, 60, 100};
		auto write = [&] (uint32 size) { return sink.write (0, message.data (), size); };
		if (now == 0)
		{
			steps[0] = {"a byte more than the empty buffer takes", write (largest + 1)};
			WriteResult result = WriteResult::kWritten;
			while ((result = sink.write (0, note, 3)) == WriteResult::kWritten)
				++notesTaken;
			steps[1] = {"a note once the buffer is full", result};
			steps[2] = {"a byte more than the empty buffer takes, the buffer full", write (largest + 1)};
			steps[3] = {"a note, the buffer still full", sink.write (0, note, 3)};
		}
		else
		{
			steps[4] = {"what the buffer takes, cleared in the next cycle", write (largest)};
			steps[5] = {"a note after it", sink.write (0, note, 3)};
		}
		cycle.store (now + 1, std::memory_order_release);
	}

	jack_client_t* client = nullptr;
	jack_port_t* port = nullptr;
	std::vector<uint8> message;
	std::atomic<int> cycle {0};
};

TEST (JackPortSink, AFullBufferIsBusyAndAMessageLargerThanTheEmptyBufferNeverFits)
{
	TestSupport::PrivateJackServer server;
	ASSERT_TRUE (server.isRunning ());
	SinkProbe probe;
	ASSERT_TRUE (probe.isOpen ());
	ASSERT_TRUE (probe.waitForTwoCycles ());
	const WriteResult expected[SinkProbe::kSteps] = {WriteResult::kNeverFits, WriteResult::kBusy,
	                                                 WriteResult::kNeverFits, WriteResult::kBusy,
	                                                 WriteResult::kWritten,   WriteResult::kBusy};
	for (size_t i = 0; i < SinkProbe::kSteps; ++i)
		EXPECT_EQ (probe.steps[i].result, expected[i]) << probe.steps[i].what;
	EXPECT_GT (probe.notesTaken, 0);
}

} // namespace
