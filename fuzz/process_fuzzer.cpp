// process fed an arbitrary sequence of blocks: sizes 0..8192, input events of
// every kind (notes on any channel, note-offs without note-ons, SysEx, events at
// or beyond the block's end, unsorted offsets), parameter changes (identifiers
// in and out of range, NaN, infinities, unsorted points, several queues of one
// identifier), lists left out, and setActive, setState and getState between the
// blocks. After every block: no event or output point outside the block, every
// SysEx framed, the audio silent, and the saved state exactly the state that
// the applied changes describe (a change the state does not hold changes
// nothing). The host's output list may hold only a few events (a capacity the
// input picks per block): what it refuses is owed, so once calls with room
// have run, the device (read from everything that ever left) holds that state.
// At the end a full send carries that state to the device.
#include "fuzz/fuzzsupport.h"

#include "hosting/midicodec.h"
#include "hosting/processlists.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Zorvani;
using namespace Zorvani::Fuzz;

namespace {

constexpr int kMostBlocks = 48;
constexpr int kMostEvents = 48;
constexpr int kMostQueues = 24;
constexpr int kMostPoints = 8;
constexpr int32 kUnlimited = -1;

/** A host's parameter changes as they come: any identifiers, repeated, points in any order. */
class Queue final : public Host::HostOwned<IParamValueQueue>
{
public:
	ParamID id = 0;
	std::vector<std::pair<int32, ParamValue>> points;

	ParamID PLUGIN_API getParameterId () override { return id; }
	int32 PLUGIN_API getPointCount () override { return int32 (points.size ()); }
	tresult PLUGIN_API getPoint (int32 index, int32& offset, ParamValue& value) override
	{
		if (index < 0 || index >= getPointCount ())
			return kInvalidArgument;
		std::tie (offset, value) = points[size_t (index)];
		return kResultOk;
	}
	tresult PLUGIN_API addPoint (int32, ParamValue, int32&) override { return kResultFalse; }
};

class Changes final : public Host::HostOwned<IParameterChanges>
{
public:
	std::vector<std::unique_ptr<Queue>> queues;

