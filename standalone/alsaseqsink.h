// The ALSA engine's output port as the output stage sees it. Each message
// becomes one sequencer event from the application's output port to its
// subscribers, sent at once (no queue: the stage has paced it already): a
// SysEx message as one variable-length event, whole, however long. The events
// go through the client's output buffer, which is drained after each one; what
// the sequencer does not take yet (a subscriber's pool is full) stays in that
// buffer, in order, and is drained before any later message, which is refused
// as busy meanwhile, so that the stage tries it again in a later block. The
// calls that reach the sequencer lie behind ISeqOutput, so that refusals can be
// played through without one.
#pragma once

#include "standalone/midisink.h"

#include <alsa/asoundlib.h>

#include <cstddef>

namespace Zorvani {

/** The sequencer calls the sink makes, as libasound's own, on a non-blocking client. */
class ISeqOutput
{
public:
	virtual ~ISeqOutput () = default;
	/** snd_seq_event_output: the event into the output buffer; negative when it cannot take it. */
	virtual int output (snd_seq_event_t& event) = 0;
	/** snd_seq_drain_output: 0 once the buffer is empty; what is left (bytes) or a negative error. */
	virtual int drain () = 0;
};

class AlsaSeqSink : public IMidiSink
{
public:
	/** sourcePort: the application's output port; bufferBytes: the client's output buffer. */
	AlsaSeqSink (ISeqOutput& output, int sourcePort, size_t bufferBytes);
	~AlsaSeqSink () override;
	AlsaSeqSink (const AlsaSeqSink&) = delete;
	AlsaSeqSink& operator= (const AlsaSeqSink&) = delete;

	WriteResult write (Steinberg::uint32 frame, const Steinberg::uint8* bytes, Steinberg::uint32 size) override;
	/** Once a block: drains what the sequencer left in the buffer; true when nothing is left. */
	bool flush ();
	/** Whether accepted events still wait in the buffer for the sequencer. */
	bool hasPending () const { return pending; }
	/** Times the sequencer did not take an event or the buffer's rest when asked. */
	Steinberg::uint64 getRefusals () const { return refusals; }

	/** The event for one whole MIDI message from sourcePort to its subscribers, sent directly;
	    false for bytes that are no message. A SysEx event points at bytes. */
	static bool encode (const Steinberg::uint8* bytes, Steinberg::uint32 size, int sourcePort,
	                    snd_midi_event_t* encoder, snd_seq_event_t& event);

private:
	ISeqOutput& output;
	int sourcePort;
	size_t bufferBytes;
	snd_midi_event_t* encoder = nullptr;
	bool pending = false;
	Steinberg::uint64 refusals = 0;
};

} // namespace Zorvani
