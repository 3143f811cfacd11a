// The one message the controller sends the processor through the host's
// processor-controller connection (IConnectionPoint): the pace of the cable
// behind "MIDI Out", which the user sets in the editor and the project keeps
// with the controller's own state.
#pragma once

#include "device/cablepace.h"

namespace Zorvani {

/** Message identifier; its integer attribute kCablePaceRateAttribute holds bytes a second, 0 for
    no pace. */
constexpr const char* kCablePaceMessageId = "ZorvaniCablePace";
constexpr const char* kCablePaceRateAttribute = "BytesPerSecond";

/** A pace the processor takes: off (0) or 1 to kMaxBytesPerSecond bytes a second. */
constexpr bool isCablePaceRate (Steinberg::int64 bytesPerSecond)
{
	return bytesPerSecond >= 0 && bytesPerSecond <= Steinberg::int64 (kMaxBytesPerSecond);
}

} // namespace Zorvani