	int32 PLUGIN_API getParameterCount () override { return int32 (queues.size ()); }
	IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
	{
		return index >= 0 && index < getParameterCount () ? queues[size_t (index)].get () : nullptr;
	}
	IParamValueQueue* PLUGIN_API addParameterData (const ParamID&, int32&) override { return nullptr; }
};

/** Identifiers a host may send: parameters, their neighbours, the triggers, anything. */
ParamID pickId (FuzzedDataProvider& in)
{
	static const ParamID interesting[] = {10,   25,   26,   30,   31,   32,   33,   101,  110,  111,  112,  113,
	                                      114,  201,  413,  499,  1001, 1002, 1003, 1004, 1005, 1551, 1554, 1600,
	                                      2001, 2002, 2003, 2004, 2005, 2006, 2007, 2008, 2557, 2600};
	switch (in.ConsumeIntegralInRange (0, 3))
	{
		case 0: return in.PickValueInArray (interesting);
		case 1: return in.ConsumeIntegral<ParamID> ();
		default: return in.ConsumeIntegralInRange<ParamID> (0, 2600);
	}
}

double pickValue (FuzzedDataProvider& in)
{
	static const double special[] = {0.0,
	                                 1.0,
	                                 0.5,
	                                 0.4999999,
	                                 -0.0,
	                                 -1.0,
	                                 2.0,
	                                 1e308,
	                                 -1e308,
	                                 std::numeric_limits<double>::quiet_NaN (),
	                                 std::numeric_limits<double>::infinity (),
	                                 -std::numeric_limits<double>::infinity (),
	                                 std::numeric_limits<double>::denorm_min ()};
	if (in.ConsumeBool ())
		return in.PickValueInArray (special);
	return in.ConsumeProbability<double> ();
}

int32 pickOffset (FuzzedDataProvider& in, int32 numSamples)
{
	switch (in.ConsumeIntegralInRange (0, 3))
	{
		case 0: return in.ConsumeIntegral<int32> ();                  // anywhere, negative included
		case 1: return numSamples + in.ConsumeIntegralInRange (0, 3); // at or just beyond the end
		default: return in.ConsumeIntegralInRange (0, std::max (numSamples - 1, 0));
	}
}

int32 pickBlockSize (FuzzedDataProvider& in)
{
	static const int32 sizes[] = {0, 1, 2, 3, 63, 64, 127, 511, 4095, 4096, 8191, 8192};
	return in.ConsumeBool () ? in.PickValueInArray (sizes) : in.ConsumeIntegralInRange (0, 8192);
}

float pickVelocity (FuzzedDataProvider& in)
{
	static const float special[] = {0.0f,
	                                1.0f,
	                                63.0f / 127.0f,
	                                64.0f / 127.0f,
	                                -1.0f,
	                                2.0f,
	                                std::numeric_limits<float>::quiet_NaN (),
	                                std::numeric_limits<float>::infinity ()};
	return in.ConsumeBool () ? in.PickValueInArray (special) : in.ConsumeProbability<float> ();
}

/** The switch a note-on on a control channel sets, as the device's own front panel would. */
void applySwitchNote (DeviceState& model, const Event& e)
{
	const int32 chip = e.noteOn.channel - 12;
	if (chip < 0 || chip >= kNumChips || e.noteOn.pitch < 1 || e.noteOn.pitch > kNumChipSwitches)
		return;
	model.setNormalized (chipParamId (chip, e.noteOn.pitch), e.noteOn.velocity * 127.0f > 63.0f ? 1.0 : 0.0);
}

/** What the host's output list takes in one block: mostly room for everything, sometimes a few. */
int32 pickOutputCapacity (FuzzedDataProvider& in)
{
	static const int32 capacities[] = {0, 1, 2, 3, 4, 7, 20, 50};
	switch (in.ConsumeIntegralInRange (0, 3))
	{
		case 0: return in.PickValueInArray (capacities);
		case 1: return in.ConsumeIntegralInRange (0, 64);
		default: return kUnlimited;
	}
}

struct Block
{
	int32 numSamples = 0;
	int32 outputCapacity = kUnlimited;
	bool inputEvents = true, outputEvents = true, inputChanges = true, outputChanges = true, outputs = true;
	std::vector<Event> events;
	std::vector<std::vector<uint8>> sysex; // what the SysEx events point at
	Changes changes;
};

bool carriesHostPointer (uint16 type)
{
	return type == Event::kDataEvent || type == Event::kNoteExpressionTextEvent || type == Event::kChordEvent ||
	       type == Event::kScaleEvent;
}

void makeEvents (FuzzedDataProvider& in, Block& block)
{
	const int count = in.ConsumeIntegralInRange (0, kMostEvents);
	block.sysex.reserve (size_t (count));
	for (int i = 0; i < count && in.remaining_bytes () > 0; ++i)
	{
		Event e {};
		e.busIndex = in.ConsumeIntegralInRange (-1, 1);
		e.sampleOffset = pickOffset (in, block.numSamples);
		e.flags = in.ConsumeIntegral<uint16> ();
		const int16 channel = in.ConsumeBool () ? int16 (12 + in.ConsumeIntegralInRange (0, 3))
		                                        : in.ConsumeIntegralInRange<int16> (-2, 17);
		const int16 pitch = in.ConsumeBool () ? in.ConsumeIntegralInRange<int16> (0, 11) : in.ConsumeIntegral<int16> ();
		switch (in.ConsumeIntegralInRange (0, 5))
		{
			case 0:
			case 1:
				e.type = Event::kNoteOnEvent;
				e.noteOn = {channel, pitch, 0.0f, pickVelocity (in), in.ConsumeIntegral<int32> (), -1};
				break;
			case 2:
				e.type = Event::kNoteOffEvent; // often without its note-on
				e.noteOff = {channel, pitch, pickVelocity (in), in.ConsumeIntegral<int32> (), 0.0f};
				break;
			case 3:
			{
				e.type = Event::kDataEvent;
				std::vector<uint8> bytes = in.ConsumeBytes<uint8> (in.ConsumeIntegralInRange (0, 40));
				if (in.ConsumeBool ()) // a well-formed message, as a keyboard sends
				{
					for (uint8& b : bytes)
						b &= 0x7F;
					bytes.insert (bytes.begin (), Host::kMidiSysexStart);
					bytes.push_back (Host::kMidiSysexEnd);
				}
				block.sysex.push_back (std::move (bytes));
				const std::vector<uint8>& kept = block.sysex.back ();
				e.data = {uint32 (kept.size ()), in.ConsumeBool () ? uint32 (DataEvent::kMidiSysEx) : 7u,
				          kept.empty () && in.ConsumeBool () ? nullptr : kept.data ()};
				break;
			}
			case 4:
				e.type = Event::kPolyPressureEvent;
				e.polyPressure = {channel, pitch, pickVelocity (in), -1};
				break;
			default:
				e.type = in.ConsumeIntegral<uint16> ();
				// Data, text, chord and scale events point into the host's memory: a host that
				// sends one vouches for its pointer, so these keep the zeroed payload (no bytes,
				// no text) rather than a note's fields read as an address.
				if (!carriesHostPointer (e.type))
					e.noteOn = {channel, pitch, 0.0f, pickVelocity (in), 0, -1};
				break;
		}
		block.events.push_back (e);
	}
}

void makeChanges (FuzzedDataProvider& in, Block& block)
{
	const int count = in.ConsumeIntegralInRange (0, kMostQueues);
	for (int i = 0; i < count && in.remaining_bytes () > 0; ++i)
	{
		auto queue = std::make_unique<Queue> ();
		queue->id = pickId (in);
		const int points = in.ConsumeIntegralInRange (0, kMostPoints);
		for (int j = 0; j < points; ++j)
			queue->points.emplace_back (pickOffset (in, block.numSamples), pickValue (in));
		block.changes.queues.push_back (std::move (queue));
	}
}

/** The state the block's changes describe, applied in the order process applies them. */
void applyToModel (DeviceState& model, Block& block)
{
	if (block.inputEvents && block.outputEvents)
		for (const Event& e : block.events)
			if (e.type == Event::kNoteOnEvent)
				applySwitchNote (model, e);
	if (!block.inputChanges)
		return;
	for (const auto& queue : block.changes.queues)
		if (!queue->points.empty () && !isActionParamId (queue->id))
			model.setNormalized (queue->id, queue->points.back ().second);
}

void checkOutputChanges (Host::ParameterChanges& changes, int32 numSamples)
{
	const int32 last = numSamples > 0 ? numSamples - 1 : 0;
	for (int32 i = 0; i < changes.getParameterCount (); ++i)
	{
		IParamValueQueue* queue = changes.getParameterData (i);
		for (int32 j = 0; queue && j < queue->getPointCount (); ++j)
		{
			int32 offset = 0;
			ParamValue value = 0.0;
			queue->getPoint (j, offset, value);
			if (offset < 0 || offset > last)
				fail ("an output parameter point at " + std::to_string (offset) + " in a block of " +
				      std::to_string (numSamples));
			if (!(value == 0.0 || value == 1.0))
				fail ("a switch reported with value " + std::to_string (value));
		}
	}
}

class EventInput final : public Host::HostOwned<IEventList>
{
public:
	std::vector<Event>* events = nullptr;
	int32 PLUGIN_API getEventCount () override { return int32 (events->size ()); }
	tresult PLUGIN_API getEvent (int32 index, Event& e) override
	{
		if (index < 0 || index >= getEventCount ())
			return kInvalidArgument;
		e = (*events)[size_t (index)];
		return kResultOk;
	}
	tresult PLUGIN_API addEvent (Event&) override { return kResultFalse; }
};

/** A host's output list that takes capacity events a block and refuses more, as a full list does. */
class OutputList final : public Host::HostOwned<IEventList>
{
public:
	OutputList () { events.reserve (16384); }
	void reset (int32 newCapacity)
	{
		events.clear ();
		capacity = newCapacity < 0 ? events.capacity () : size_t (newCapacity);
	}
	const std::vector<Event>& all () const { return events; }

