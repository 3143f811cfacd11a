// Runs the processor for one block of a real-time audio engine: raw MIDI in,
// parameter edits from the window in, process, raw MIDI out in time order,
// parameter changes back to the window. Everything it needs is allocated when
// it is made; a block allocates nothing, takes no lock and calls nothing of the
// system, so it may run on the audio thread.
#pragma once

#include "standalone/midisink.h"
#include "standalone/outputstage.h"
#include "standalone/spscqueue.h"

#include "hosting/processlists.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <array>
#include <atomic>
#include "foundation/owednoteoffs.h"

#include <vector>

namespace Zorvani {

/** One parameter value on its way between the window and the processor. */
struct ParameterEdit
{
	Steinberg::Vst::ParamID id = 0;
	Steinberg::Vst::ParamValue value = 0;
};

using EditQueue = SpscQueue<ParameterEdit, 4096>;

/** Watches the real-time cycle from inside it, as a benchmark's clock does. Called on the audio
    thread, so an observer must neither allocate nor wait. */
class ICycleObserver
{
public:
	virtual ~ICycleObserver () = default;
	virtual void cycleStarted () = 0;
	virtual void processStarted () = 0;
	virtual void processEnded () = 0;
	/** messages: what the cycle wrote to the port. */
	virtual void cycleEnded (Steinberg::int32 messages) = 0;
};

class ProcessDriver
{
public:
	/** Frames per process call at most; JACK's buffers never exceed it. */
	static constexpr Steinberg::int32 kMaxBlockSize = 8192;
	static constexpr size_t kMaxEvents = kMaxEventsPerCall;

	ProcessDriver (Steinberg::Vst::IComponent* component, Steinberg::Vst::IAudioProcessor* processor);
	~ProcessDriver ();
	ProcessDriver (const ProcessDriver&) = delete;
	ProcessDriver& operator= (const ProcessDriver&) = delete;

	/** Not on the audio thread: sets the processor up for this sample rate and activates it.
	    An active processor is deactivated first (a new rate), which starts a full send again. */
	bool activate (double sampleRate);
	void deactivate ();
	bool isActive () const { return active; }
	/** Not on the audio thread, before activate: how fast the output may leave (unpaced unless
	    set, as a memory sink wants it). */
	void setOutputPacing (OutputPacing pacing) { stage.setPacing (pacing); }
	const OutputStatus& getOutputStatus () const { return stage.status; }
	/** Not on the audio thread, before the first block; observer outlives the driver's blocks. */
	void setObserver (ICycleObserver* newObserver) { observer = newObserver; }
	ICycleObserver* getObserver () const { return observer; }

	/** Not on the audio thread, before the first block: which parameter each controller of
	    each channel drives, as the controller maps it for a host. */
	void setMidiMapping (Steinberg::Vst::IMidiMapping* mapping);

	//--- audio thread ---
	/** Starts a block: empties the lists of the last one and takes the window's edits. */
	void beginBlock ();
	/** The same for an engine whose blocks may run late and then in quick succession: the block
	    starts at clockFrames since activate by the engine's clock (OutputStage::followClock). */
	void beginBlock (Steinberg::uint64 clockFrames);
	/** One message that arrived at frame of this block (data valid until the block ends). */
	void addMidiInput (Steinberg::uint32 frame, const Steinberg::uint8* data, size_t size);
	/** Runs process over numFrames, queues its MIDI in time order and writes to sink what the
	    pacing lets through in this block. Returns the number of messages written. */
	Steinberg::int32 runBlock (Steinberg::int32 numFrames, IMidiSink& sink);
	/** True while output waits in the queue for the port. */
	bool hasQueuedOutput () const { return !stage.isEmpty (); }

	/** Edits for the processor (the window's thread pushes, the audio thread takes). */
	EditQueue edits;
	/** Changes the processor reports, and mapped controllers: the window's thread takes them. */
	EditQueue changesForController;

	/** Messages written to a sink, and messages lost (larger than the port or the queue). */
	std::atomic<Steinberg::uint64> messagesWritten {0};
	std::atomic<Steinberg::uint64> messagesDropped {0};
	/** Changes that found changesForController full. */
	std::atomic<Steinberg::uint64> changesDropped {0};
	/** MIDI input that could not be kept for the processor: more than a call's lists hold, or SysEx
	    while it was held back. A note-off is never among it (see owedNoteOffs). */
	std::atomic<Steinberg::uint64> inputDropped {0};

private:
	/** The input's place in the call: a change of a parameter the plug-in maps the controller to,
	    or an event in the list. False when there is no room. */
	bool keepInput (Steinberg::Vst::Event& event);
	/** The parameter a controller the plug-in maps drives; kUnmapped for any other event. */
	Steinberg::Vst::ParamID mappedParameter (const Steinberg::Vst::Event& event) const;
	void addOwedNoteOffs ();
	void takeEdits ();
	void reportChanges ();
	void queueOutput (Steinberg::int32 numFrames);

	OutputStage stage;
	ICycleObserver* observer = nullptr;
	/** This block does not run the processor: the queue cannot take a call's output. */
	bool heldBack = false;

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
	/** Note-offs the input list had no room for, a bit a channel and pitch, as the processor keeps
	    the ones its output list refuses: they go first into the next call's list, so that no note
	    whose note-on got in hangs. */
	OwedNoteOffs owedNoteOffs;

	std::array<std::vector<float>, 2> buffers;
	std::array<float*, 2> channelPointers {};
	Steinberg::Vst::AudioBusBuffers outputBus {};
	Steinberg::Vst::ProcessData data {};
};

} // namespace Zorvani
