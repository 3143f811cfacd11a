// The pace of the device's MIDI cable, measured in sample frames. The device
// listens on a 31,250-baud cable (3,125 bytes a second); an interface or a
// host that is handed a burst faster than that must buffer it, and drops what
// its buffer cannot hold. Whoever sends to the device at the cable's pace asks
// this rule when the next message may start: once the one before it has
// passed, its bytes at the cable's rate. So no window of time carries more
// bytes than the cable would, plus the one message that starts at its end.
//
// Time is counted in frames of the caller's clock; the cable's state is kept
// in frames times bytes a second, so that every step is exact in integers.
// Plain arithmetic: no allocation, no lock, for any thread.
#pragma once

#include "pluginterfaces/base/ftypes.h"

#include <algorithm>

namespace Zorvani {

/** What a 31,250-baud MIDI cable carries: ten bits a byte. */
constexpr Steinberg::uint32 kDinBytesPerSecond = 3125;
/** The fastest rate that may be asked for; beyond it no cable exists. */
constexpr Steinberg::uint32 kMaxBytesPerSecond = 1000000;

class CablePace
{
public:
	/** bytesPerSecond 0 leaves the pace off: every message may start at once. A cable that is
	    busy stays busy until the same frame at the new rate. */
	void setRate (Steinberg::uint32 newBytesPerSecond, Steinberg::uint64 newFramesPerSecond)
	{
		const Steinberg::uint64 busyUntil = bytesPerSecond ? firstFreeFrame (0) : 0;
		bytesPerSecond = newBytesPerSecond;
		framesPerSecond = newFramesPerSecond > 0 ? newFramesPerSecond : 1;
		freeAtUnits = busyUntil * bytesPerSecond;
	}
	Steinberg::uint32 rate () const { return bytesPerSecond; }
	Steinberg::uint64 frameRate () const { return framesPerSecond; }
	bool isPaced () const { return bytesPerSecond != 0; }

	/** The cable is free from now on. */
	void restart () { freeAtUnits = 0; }

	/** The first frame, at earliest, at which a message may start. */
	Steinberg::uint64 firstFreeFrame (Steinberg::uint64 earliest) const
	{
		if (!bytesPerSecond)
			return earliest;
		return std::max (earliest, (freeAtUnits + bytesPerSecond - 1) / bytesPerSecond);
	}

	/** The cable carries size bytes from frame start on (after what it carries already, when a
	    message that could not wait started before the cable was free), then stays quiet for
	    pauseUnits (frames times bytes a second). */
	void carry (Steinberg::uint64 start, Steinberg::uint64 size, Steinberg::uint64 pauseUnits = 0)
	{
		if (!bytesPerSecond)
			return;
		freeAtUnits = std::max (freeAtUnits, start * bytesPerSecond) + size * framesPerSecond + pauseUnits;
	}

	/** Units of quiet that milliseconds make. */
	Steinberg::uint64 unitsOfMilliseconds (Steinberg::uint32 milliseconds) const
	{
		return Steinberg::uint64 (milliseconds) * framesPerSecond * bytesPerSecond / 1000;
	}

private:
	Steinberg::uint32 bytesPerSecond = 0;
	Steinberg::uint64 framesPerSecond = 48000;
	Steinberg::uint64 freeAtUnits = 0;
};

} // namespace Zorvani
