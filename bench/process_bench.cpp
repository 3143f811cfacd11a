// process on the loaded bundle: an idle block (with the cable's pace off and
// on), a block that starts a full send, a block with 192 parameter changes, a
// block with 64 incoming notes; and, for scale, zeroing the two output buffers
// of a block.
#include "plugin/cids.h"
#include "hosting/hostsession.h"
#include "hosting/module.h"
#include "device/paramids.h"
#include "hosting/processlists.h"
#include "plugin/processormessages.h"

#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstmessage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Zorvani;

namespace {

constexpr int32 kBlockSize = 512;

Host::Module& bundle ()
{
	static std::unique_ptr<Host::Module> module = [] {
		std::string error;
		auto loaded = Host::Module::load (ZORVANI_BUNDLE_PATH, error);
		if (!loaded)
		{
			std::fprintf (stderr, "%s\n", error.c_str ());
			std::abort ();
		}
		return loaded;
	}();
	return *module;
}

/** An active processor with one stereo block; the input lists stay as set, so every call sees them. */
class Block
{
public:
	/** pace: the cable's pace the controller hands the processor, bytes a second (0 off). */
	explicit Block (uint32 pace = 0)
	{
		if (pace)
			tellCablePace (pace);
		ProcessSetup setup {kRealtime, kSample32, kBlockSize, 48000.0};
		session.getProcessor ()->setupProcessing (setup);
		session.getComponent ()->setActive (true);
		for (size_t i = 0; i < 2; ++i)
			pointers[i] = buffers[i].data ();
		bus.numChannels = 2;
		bus.channelBuffers32 = pointers.data ();
		data.numSamples = kBlockSize;
		data.symbolicSampleSize = kSample32;
		data.numOutputs = 1;
		data.outputs = &bus;
		data.inputEvents = &inputEvents;
		data.outputEvents = &outputEvents;
		data.inputParameterChanges = &inputChanges;
		data.outputParameterChanges = &outputChanges;
		for (int i = 0; i < 400; ++i) // finish the full send a new processor starts with (2.5 s paced)
			process ();
	}
	~Block () { session.getComponent ()->setActive (false); }

	void process ()
	{
		outputEvents.clear ();
		outputChanges.clear ();
		session.getProcessor ()->process (data);
	}

	Host::EventList inputEvents, outputEvents;
	Host::ParameterChanges inputChanges, outputChanges;

private:
	/** As a host passes the controller's message: a message made by the host, handed to notify. */
	void tellCablePace (uint32 pace)
	{
		FUnknownPtr<IHostApplication> host (Host::hostContext ());
		FUnknownPtr<IConnectionPoint> processor (session.getComponent ());
		IMessage* message = host ? allocateMessage (host) : nullptr;
		if (!processor || !message)
			std::abort ();
		message->setMessageID (kCablePaceMessageId);
		message->getAttributes ()->setInt (kCablePaceRateAttribute, pace);
		if (processor->notify (message) != kResultOk)
			std::abort ();
		message->release ();
	}

	Host::ProcessorSession session {bundle (), kProcessorUID};
	std::array<std::array<float, kBlockSize>, 2> buffers {};
	std::array<float*, 2> pointers {};
	AudioBusBuffers bus {};
	ProcessData data {};
};

void run (benchmark::State& state, Block& block)
{
	for (auto _ : state)
		block.process ();
}

void zeroOutputBuffers (benchmark::State& state)
{
	std::array<std::array<float, kBlockSize>, 2> buffers {};
	for (auto _ : state)
	{
		for (auto& channel : buffers)
			std::fill (channel.begin (), channel.end (), 0.0f);
		benchmark::DoNotOptimize (buffers.data ());
		benchmark::ClobberMemory ();
	}
}

void processIdle (benchmark::State& state)
{
	Block block;
	run (state, block);
}

void processIdleAtTheCablesPace (benchmark::State& state)
{
	Block block (kDinBytesPerSecond);
	run (state, block);
}

void processFullSendStart (benchmark::State& state)
{
	Block block;
	block.inputChanges.add (kSendConfigId, 1.0);
	run (state, block);
}

void process192ParameterChanges (benchmark::State& state)
{
	Block block;
	int32 count = 0;
	for (ParamID id = 0; id < 2600 && count < 192; ++id)
		if ((isRegisteredParamId (id) && id != kSendConfigId && id != kLoadSlotId && id != kSaveSlotId) ||
		    (isVoiceNoteChannelId (id + 1) && id < 1200)) // a few held unregistered fields make up 192
		{
			block.inputChanges.add (id, (count % 7) / 6.0, count % kBlockSize);
			++count;
		}
	state.counters["changes"] = count;
	run (state, block);
}

void process64Notes (benchmark::State& state)
{
	Block block;
	for (int16 i = 0; i < 64; ++i)
	{
		Event event {};
		event.type = Event::kNoteOnEvent;
		event.sampleOffset = i * 8;
		event.noteOn = {int16 (i % 12), int16 (36 + i), 0.0f, 0.8f, 0, -1};
		block.inputEvents.addEvent (event);
	}
	run (state, block);
}

} // namespace

BENCHMARK (zeroOutputBuffers);
BENCHMARK (processIdle);
BENCHMARK (processIdleAtTheCablesPace);
BENCHMARK (processFullSendStart);
BENCHMARK (process192ParameterChanges);
BENCHMARK (process64Notes);
BENCHMARK_MAIN ();
