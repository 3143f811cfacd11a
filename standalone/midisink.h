// Where the MIDI of a cycle goes: a JACK port buffer, a WinMM port, or memory.
#pragma once

#include "pluginterfaces/base/ftypes.h"

#include <cstddef>

namespace Zorvani {

/** The most events one process call takes in or hands out. */
constexpr size_t kMaxEventsPerCall = 4096;

/** What a port did with a message. */
enum class WriteResult
{
	kWritten,
	/** Full for now (its buffer for this cycle, or the driver's): the message waits for a later cycle. */
	kBusy,
	/** Larger than the port can ever take: waiting would hold back everything after it. */
	kNeverFits
};

class IMidiSink
{
public:
	virtual ~IMidiSink () = default;
	/** One whole message at frame. */
	virtual WriteResult write (Steinberg::uint32 frame, const Steinberg::uint8* bytes, Steinberg::uint32 size) = 0;
};

} // namespace Zorvani
