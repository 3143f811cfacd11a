// Runs the processor for one block of a real-time audio engine: raw MIDI in,
// parameter edits from the window in, process, raw MIDI out in time order,
// parameter changes back to the window. Everything it needs is allocated when
// it is made; a block allocates nothing, takes no lock and calls nothing of the
// system, so it may run on the audio thread.
#pragma once

#include "standalone/spscqueue.h"

#include "hosting/processlists.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <array>
#include <atomic>
#include <vector>

namespace Zorvani {

/** One parameter value on its way between the window and the processor. */
struct ParameterEdit
{
	Steinberg::Vst::ParamID id = 0;
	Steinberg::Vst::ParamValue value = 0;
};

using EditQueue = SpscQueue<ParameterEdit, 4096>;

/** Where the MIDI of a block goes: a JACK port buffer, or memory. */
class IMidiSink
{
public:
	virtual ~IMidiSink () = default;
	/** One whole message at frame; false when it does not fit. */
	virtual bool write (Steinberg::uint32 frame, const Steinberg::uint8* bytes, Steinberg::uint32 size) = 0;
};

/** The raw MIDI bytes of an output event; false for an event that has none. Velocities round as
    the command-line host's MIDI dump does, so that both give the same bytes. */
bool eventToMidi (const Steinberg::Vst::Event& event, Steinberg::uint8 (&shortMessage)[3],
                  const Steinberg::uint8*& bytes, Steinberg::uint32& size);

class ProcessDriver
{
public:
	/** Frames per process call at most; JACK's buffers never exceed it. */
	static constexpr Steinberg::int32 kMaxBlockSize = 8192;
	static constexpr size_t kMaxEvents = 4096;

	ProcessDriver (Steinberg::Vst::IComponent* component, Steinberg::Vst::IAudioProcessor* processor);
	~ProcessDriver ();
	ProcessDriver (const ProcessDriver&) = delete;
	ProcessDriver& operator= (const ProcessDriver&) = delete;

	/** Not on the audio thread: sets the processor up for this sample rate and activates it.
	    An active processor is deactivated first (a new rate), which starts a full send again. */
	bool activate (double sampleRate);
	void deactivate ();
	bool isActive () const { return active; }

	/** Not on the audio thread, before the first block: which parameter each controller of
	    each channel drives, as the controller maps it for a host. */
	void setMidiMapping (Steinberg::Vst::IMidiMapping* mapping);

	//--- audio thread ---
	/** Starts a block: empties the lists of the last one and takes the window's edits. */
	void beginBlock ();
	/** One message that arrived at frame of this block (data valid until the block ends). */
	void addMidiInput (Steinberg::uint32 frame, const Steinberg::uint8* data, size_t size);
	/** Runs process over numFrames and writes its MIDI to sink in time
	    order. Returns the number of messages written. */
	Steinberg::int32 runBlock (Steinberg::int32 numFrames, IMidiSink& sink);

	/** Edits for the processor (the window's thread pushes, the audio thread takes). */
	EditQueue edits;
	/** Changes the processor reports, and mapped controllers: the window's thread takes them. */
	EditQueue changesForController;

	/** Messages written to a sink, and messages a full sink refused. */
	std::atomic<Steinberg::uint64> messagesWritten {0};
	std::atomic<Steinberg::uint64> messagesDropped {0};
	/** Changes that found changesForController full. */
	std::atomic<Steinberg::uint64> changesDropped {0};

	/** Set by a benchmark: the time spent in the processor's process, per block. */
	Steinberg::int64 lastProcessNanoseconds = 0;
	bool measureProcess = false;

private:
	void takeEdits ();
	void reportChanges ();
	Steinberg::int32 writeOutput (Steinberg::int32 numFrames, IMidiSink& sink);

	Steinberg::Vst::IComponent* component;
	Steinberg::Vst::IAudioProcessor* processor;
	bool active = false;

	Host::EventList inputEvents {kMaxEvents};
	Host::EventList outputEvents {kMaxEvents};
	Host::ParameterChanges inputChanges;
	Host::ParameterChanges outputChanges;
	std::vector<Steinberg::uint32> order;

	static constexpr int kMidiChannels = 16;
	static constexpr int kControllers = 128;
	static constexpr Steinberg::Vst::ParamID kUnmapped = 0xFFFFFFFF;
	std::array<Steinberg::Vst::ParamID, kMidiChannels * kControllers> controllerMapping;

	std::array<std::vector<float>, 2> buffers;
	std::array<float*, 2> channelPointers {};
	Steinberg::Vst::AudioBusBuffers outputBus {};
	Steinberg::Vst::ProcessData data {};
};

} // namespace Zorvani
