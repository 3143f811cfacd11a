#include "standalone/alsaseqsink.h"

namespace Zorvani {

using namespace Steinberg;

namespace {
/** The longest message that is not SysEx: a status byte and two data bytes. */
constexpr size_t kShortMessageBytes = 3;
} // namespace

AlsaSeqSink::AlsaSeqSink (ISeqOutput& output, int sourcePort, size_t bufferBytes)
: output (output), sourcePort (sourcePort), bufferBytes (bufferBytes)
{
	// Allocated here, once: encoding on the engine thread then touches no heap.
	if (snd_midi_event_new (kShortMessageBytes, &encoder) < 0)
		encoder = nullptr;
}

AlsaSeqSink::~AlsaSeqSink ()
{
	if (encoder)
		snd_midi_event_free (encoder);
}

bool AlsaSeqSink::encode (const uint8* bytes, uint32 size, int sourcePort, snd_midi_event_t* encoder,
                          snd_seq_event_t& event)
{
	snd_seq_ev_clear (&event);
	if (!bytes || size == 0 || bytes[0] < 0x80)
		return false;
	if (bytes[0] == 0xF0)
	{
		if (bytes[size - 1] != 0xF7)
			return false;
		// The event points at the stage's bytes; the output buffer takes a copy of them.
		snd_seq_ev_set_sysex (&event, size, const_cast<uint8*> (bytes));
	}
	else
	{
		if (!encoder || size > kShortMessageBytes)
			return false;
		// Every message starts afresh: no running status carries over from the one before.
		snd_midi_event_reset_encode (encoder);
		const long taken = snd_midi_event_encode (encoder, bytes, long (size), &event);
		if (taken != long (size) || event.type == SND_SEQ_EVENT_NONE)
			return false;
	}
	snd_seq_ev_set_source (&event, static_cast<unsigned char> (sourcePort));
	snd_seq_ev_set_subs (&event);
	snd_seq_ev_set_direct (&event);
	return true;
}

bool AlsaSeqSink::flush ()
{
	if (!pending)
		return true;
	if (output.drain () != 0)
	{
		++refusals;
		return false;
	}
	pending = false;
	return true;
}

WriteResult AlsaSeqSink::write (uint32, const uint8* bytes, uint32 size)
{
	// What the sequencer left goes first: nothing may overtake it.
	if (!flush ())
		return WriteResult::kBusy;
	if (size_t (size) + sizeof (snd_seq_event_t) > bufferBytes)
		return WriteResult::kNeverFits;
	snd_seq_event_t event;
	if (!encode (bytes, size, sourcePort, encoder, event))
		return WriteResult::kNeverFits; // no message a port could carry: counted lost, never held
	if (output.output (event) < 0)
	{
		++refusals;
		return WriteResult::kBusy;
	}
	// Taken into the buffer: it leaves now, or first of all in a later block.
	pending = output.drain () != 0;
	return WriteResult::kWritten;
}

} // namespace Zorvani
