// What the stand-alone application's JACK glue costs per cycle at 64 frames,
// next to the processor's own process: idle, and during a full send.
//
// - Processor/...: process alone, on lists as a host hands them.
// - Driver/...: the glue around it without a server (take the window's edits,
//   process, report changes, order the output and write it to a port-sized
//   buffer); the glue is the difference to Processor/....
// - Jack/...: the whole JACK process callback on a private jackd (dummy driver,
//   64 frames), measured inside the callback; Glue is the callback minus the
//   processor's share, Process the processor's share.
#include "standalone/jackengine.h"
#include "support/jackserver.h"
#include "standalone/plugininstance.h"
#include "standalone/processdriver.h"

#include "device/paramids.h"
#include "hosting/processlists.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Zorvani;

namespace {

constexpr int32 kFrames = 64;

/** Bytes as JACK's MIDI port buffer keeps them: a small header per event, then the data. */
class PortSizedSink : public IMidiSink
{
public:
	bool write (uint32 frame, const uint8* bytes, uint32 size) override
	{
		if (used + 12 + size > sizeof (buffer))
			return false;
		std::memcpy (buffer + used, &frame, sizeof (frame));
		std::memcpy (buffer + used + 4, &size, sizeof (size));
		std::memcpy (buffer + used + 12, bytes, size);
		used += 12 + size;
		return true;
	}
	void clear () { used = 0; }

private:
	uint8 buffer[32768];
	size_t used = 0;
};

/** A processor behind the glue, past its first full send. */
struct DriverFixture
{
	PluginInstance instance {false};
	ProcessDriver driver {instance.getComponent (), instance.getProcessor ()};
	PortSizedSink sink;

	DriverFixture ()
	{
		driver.activate (48000.0);
		while (cycle () > 0)
			;
	}
	int32 cycle ()
	{
		sink.clear ();
		driver.beginBlock ();
		return driver.runBlock (kFrames, sink);
	}
	void requestFullSend ()
	{
		driver.edits.push ({kSendConfigId, 1.0});
		driver.edits.push ({kSendConfigId, 0.0});
	}
};

/** The processor alone, on the host's lists. */
struct ProcessorFixture
{
	PluginInstance instance {false};
	Host::EventList inputEvents {4096}, outputEvents {4096};
	Host::ParameterChanges inputChanges, outputChanges;
	std::vector<float> left = std::vector<float> (kFrames), right = std::vector<float> (kFrames);
	float* channels[2] = {left.data (), right.data ()};
	AudioBusBuffers bus {};
	ProcessData data {};

	ProcessorFixture ()
	{
		ProcessSetup setup {kRealtime, kSample32, 8192, 48000.0};
		instance.getProcessor ()->setupProcessing (setup);
		instance.getComponent ()->setActive (true);
		instance.getProcessor ()->setProcessing (true);
		bus.numChannels = 2;
		bus.channelBuffers32 = channels;
		data.numSamples = kFrames;
		data.symbolicSampleSize = kSample32;
		data.numOutputs = 1;
		data.outputs = &bus;
		data.inputEvents = &inputEvents;
		data.outputEvents = &outputEvents;
		data.inputParameterChanges = &inputChanges;
		data.outputParameterChanges = &outputChanges;
		while (cycle () > 0)
			;
	}
	int32 cycle ()
	{
		outputEvents.clear ();
		outputChanges.clear ();
		instance.getProcessor ()->process (data);
		inputChanges.clear ();
		return outputEvents.getEventCount ();
	}
};

void perCycle (benchmark::State& state, int64_t cycles)
{
	state.counters["per_cycle"] = benchmark::Counter (double (cycles), benchmark::Counter::kIsRate |
	                                                                       benchmark::Counter::kInvert);
}

void Processor_Idle (benchmark::State& state)
{
	ProcessorFixture fixture;
	for (auto _ : state)
		benchmark::DoNotOptimize (fixture.cycle ());
}

void Driver_Idle (benchmark::State& state)
{
	DriverFixture fixture;
	for (auto _ : state)
		benchmark::DoNotOptimize (fixture.cycle ());
}

// One iteration is one whole full send (47 cycles at 64 frames); per_cycle is the average cycle.
void Processor_FullSend (benchmark::State& state)
{
	ProcessorFixture fixture;
	int64_t cycles = 0;
	for (auto _ : state)
	{
		fixture.inputChanges.add (kSendConfigId, 1.0);
		for (++cycles; fixture.cycle () > 0; ++cycles)
			;
	}
	perCycle (state, cycles);
}

void Driver_FullSend (benchmark::State& state)
{
	DriverFixture fixture;
	int64_t cycles = 0;
	for (auto _ : state)
	{
		fixture.requestFullSend ();
		for (++cycles; fixture.cycle () > 0; ++cycles)
			;
	}
	perCycle (state, cycles);
}

//------------------------------------------------------------------------
/** Cycles recorded inside the JACK process callback: first idle, then full sends one after another. */
struct JackRecording
{
	std::vector<JackEngine::CycleTiming> idle, fullSend;
	std::string error;

