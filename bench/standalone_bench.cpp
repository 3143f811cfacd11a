// What the stand-alone application's JACK glue costs per cycle at 64 frames,
// next to the processor's own process: idle, and during a full send; and how
// long a SEND ALL takes until its last byte has left midi_out.
//
// - Processor/...: process alone, on lists as a host hands them.
// - Driver/...: the glue around it without a server (take the window's edits,
//   process, report changes, order the output, queue it in the output stage
//   and write what may leave to a port-sized buffer); the glue is the
//   difference to Processor/.... /off sends unpaced (the glue without pacing),
//   /din at a MIDI cable's pace.
// - Stage/full_send: the output stage alone, a recorded full send pushed and
//   drained at the cable's pace, per cycle.
// - Jack/...: the whole JACK process callback on a private jackd (dummy driver,
//   64 frames), measured inside the callback by a cycle observer; Glue is the
//   callback minus the processor's share, Process the processor's share. During
//   a paced full send every cycle until the queue is empty counts.
// - SendAll/...: from the SEND ALL edit (as the editor's button hands it to the
//   component handler) to the end of the cycle that wrote the last message to
//   midi_out.
// - SendAll/window/...: the path the user waits for: the application in its
//   window on a private Xvfb, a real click on SEND ALL (xdotool, whose start
//   is counted too) until a JACK client reading midi_out has the last byte.
#include "standalone/jackengine.h"
#include "support/jackserver.h"
#include "support/xserver.h"
#include "standalone/plugininstance.h"
#include "standalone/processdriver.h"

