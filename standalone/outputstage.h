// The output stage between the processor and the MIDI port: a queue that
// hands the port every message in the order it came and unchanged, but no
// faster than the device's MIDI cable carries them. The device listens on a
// 31,250-baud cable (3,125 bytes a second); USB-MIDI interfaces, ALSA's
// sequencer and JACK's MIDI bridges drop data when a burst outruns their
// buffers, so a full send must leave at the cable's pace.
//
// The stage emulates the cable by the rule the plug-in's processor keeps too
// (device/cablepace.h): a message starts once the one before it has passed
// (its bytes at the cable's rate, and after a SysEx message a pause for
// devices that need time to store it), never before it arrived. So no window
// of time carries more bytes than the cable would, plus the one message that
// started at its end. Time is the cycles' frames; an engine whose cycles may
// run late and then in quick succession (a thread woken late) tells the stage
// its clock, so that time a stall lost is never caught up on: a cable cannot,
// nor can the buffer of the interface behind the port. Everything is allocated
// when the stage is made; the audio thread alone uses it, and other threads
// read its status.
#pragma once

#include "standalone/midisink.h"
#include "device/cablepace.h"

#include <atomic>
#include <string>
#include <vector>

namespace Zorvani {

constexpr Steinberg::uint32 kMaxSysexPauseMs = 10000;

struct OutputPacing
{
	/** Bytes a second; 0 sends as fast as the processor emits. */
	Steinberg::uint32 bytesPerSecond = kDinBytesPerSecond;
	/** Quiet time after each SysEx message. */
	Steinberg::uint32 sysexPauseMs = 0;

	bool isPaced () const { return bytesPerSecond != 0; }
};

/** "din", "off" or a number of bytes a second; false for anything else. */
bool parseMidiRate (const std::string& text, OutputPacing& pacing);

/** What the window shows of the output; written by the audio thread alone. */
struct OutputStatus
{
	/** Bytes taken from the processor, and bytes written to the port, since the start. */
	std::atomic<Steinberg::uint64> bytesQueued {0};
	std::atomic<Steinberg::uint64> bytesSent {0};
	/** Messages written to the port. */
	std::atomic<Steinberg::uint64> messagesSent {0};
	/** The processor is held back because the queue cannot take another call's output. */
	std::atomic<bool> waiting {false};
	/** Times the port was busy for a message (it is tried again in the next cycle). */
	std::atomic<Steinberg::uint64> portRefusals {0};
	/** Messages lost: larger than the port or the queue can ever hold. */
	std::atomic<Steinberg::uint64> messagesLost {0};

	Steinberg::uint64 bytesWaiting () const
	{
		return bytesQueued.load (std::memory_order_relaxed) - bytesSent.load (std::memory_order_relaxed);
	}
};

class OutputStage
{
public:
	static constexpr size_t kByteCapacity = size_t (1) << 18;
	static constexpr size_t kMessageCapacity = size_t (1) << 14;
	/** Room kept for one process call: its own sends (a full send's first call is below 8 kB),
	    and what it passes through from a cycle's MIDI input. */
	static constexpr size_t kCallReserveBytes = size_t (1) << 16;
	static constexpr size_t kCallReserveMessages = kMaxEventsPerCall;

	OutputStage ();
	OutputStage (const OutputStage&) = delete;
	OutputStage& operator= (const OutputStage&) = delete;

	/** Not on the audio thread, and not while it runs the stage. */
	void setPacing (OutputPacing newPacing);
	const OutputPacing& getPacing () const { return pacing; }
	/** Not on the audio thread: restarts the clock at this rate; what is queued goes first. */
	void reset (double sampleRate);

	//--- audio thread ---
	/** True when the queue has room for whatever one process call may emit. */
	bool canTakeACall () const;
	/** Before a cycle's push and drain: it starts at clockFrames since reset by the engine's clock.
	    Without it a cycle starts where the one before ended. */
	void followClock (Steinberg::uint64 clockFrames);
	/** A message of the current cycle at frame; false (and counted as lost) when it can never fit. */
	bool push (Steinberg::uint32 frame, const Steinberg::uint8* bytes, Steinberg::uint32 size);
	/** Writes what the cable lets through in this cycle of numFrames, then moves the clock on. A
	    message the port is busy for waits, first in the next cycle, with everything after it; one
	    that never fits is counted lost. Returns the number of messages written. */
	Steinberg::int32 drain (Steinberg::int32 numFrames, IMidiSink& sink);
	bool isEmpty () const { return messageHead == messageTail; }

	OutputStatus status;

private:
	struct Message
	{
		Steinberg::uint64 arrival; ///< frame since reset
		Steinberg::uint32 offset;  ///< into bytes
		Steinberg::uint32 size;
		Steinberg::uint32 footprint; ///< size plus the unused end of the ring before it
	};
	/** The quiet the cable keeps after message, in frames times bytes a second. */
	Steinberg::uint64 pauseUnits (const Message& message) const;
	/** The cable carries message from start on. */
	void markSent (const Message& message, Steinberg::uint64 start);
	void pop ();

	OutputPacing pacing;
	Steinberg::uint64 sampleRate = 48000;
	/** Frames since reset at the start of the current cycle, and of the one before. */
	Steinberg::uint64 now = 0;
	Steinberg::uint64 lastCycleStart = 0;
	CablePace cable;

	std::vector<Steinberg::uint8> bytes;
	size_t byteHead = 0, byteTail = 0, bytesUsed = 0;
	std::vector<Message> messages;
	size_t messageHead = 0, messageTail = 0;
};

} // namespace Zorvani