	int32 PLUGIN_API getEventCount () override { return int32 (events.size ()); }
	tresult PLUGIN_API getEvent (int32 index, Event& e) override
	{
		if (index < 0 || index >= getEventCount ())
			return kInvalidArgument;
		e = events[size_t (index)];
		return kResultOk;
	}
	tresult PLUGIN_API addEvent (Event& e) override
	{
		if (events.size () >= capacity)
			return kResultFalse;
		events.push_back (e);
		return kResultOk;
	}

private:
	std::vector<Event> events;
	size_t capacity = 0;
};

/** Whether the device, followed through everything that left, must end up holding the state:
    not when a list took nothing at all (what it refused could never go), nor when a track's
    controllers passed through on the channels the plug-in's own controllers use. */
struct Following
{
	TestSupport::DeviceFollower device;
	bool checkable = true;
};

const std::vector<Event>& runBlock (Processor& processor, Block& block)
{
	static OutputList output;
	static Host::ParameterChanges outputChanges (64, 64);
	static EventInput input;
	output.reset (block.outputCapacity);
	outputChanges.clear ();
	input.events = &block.events;

	float* channels[2];
	static std::vector<float> left (Processor::kMaxBlockSize), right (Processor::kMaxBlockSize);
	std::fill (left.begin (), left.end (), 1.0f);
	std::fill (right.begin (), right.end (), 1.0f);
	channels[0] = left.data ();
	channels[1] = right.data ();
	AudioBusBuffers bus {};
	bus.numChannels = 2;
	bus.channelBuffers32 = channels;

	ProcessData data {};
	data.processMode = kRealtime;
	data.symbolicSampleSize = kSample32;
	data.numSamples = block.numSamples;
	data.numOutputs = block.outputs ? 1 : 0;
	data.outputs = block.outputs ? &bus : nullptr;
	data.inputEvents = block.inputEvents ? &input : nullptr;
	data.outputEvents = block.outputEvents ? &output : nullptr;
	data.inputParameterChanges = block.inputChanges ? &block.changes : nullptr;
	data.outputParameterChanges = block.outputChanges ? &outputChanges : nullptr;
	if (processor.audio ()->process (data) != kResultOk)
		fail ("process did not answer kResultOk");

	expectNone (TestSupport::checkCallEvents (output.all (), block.numSamples), "a block's output");
	checkOutputChanges (outputChanges, block.numSamples);
	if (block.outputs)
	{
		for (int32 i = 0; i < block.numSamples; ++i)
			if (left[size_t (i)] != 0.0f || right[size_t (i)] != 0.0f)
				fail ("the audio output is not silent");
		if (bus.silenceFlags != 3)
			fail ("the silence flags are not set for both channels");
	}
	return output.all ();
}

void follow (Following& following, const Block& block, const std::vector<Event>& output)
{
	if (!block.outputEvents)
		return;
	following.device.feed (output);
	if (block.outputCapacity == 0)
		following.checkable = false;
	if (block.inputEvents)
		for (const Event& e : block.events)
			if (e.type == Event::kLegacyMIDICCOutEvent)
				following.checkable = false;
}

/** Calls with room for everything until one sends nothing: whatever was owed has gone by then. */
void runUntilQuiet (Processor& processor, Following& following)
{
	for (int call = 0; call < 1000; ++call)
	{
		Block block;
		block.numSamples = 64;
		block.inputEvents = block.inputChanges = false;
		const std::vector<Event>& output = runBlock (processor, block);
		if (output.empty ())
			return;
		follow (following, block, output);
	}
	fail ("what the processor owes never ends");
}

/** A state stream for setState between blocks: mostly a real one from random values, sometimes raw bytes. */
Bytes makeStateStream (FuzzedDataProvider& in)
{
	if (in.ConsumeBool ())
		return in.ConsumeBytes<uint8> (in.ConsumeIntegralInRange (0, 1000));
	DeviceState state;
	const int changes = in.ConsumeIntegralInRange (0, 32);
	for (int i = 0; i < changes; ++i)
		state.setNormalized (pickId (in), pickValue (in));
	Bytes bytes = stateBytes (state);
	if (in.ConsumeBool ()) // cut short
		bytes.resize (in.ConsumeIntegralInRange<size_t> (0, bytes.size ()));
	return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	FuzzedDataProvider in (data, size);
	Processor processor;
	DeviceState model;
	Following following;
	for (int step = 0; step < kMostBlocks && in.remaining_bytes () > 0; ++step)
	{
		switch (in.ConsumeIntegralInRange (0, 9))
		{
			case 0:
				processor.component ()->setActive (false);
				processor.component ()->setActive (true);
				continue;
			case 1:
			{
				const Bytes stream = makeStateStream (in);
				DeviceState read = model;
				const bool readable = read.readFrom (streamOf (stream));
				const bool accepted = processor.component ()->setState (streamOf (stream)) == kResultOk;
				if (accepted != readable)
					fail ("setState between blocks disagrees with the state's reading");
				if (accepted)
					model = read;
				break;
			}
			default:
			{
				Block block;
				block.numSamples = pickBlockSize (in);
				const uint8 lists = in.ConsumeIntegral<uint8> ();
				block.inputEvents = lists & 1;
				block.outputEvents = (lists & 2) || (lists & 0x40);
				block.inputChanges = lists & 4;
				block.outputChanges = lists & 8;
				block.outputs = (lists & 0x10) || (lists & 0x80);
				block.outputCapacity = pickOutputCapacity (in);
				makeEvents (in, block);
				makeChanges (in, block);
				follow (following, block, runBlock (processor, block));
				applyToModel (model, block);
				break;
			}
		}
		if (savedState (processor.component ()) != stateBytes (model))
			fail ("the saved state is not the state the blocks applied");
	}
	runUntilQuiet (processor, following);
	if (following.checkable)
		expectNone (following.device.compareWithState (model), "the device after what was owed went out");
	processor.component ()->setActive (false);
	processor.component ()->setActive (true);
	processor.runFullSendAndCheck (model);
	return 0;
}
