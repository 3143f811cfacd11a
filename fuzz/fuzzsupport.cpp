#include "fuzz/fuzzsupport.h"

#include "hosting/processlists.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Zorvani {
namespace Fuzz {

using namespace Steinberg;
using namespace Steinberg::Vst;

void fail (const std::string& what)
{
	std::fprintf (stderr, "\n*** broken invariant: %s\n", what.c_str ());
	std::abort ();
}

void expectNone (const std::string& problems, const char* where)
{
	if (!problems.empty ())
		fail (std::string (where) + ": " + problems);
}

IPtr<MemoryStream> streamOf (const uint8_t* data, size_t size)
{
	auto stream = owned (new MemoryStream);
	int32 written = 0;
	if (size > 0)
		stream->write (const_cast<uint8_t*> (data), static_cast<int32> (size), &written);
	stream->seek (0, IBStream::kIBSeekSet, nullptr);
	return stream;
}

IPtr<MemoryStream> streamOf (const Bytes& bytes) { return streamOf (bytes.data (), bytes.size ()); }

Bytes bytesOf (MemoryStream& stream)
{
	const auto* first = reinterpret_cast<const uint8*> (stream.getData ());
	return Bytes (first, first + stream.getSize ());
}

Bytes stateBytes (const DeviceState& state)
{
	MemoryStream stream;
	if (!state.writeTo (&stream))
		fail ("a state cannot be written to memory");
	return bytesOf (stream);
}

Bytes savedState (IComponent* component)
{
	MemoryStream stream;
	if (component->getState (&stream) != kResultOk)
		fail ("getState refused a memory stream");
	return bytesOf (stream);
}

std::string rangeProblems (const DeviceState& state)
{
	std::string problems;
	auto normalised = [&] (double x, const char* what) {
		if (!(x >= 0.0 && x <= 1.0))
			problems += std::string (what) + " " + std::to_string (x) + "; ";
	};
	auto within = [&] (int32 n, int32 low, int32 high, const char* what) {
		if (n < low || n > high)
			problems += std::string (what) + " " + std::to_string (n) + "; ";
	};
	for (const ChipState& chip : state.chips)
	{
		normalised (chip.envPeriod, "envelope period");
		normalised (chip.noisePeriod, "noise period");
		normalised (chip.volume, "volume");
	}
	for (const VoiceState& voice : state.voices)
	{
		normalised (voice.transpose, "transpose");
		normalised (voice.detune, "detune");
		normalised (voice.reserved, "reserved");
		within (voice.noteChannel, 1, 12, "voice note channel");
	}
	for (const GateState& gate : state.gates)
	{
		within (gate.mode, 0, 2, "gate mode");
		within (gate.ayVoice, 1, 12, "gate voice");
		within (gate.clockDiv, 1, 32, "clock divider");
		within (gate.noteChannel, 1, 16, "gate note channel");
		within (gate.note, 0, 127, "gate note");
		within (gate.length, 0, 250, "gate length");
		within (gate.minVelocity, 1, 127, "minimum velocity");
	}
	if (!(state.editorZoom > 0.0 && state.editorZoom <= 4.0))
		problems += "zoom " + std::to_string (state.editorZoom) + "; ";
	within (state.editorPage, 0, 1, "page");
	return problems;
}

DeviceState unusualState ()
{
	DeviceState state;
	for (size_t c = 0; c < state.chips.size (); ++c)
	{
		ChipState& chip = state.chips[c];
		for (size_t k = 0; k < chip.switches.size (); ++k)
			chip.switches[k] = (k + c) % 3 == 0;
		chip.envPeriod = 0.25 + 0.1 * double (c);
		chip.noisePeriod = 0.75;
		chip.volume = 0.5;
	}
	for (size_t v = 0; v < state.voices.size (); ++v)
		state.voices[v] = {int32 (12 - v), 0.125, 1.0, 0.5};
	for (size_t g = 0; g < state.gates.size (); ++g)
		state.gates[g] = {int32 (g % 3), int32 (12 - g), int32 (32 - g), int32 (16 - g), int32 (100 + g),
		                  250,           int32 (127 - g)};
	for (size_t i = 0; i < state.channelUnison.size (); ++i)
		state.channelUnison[i] = i % 2 == 1;
	state.editorZoom = 2.5;
	state.editorPage = 1;
	return state;
}

//------------------------------------------------------------------------
Processor::Processor () : processor (new ZorvaniProcessor)
{
	if (processor->initialize (nullptr) != kResultOk)
		fail ("the processor does not initialise");
	// Shared by every instance: one input runs one instance at a time.
	static std::vector<float> left (kMaxBlockSize), right (kMaxBlockSize);
	channels[0] = left.data ();
	channels[1] = right.data ();
	outputBus.numChannels = 2;
	outputBus.channelBuffers32 = channels;
	ProcessSetup setup {kRealtime, kSample32, kMaxBlockSize, 48000.0};
	if (processor->setupProcessing (setup) != kResultOk || processor->setActive (true) != kResultOk)
		fail ("the processor does not activate");
}

Processor::~Processor ()
{
	processor->setActive (false);
	processor->terminate ();
	processor->release ();
}

IComponent* Processor::component () const { return processor; }
IAudioProcessor* Processor::audio () const { return processor; }

void Processor::runFullSendAndCheck (const DeviceState& expected)
{
	static Host::EventList events (8192);
	constexpr int32 kBlock = 64;
	constexpr int kMostCalls = 100; // a full send takes 46
	TestSupport::FullSendRecorder recorder;
	ProcessData data {};
	data.numSamples = kBlock;
	data.symbolicSampleSize = kSample32;
	data.numOutputs = 1;
	data.outputs = &outputBus;
	data.outputEvents = &events;
	int call = 0;
	for (; call < kMostCalls; ++call)
	{
		events.clear ();
		processor->process (data);
		expectNone (TestSupport::checkCallEvents (events.all (), kBlock), "full send");
		if (events.all ().empty ())
			break;
		recorder.feed (events.all ());
	}
	if (call == kMostCalls)
		fail ("a full send does not end");
	expectNone (recorder.compareWithState (expected), "full send");
}

//------------------------------------------------------------------------
Controller::Controller () : controller (new ZorvaniController)
{
	if (controller->initialize (nullptr) != kResultOk)
		fail ("the controller does not initialise");
	for (int32 i = 0; i < controller->getParameterCount (); ++i)
	{
		ParameterInfo info {};
		controller->getParameterInfo (i, info);
		ids.push_back (info.id);
	}
}

Controller::~Controller ()
{
	controller->terminate ();
	controller->release ();
}

std::vector<double> Controller::values () const
{
	std::vector<double> result;
	result.reserve (ids.size ());
	for (ParamID id : ids)
		result.push_back (controller->getParamNormalized (id));
	return result;
}

} // namespace Fuzz
} // namespace Zorvani
