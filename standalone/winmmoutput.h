// The WinMM engine's MIDI output port: channel messages by midiOutShortMsg,
// SysEx through buffers prepared when the port opens and handed to
// midiOutLongMsg again only once the driver marked them done.
//
// The owner's thread opens and closes the port while the engine thread writes
// to it: a port that goes away and comes back, a port chosen in the strip. The
// engine thread brackets each block's writes; the owner changes the port only
// between two blocks, and a block that begins while it does writes nothing
// (the port is busy: the output stage keeps the messages for a later block).
// So the engine thread never waits for the owner, and the owner waits at most
// for the end of the block under way.
#pragma once

#include "standalone/midisink.h"

#include <windows.h>

#include <mmsystem.h>

#include <array>
#include <atomic>
#include <vector>

namespace Zorvani {

class WinMmOutput : public IMidiSink
{
public:
	/** SysEx messages in flight at once, and the largest one: the device's longest message fits. */
	static constexpr size_t kSysexBuffers = 8;
	static constexpr size_t kSysexBufferSize = 65536;

	WinMmOutput ();
	~WinMmOutput ();
	WinMmOutput (const WinMmOutput&) = delete;
	WinMmOutput& operator= (const WinMmOutput&) = delete;

	//--- the owner's thread ---
	/** Opens WinMM's output device of this number, closing the port open now first. */
	MMRESULT open (UINT device);
	/** Closes the port; a SysEx message still on its way is finished first (the port is reset). */
	void close ();
	bool isOpen () const { return output.load (std::memory_order_relaxed) != nullptr; }
	/** SysEx messages WinMM holds (handed over, not yet done), as the last block saw them. */
	size_t sysexInFlight () const { return sysexPending.load (std::memory_order_relaxed); }

	//--- the engine thread ---
	/** Around the writes of one block. */
	void beginBlock ();
	void endBlock ();
	/** Busy while the owner changes the port; with no port open, the message goes nowhere, as
	    through a JACK port connected to nothing. */
	WriteResult write (Steinberg::uint32 frame, const Steinberg::uint8* bytes, Steinberg::uint32 size) override;

private:
	WriteResult writeShort (const Steinberg::uint8* bytes, Steinberg::uint32 size);
	WriteResult writeSysex (const Steinberg::uint8* bytes, Steinberg::uint32 size);
	/** Keeps the engine thread's blocks off the port until releaseBlocks. */
	void holdBlocks ();
	void releaseBlocks () { changing.store (false, std::memory_order_seq_cst); }
	/** With the blocks held off. */
	void closeHeld ();
	size_t countInFlight () const;

	/** Written by the owner while the blocks are held off; a block reads it as it begins. */
	std::atomic<HMIDIOUT> output {nullptr};
	/** The owner changes the port. */
	std::atomic<bool> changing {false};
	/** Blocks begun and ended: odd while the engine thread is in one. */
	std::atomic<Steinberg::uint32> blockEdges {0};
	std::atomic<Steinberg::uint32> sysexPending {0};

	// The engine thread's in a block, the owner's while the blocks are held off.
	std::array<MIDIHDR, kSysexBuffers> headers {};
	std::vector<char> sysexBytes;
	std::array<bool, kSysexBuffers> prepared {};
	/** Handed to WinMM and not yet seen done. */
	std::array<bool, kSysexBuffers> inFlight {};

	// The engine thread's own: this block's port, none while the owner changes it.
	HMIDIOUT blockPort = nullptr;
	bool blockHeldOff = false;
};

} // namespace Zorvani