	JackRecording ()
	{
		TestSupport::PrivateJackServer server (48000, kFrames);
		if (!server.isRunning ())
		{
			error = "cannot start jackd";
			return;
		}
		PluginInstance instance (false);
		JackEngine engine (instance.getComponent (), instance.getProcessor ());
		std::vector<JackEngine::CycleTiming> timings (40000);
		engine.recordTimings (timings.data (), timings.size ());
		if (!engine.open ("ZorvaniBench", false, error) || !engine.activate (error))
			return;
		engine.run ();
		const auto waitCycles = [&engine] (uint64 count) {
			const uint64 end = engine.getCycles () + count;
			while (engine.getCycles () < end)
				std::this_thread::sleep_for (std::chrono::milliseconds (2));
		};
		waitCycles (8000); // the first full send, then idle
		for (int send = 0; send < 150; ++send)
		{
			engine.getDriver ().edits.push ({kSendConfigId, 1.0});
			engine.getDriver ().edits.push ({kSendConfigId, 0.0});
			waitCycles (60); // 47 cycles each
		}
		engine.close ();
		const size_t used = engine.recordedTimings ();
		for (size_t i = 0; i < used; ++i)
		{
			if (i < 2000)
				continue; // start-up and the first full send
			if (i < 8000)
				idle.push_back (timings[i]);
			else if (timings[i].messages > 0) // the cycles between two sends are idle ones
				fullSend.push_back (timings[i]);
		}
	}
};

JackRecording& jackRecording ()
{
	static JackRecording recording;
	return recording;
}

template <bool glue, bool sending>
void Jack (benchmark::State& state)
{
	JackRecording& recording = jackRecording ();
	const auto& cycles = sending ? recording.fullSend : recording.idle;
	if (!recording.error.empty () || cycles.empty ())
	{
		state.SkipWithError (recording.error.empty () ? "no cycles recorded" : recording.error.c_str ());
		return;
	}
	size_t i = 0;
	for (auto _ : state)
	{
		const auto& cycle = cycles[i++ % cycles.size ()];
		const int64 nanoseconds = glue ? cycle.callbackNanoseconds - cycle.processNanoseconds : cycle.processNanoseconds;
		state.SetIterationTime (double (nanoseconds) * 1e-9);
	}
}

} // namespace

BENCHMARK (Processor_Idle);
BENCHMARK (Driver_Idle);
BENCHMARK (Processor_FullSend)->Unit (benchmark::kMicrosecond);
BENCHMARK (Driver_FullSend)->Unit (benchmark::kMicrosecond);
BENCHMARK (Jack<true, false>)->Name ("Jack/Glue/idle")->UseManualTime ()->Iterations (5000);
BENCHMARK (Jack<false, false>)->Name ("Jack/Process/idle")->UseManualTime ()->Iterations (5000);
BENCHMARK (Jack<true, true>)->Name ("Jack/Glue/full_send")->UseManualTime ()->Iterations (5000);
BENCHMARK (Jack<false, true>)->Name ("Jack/Process/full_send")->UseManualTime ()->Iterations (5000);

BENCHMARK_MAIN ();
