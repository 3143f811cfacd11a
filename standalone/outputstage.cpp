#include "standalone/outputstage.h"

#include "hosting/midicodec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Zorvani {

using namespace Steinberg;

bool parseMidiRate (const std::string& text, OutputPacing& pacing)
{
	if (text == "din")
	{
		pacing.bytesPerSecond = kDinBytesPerSecond;
		return true;
	}
	if (text == "off")
	{
		pacing.bytesPerSecond = 0;
		return true;
	}
	char* end = nullptr;
	const long rate = std::strtol (text.c_str (), &end, 10);
	if (text.empty () || !end || *end != 0 || rate < 1 || rate > long (kMaxBytesPerSecond))
		return false;
	pacing.bytesPerSecond = static_cast<uint32> (rate);
	return true;
}

OutputStage::OutputStage () : bytes (kByteCapacity), messages (kMessageCapacity)
{
	cable.setRate (pacing.bytesPerSecond, sampleRate);
}

void OutputStage::setPacing (OutputPacing newPacing)
{
	pacing = newPacing;
	cable.setRate (pacing.bytesPerSecond, sampleRate);
}

void OutputStage::reset (double rate)
{
	sampleRate = rate >= 1.0 ? static_cast<uint64> (rate + 0.5) : 48000;
	// What waits keeps its place and goes first on the new clock: a new sample rate must not
	// lose a message that the processor has already handed over.
	for (size_t i = messageHead; i != messageTail; ++i)
		messages[i % kMessageCapacity].arrival = 0;
	now = lastCycleStart = 0;
	cable.setRate (pacing.bytesPerSecond, sampleRate);
	cable.restart ();
	status.waiting.store (false, std::memory_order_relaxed);
}

void OutputStage::followClock (uint64 clockFrames)
{
	// A clock that stalled jumps ahead: what waited starts now, at the cable's pace from here. The
	// blocks a late thread then runs in quick succession find the clock barely moved, so they let
	// through what the cable carries in that time, not what it would have carried in the stall.
	now = std::max (clockFrames, lastCycleStart);
}

bool OutputStage::canTakeACall () const
{
	return kByteCapacity - bytesUsed >= kCallReserveBytes &&
	       kMessageCapacity - (messageTail - messageHead) >= kCallReserveMessages;
}

bool OutputStage::push (uint32 frame, const uint8* data, uint32 size)
{
	if (!data || size == 0)
		return true;
	// A message lies in one piece: one that would cross the ring's end starts at its beginning.
	const size_t tailOffset = byteTail % kByteCapacity;
	const size_t skipped = tailOffset + size > kByteCapacity ? kByteCapacity - tailOffset : 0;
	const size_t footprint = skipped + size;
	if (size > kByteCapacity || footprint > kByteCapacity - bytesUsed || messageTail - messageHead == kMessageCapacity)
	{
		status.messagesLost.fetch_add (1, std::memory_order_relaxed);
		return false;
	}
	const size_t offset = (tailOffset + skipped) % kByteCapacity;
	std::memcpy (bytes.data () + offset, data, size);
	byteTail += footprint;
	bytesUsed += footprint;
	messages[messageTail % kMessageCapacity] = {now + frame, static_cast<uint32> (offset), size,
	                                             static_cast<uint32> (footprint)};
	++messageTail;
	status.bytesQueued.fetch_add (size, std::memory_order_relaxed);
	return true;
}

uint64 OutputStage::pauseUnits (const Message& message) const
{
	return bytes[message.offset] == Host::kMidiSysexStart ? cable.unitsOfMilliseconds (pacing.sysexPauseMs) : 0;
}

void OutputStage::markSent (const Message& message, uint64 start)
{
	cable.carry (start, message.size, pauseUnits (message));
	status.bytesSent.fetch_add (message.size, std::memory_order_relaxed);
	status.messagesSent.fetch_add (1, std::memory_order_relaxed);
}

void OutputStage::pop ()
{
	const Message& message = messages[messageHead % kMessageCapacity];
	byteHead += message.footprint;
	bytesUsed -= message.footprint;
	++messageHead;
}

int32 OutputStage::drain (int32 numFrames, IMidiSink& sink)
{
	const uint64 cycleEnd = now + uint64 (std::max (numFrames, 1));
	int32 written = 0;
	uint64 lastStart = now; // a port takes a cycle's messages in time order
	while (!isEmpty ())
	{
		const Message& message = messages[messageHead % kMessageCapacity];
		const uint64 start = cable.firstFreeFrame (std::max ({message.arrival, now, lastStart}));
		if (start >= cycleEnd)
			break;
		const WriteResult result =
		    sink.write (static_cast<uint32> (start - now), bytes.data () + message.offset, message.size);
		if (result == WriteResult::kBusy)
		{
			// The message goes first in a later cycle: nothing may overtake it.
			status.portRefusals.fetch_add (1, std::memory_order_relaxed);
			break;
		}
		if (result == WriteResult::kNeverFits)
			status.messagesLost.fetch_add (1, std::memory_order_relaxed);
		else
		{
			markSent (message, start);
			lastStart = start;
			++written;
		}
		pop ();
	}
	lastCycleStart = now;
	now = cycleEnd;
	return written;
}

} // namespace Zorvani
