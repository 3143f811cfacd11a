// SysEx input put back together. The sequencer hands a long system-exclusive
// message over in pieces (the kernel's MIDI parser cuts it at its buffer's
// size, a bridge at its own), while the processor takes a message whole. The
// pieces are gathered in storage allocated once, so that the engine thread
// assembles without touching the heap. A message that another channel message
// interrupts, that starts anew before its end, or that outgrows the storage is
// dropped and counted; the next one is gathered as usual.
#pragma once

#include "pluginterfaces/base/ftypes.h"

#include <cstddef>
#include <vector>

namespace Zorvani {

class SysexAssembler
{
public:
	/** The longest message it keeps, F0 and F7 included. */
	explicit SysexAssembler (size_t capacity);

	/** A piece of a SysEx message: the first starts with F0, the last ends with F7. True when
	    the piece completed a message, which message () then holds until the next add. */
	bool add (const Steinberg::uint8* bytes, size_t size);
	/** A message of another kind came: an unfinished SysEx message before it is cut off. */
	void interrupt ();

	const Steinberg::uint8* message () const { return storage.data (); }
	size_t messageSize () const { return complete ? used : 0; }
	/** Messages dropped (cut off, too long, or a piece without its start) since made. */
	Steinberg::uint64 dropped () const { return droppedCount; }

private:
	void drop ();

	std::vector<Steinberg::uint8> storage;
	size_t used = 0;
	bool gathering = false;
	/** The message outgrew the storage: its pieces are skipped until its end. */
	bool skipping = false;
	bool complete = false;
	Steinberg::uint64 droppedCount = 0;
};

} // namespace Zorvani