#include "device/paramids.h"
#include "hosting/processlists.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <csignal>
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
	WriteResult write (uint32 frame, const uint8* bytes, uint32 size) override
	{
		if (12 + size > sizeof (buffer))
			return WriteResult::kNeverFits;
		if (used + 12 + size > sizeof (buffer))
			return WriteResult::kBusy;
		std::memcpy (buffer + used, &frame, sizeof (frame));
		std::memcpy (buffer + used + 4, &size, sizeof (size));
		std::memcpy (buffer + used + 12, bytes, size);
		used += 12 + size;
		return WriteResult::kWritten;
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

	explicit DriverFixture (OutputPacing pacing = {0, 0})
	{
		driver.setOutputPacing (pacing);
		driver.activate (48000.0);
		while (cycle () > 0 || driver.hasQueuedOutput ())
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

template <bool paced>
void Driver_Idle (benchmark::State& state)
{
	DriverFixture fixture (paced ? OutputPacing {} : OutputPacing {0, 0});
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

// At din one full send takes some 1,800 cycles of 64 frames, until its last byte has left.
template <bool paced>
void Driver_FullSend (benchmark::State& state)
{
	DriverFixture fixture (paced ? OutputPacing {} : OutputPacing {0, 0});
	int64_t cycles = 0;
	for (auto _ : state)
	{
		fixture.requestFullSend ();
		for (++cycles; fixture.cycle () > 0 || fixture.driver.hasQueuedOutput (); ++cycles)
			;
	}
	perCycle (state, cycles);
}

/** A full send's messages as the processor makes them. */
std::vector<std::vector<uint8>> recordedFullSend ()
{
	class Collector : public IMidiSink
	{
	public:
		WriteResult write (uint32, const uint8* bytes, uint32 size) override
		{
			messages.emplace_back (bytes, bytes + size);
			return WriteResult::kWritten;
		}
		std::vector<std::vector<uint8>> messages;
	};
	PluginInstance instance (false);
	ProcessDriver driver (instance.getComponent (), instance.getProcessor ());
	driver.activate (48000.0);
	Collector collector;
	for (int call = 0; call < 1000; ++call)
	{
		driver.beginBlock ();
		if (driver.runBlock (kFrames, collector) == 0)
			break;
	}
	return collector.messages;
}

void Stage_FullSend (benchmark::State& state)
{
	const auto messages = recordedFullSend ();
	OutputStage stage;
	stage.reset (48000.0);
	PortSizedSink sink;
	int64_t cycles = 0;
	for (auto _ : state)
	{
		for (const auto& message : messages)
			stage.push (0, message.data (), uint32 (message.size ()));
		do
		{
			sink.clear ();
			stage.drain (kFrames, sink);
			++cycles;
		} while (!stage.isEmpty ());
	}
	perCycle (state, cycles);
}

//------------------------------------------------------------------------
using Clock = std::chrono::steady_clock;

int64 nanosecondsBetween (Clock::time_point from, Clock::time_point to)
{
	return std::chrono::duration_cast<std::chrono::nanoseconds> (to - from).count ();
}

/** One cycle as seen from inside the callback. */
struct CycleTiming
{
	int64 callbackNanoseconds;
	int64 processNanoseconds;
	int32 messages;
	bool outputQueued; ///< the stage still held output at the cycle's end
	Clock::time_point end;
};

/** Records into storage reserved beforehand, on the audio thread, until it is full. */
class CycleRecorder : public ICycleObserver
{
public:
	CycleRecorder (const ProcessDriver& driver, size_t capacity) : driver (driver), timings (capacity) {}

	void cycleStarted () override
	{
		cycleStart = Clock::now ();
		processNanoseconds = 0;
	}
	void processStarted () override { processStart = Clock::now (); }
	void processEnded () override { processNanoseconds = nanosecondsBetween (processStart, Clock::now ()); }
	void cycleEnded (int32 messages) override
	{
		const auto now = Clock::now ();
		const size_t index = used.load (std::memory_order_relaxed);
		if (index < timings.size ())
		{
			timings[index] = {nanosecondsBetween (cycleStart, now), processNanoseconds, messages,
			                  driver.hasQueuedOutput (), now};
			used.store (index + 1, std::memory_order_release);
		}
	}
	size_t recorded () const { return used.load (std::memory_order_acquire); }
	const CycleTiming& operator[] (size_t i) const { return timings[i]; }

private:
	const ProcessDriver& driver;
	std::vector<CycleTiming> timings;
	std::atomic<size_t> used {0};
	Clock::time_point cycleStart, processStart;
	int64 processNanoseconds = 0;
};

/** Cycles recorded inside the JACK process callback: first idle, then full sends one after another;
    and the time from each SEND ALL to the end of the cycle that wrote its last message. */
struct JackRecording
{
	std::vector<CycleTiming> idle, fullSend;
	std::vector<double> sendAllSeconds;
	std::string error;

	JackRecording (OutputPacing pacing, int sends)
	{
		TestSupport::PrivateJackServer server (48000, kFrames);
		if (!server.isRunning ())
		{
			error = "cannot start jackd";
			return;
		}
		PluginInstance instance (false);
		JackEngine engine (instance.getComponent (), instance.getProcessor ());
		ProcessDriver& driver = engine.getDriver ();
		driver.setOutputPacing (pacing);
		CycleRecorder recorder (driver, 200000);
		driver.setObserver (&recorder);
		if (!engine.open ("ZorvaniBench", false, error) || !engine.activate (error))
			return;
		engine.run ();
		const auto waitCycles = [&engine] (uint64 count) {
			const uint64 end = engine.getCycles () + count;
			while (engine.getCycles () < end)
				std::this_thread::sleep_for (std::chrono::milliseconds (2));
		};
		const auto waitSent = [&] () {
			while (driver.hasQueuedOutput () || driver.getOutputStatus ().waiting.load ())
				std::this_thread::sleep_for (std::chrono::milliseconds (1));
		};
		waitSent (); // the first full send
		waitCycles (2000);
		const size_t idleEnd = recorder.recorded ();
		const uint64 fullSendMessages = driver.messagesWritten.load (); // so far: the first full send
		for (int send = 0; send < sends; ++send)
		{
			const uint64 target = driver.messagesWritten.load () + fullSendMessages;
			const auto clicked = Clock::now ();
			driver.edits.push ({kSendConfigId, 1.0});
			driver.edits.push ({kSendConfigId, 0.0});
			while (driver.messagesWritten.load () < target)
				std::this_thread::sleep_for (std::chrono::milliseconds (1));
			waitSent ();
			waitCycles (4); // quiet cycles between two sends
			const size_t used = recorder.recorded ();
			for (size_t i = used; i-- > 0;)
				if (recorder[i].messages > 0)
				{
					sendAllSeconds.push_back (double (nanosecondsBetween (clicked, recorder[i].end)) * 1e-9);
					break;
				}
		}
		engine.close ();
		const size_t used = recorder.recorded ();
		for (size_t i = idleEnd - 1500; i < idleEnd; ++i) // idle: after the first full send
			idle.push_back (recorder[i]);
		for (size_t i = idleEnd; i < used; ++i)
			if (recorder[i].messages > 0 || recorder[i].outputQueued)
				fullSend.push_back (recorder[i]);
	}
};

JackRecording& jackRecording (bool paced)
{
	// At din a send takes 2.4 s: fewer of them.
	static JackRecording unpaced (OutputPacing {0, 0}, 100);
	static JackRecording atDin (OutputPacing {}, 3);
	return paced ? atDin : unpaced;
}

template <bool glue, bool sending, bool paced>
void Jack (benchmark::State& state)
{
	JackRecording& recording = jackRecording (paced);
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
	state.counters["cycles"] = double (cycles.size ());
}

template <bool paced>
void SendAll (benchmark::State& state)
{
	JackRecording& recording = jackRecording (paced);
	if (!recording.error.empty () || recording.sendAllSeconds.empty ())
	{
		state.SkipWithError (recording.error.empty () ? "no send recorded" : recording.error.c_str ());
		return;
	}
	size_t i = 0;
	for (auto _ : state)
		state.SetIterationTime (recording.sendAllSeconds[i++ % recording.sendAllSeconds.size ()]);
}

//------------------------------------------------------------------------
/** SEND ALL clicked in the application's window, until a reader of midi_out has its last byte. */
struct WindowSendAll
{
	std::vector<double> seconds;
	std::string error;

	WindowSendAll (const std::string& rate, int sends)
	{
		if (!TestSupport::programExists ("Xvfb") || !TestSupport::programExists ("xdotool"))
		{
			error = "needs Xvfb and xdotool";
			return;
		}
		TestSupport::PrivateXServer display (1280, 1024);
		TestSupport::PrivateJackServer server (48000, kFrames);
		TestSupport::ProbeClient probe;
		TestSupport::TemporaryFolder folder;
		if (!display.isRunning () || !server.isRunning () || !probe.isOpen ())
		{
			error = "cannot start Xvfb or jackd";
			return;
		}
		TestSupport::ChildProgram app (
		    {ZORVANI_APP_PROGRAM, "--midi-rate", rate, "--connect-out", probe.inputName ()},
		    {"DISPLAY=" + display.getName (), "XDG_CONFIG_HOME=" + folder.path (), "ZORVANI_BACKEND=jack"});
		const auto run = [&display] (const std::string& command) {
			std::string output, errors;
			TestSupport::runProgram ({"sh", "-c", command}, output, errors, {"DISPLAY=" + display.getName ()});
			return output.substr (0, output.find ('\n'));
		};
		if (!probe.waitForMessages (1, 20000) || !probe.waitForMessages (probe.receivedCount (), 20000, 500))
		{
			error = "no full send at start";
			return;
		}
		const size_t fullSend = probe.receivedCount ();
		std::string window;
		for (int i = 0; i < 200 && window.empty (); ++i)
		{
			window = run ("xdotool search --name '^Zorvani$' | head -1");
			if (window.empty ())
				std::this_thread::sleep_for (std::chrono::milliseconds (50));
		}
		if (window.empty ())
		{
			error = "no window";
			return;
		}
		for (int send = 0; send < sends; ++send)
		{
			const size_t target = probe.receivedCount () + fullSend;
			const auto clicked = Clock::now ();
			run ("xdotool mousemove --window " + window + " 620 23 click 1"); // SEND ALL
			const auto deadline = clicked + std::chrono::seconds (20);
			while (probe.receivedCount () < target && Clock::now () < deadline)
				std::this_thread::sleep_for (std::chrono::microseconds (250));
			if (probe.receivedCount () < target)
			{
				error = "the click sent no full send";
				break;
			}
			seconds.push_back (std::chrono::duration<double> (Clock::now () - clicked).count ());
			std::this_thread::sleep_for (std::chrono::milliseconds (200));
		}
		app.stop (SIGTERM);
	}
};

template <bool paced>
void SendAllInWindow (benchmark::State& state)
{
	static WindowSendAll recording (paced ? "din" : "off", paced ? 3 : 20);
	if (!recording.error.empty () || recording.seconds.empty ())
	{
		state.SkipWithError (recording.error.empty () ? "no send recorded" : recording.error.c_str ());
		return;
	}
	size_t i = 0;
	for (auto _ : state)
		state.SetIterationTime (recording.seconds[i++ % recording.seconds.size ()]);
}

} // namespace

BENCHMARK (Processor_Idle);
BENCHMARK (Driver_Idle<false>)->Name ("Driver_Idle/off");
BENCHMARK (Driver_Idle<true>)->Name ("Driver_Idle/din");
BENCHMARK (Processor_FullSend)->Unit (benchmark::kMicrosecond);
BENCHMARK (Driver_FullSend<false>)->Name ("Driver_FullSend/off")->Unit (benchmark::kMicrosecond);
BENCHMARK (Driver_FullSend<true>)->Name ("Driver_FullSend/din")->Unit (benchmark::kMicrosecond);
BENCHMARK (Stage_FullSend)->Unit (benchmark::kMicrosecond);
BENCHMARK (Jack<true, false, false>)->Name ("Jack/Glue/idle/off")->UseManualTime ()->Iterations (1500);
BENCHMARK (Jack<true, false, true>)->Name ("Jack/Glue/idle/din")->UseManualTime ()->Iterations (1500);
BENCHMARK (Jack<false, false, false>)->Name ("Jack/Process/idle/off")->UseManualTime ()->Iterations (1500);
BENCHMARK (Jack<true, true, false>)->Name ("Jack/Glue/full_send/off")->UseManualTime ()->Iterations (5000);
BENCHMARK (Jack<true, true, true>)->Name ("Jack/Glue/full_send/din")->UseManualTime ()->Iterations (5000);
BENCHMARK (Jack<false, true, false>)->Name ("Jack/Process/full_send/off")->UseManualTime ()->Iterations (5000);
BENCHMARK (Jack<false, true, true>)->Name ("Jack/Process/full_send/din")->UseManualTime ()->Iterations (5000);
BENCHMARK (SendAll<false>)->Name ("SendAll/off")->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (100);
BENCHMARK (SendAll<true>)->Name ("SendAll/din")->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (SendAllInWindow<false>)
    ->Name ("SendAll/window/off")
    ->UseManualTime ()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (20);
BENCHMARK (SendAllInWindow<true>)
    ->Name ("SendAll/window/din")
    ->UseManualTime ()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (3);

BENCHMARK_MAIN ();
