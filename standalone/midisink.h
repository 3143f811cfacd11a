// Where the MIDI of a cycle goes: a JACK port buffer, or memory.
#pragma once

#include "pluginterfaces/base/ftypes.h"

#include <cstddef>

namespace Zorvani {

/** The most events one process call takes in or hands out. */
constexpr size_t kMaxEventsPerCall = 4096;

class IMidiSink
{
public:
	virtual ~IMidiSink () = default;
	/** One whole message at frame; false when it does not fit. */
	virtual bool write (Steinberg::uint32 frame, const Steinberg::uint8* bytes, Steinberg::uint32 size) = 0;
};

} // namespace Zorvani
