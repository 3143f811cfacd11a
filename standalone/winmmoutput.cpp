#include "standalone/winmmoutput.h"

#include <chrono>
#include <cstring>

namespace Zorvani {

using namespace Steinberg;

namespace {

bool isDone (const MIDIHDR& header)
{
	// The driver sets the flag on a thread of its own, once it no longer reads the buffer.
	return (__atomic_load_n (&header.dwFlags, __ATOMIC_ACQUIRE) & MHDR_DONE) != 0;
}

/** A driver busy with other data takes the message later; no other refusal changes by waiting (a
    handle whose device went away stays dead until the owner's look at the ports closes it). */
WriteResult refusal (MMRESULT result)
{
	return result == MIDIERR_NOTREADY ? WriteResult::kBusy : WriteResult::kNeverFits;
}

} // namespace

WinMmOutput::WinMmOutput () : sysexBytes (kSysexBuffers * kSysexBufferSize) {}

WinMmOutput::~WinMmOutput () { close (); }

MMRESULT WinMmOutput::open (UINT device)
{
	holdBlocks ();
	closeHeld ();
	HMIDIOUT handle = nullptr;
	const MMRESULT result = midiOutOpen (&handle, device, 0, 0, CALLBACK_NULL);
	if (result == MMSYSERR_NOERROR)
	{
		// The buffers are prepared here, once, and stay prepared while the port is open: the engine
		// thread then only hands them over (midiOutLongMsg), which keeps the preparation's work, and
		// its allocation in some drivers, off the block loop.
		for (size_t i = 0; i < kSysexBuffers; ++i)
		{
			MIDIHDR& header = headers[i];
			header = {};
			header.lpData = sysexBytes.data () + i * kSysexBufferSize;
			header.dwBufferLength = kSysexBufferSize;
			prepared[i] = midiOutPrepareHeader (handle, &header, sizeof (header)) == MMSYSERR_NOERROR;
			inFlight[i] = false;
		}
		output.store (handle, std::memory_order_release);
	}
	releaseBlocks ();
	return result;
}

void WinMmOutput::close ()
{
	holdBlocks ();
	closeHeld ();
	releaseBlocks ();
}

void WinMmOutput::closeHeld ()
{
	const HMIDIOUT handle = output.load (std::memory_order_relaxed);
	if (!handle)
		return;
	// A SysEx message cut short would leave the device half configured: what is on its way is
	// given the time the cable needs (its largest message takes 21 s at din pace), then reset.
	const auto giveUpAt = std::chrono::steady_clock::now () + std::chrono::seconds (30);
	while (countInFlight () > 0 && std::chrono::steady_clock::now () < giveUpAt)
		Sleep (2);
	if (countInFlight () > 0)
		midiOutReset (handle);
	for (size_t i = 0; i < kSysexBuffers; ++i)
	{
		// Never before the driver is done with the buffer: it may still be reading it.
		while (inFlight[i] && !isDone (headers[i]))
			Sleep (1);
		inFlight[i] = false;
		if (prepared[i])
			midiOutUnprepareHeader (handle, &headers[i], sizeof (headers[i]));
		prepared[i] = false;
	}
	midiOutClose (handle);
	output.store (nullptr, std::memory_order_release);
	sysexPending.store (0, std::memory_order_relaxed);
}

void WinMmOutput::holdBlocks ()
{
	// Either the block under way saw the flag up before it began, and writes nothing, or it ends
	// before the port changes; every block after it sees the flag (sequentially consistent on both
	// sides: the flag before the edge here, the edge before the flag in beginBlock).
	changing.store (true, std::memory_order_seq_cst);
	const uint32 seen = blockEdges.load (std::memory_order_seq_cst);
	if (seen & 1)
		while (blockEdges.load (std::memory_order_acquire) == seen)
			Sleep (1);
}

void WinMmOutput::beginBlock ()
{
	blockEdges.fetch_add (1, std::memory_order_seq_cst);
	blockHeldOff = changing.load (std::memory_order_seq_cst);
	blockPort = blockHeldOff ? nullptr : output.load (std::memory_order_acquire);
}

void WinMmOutput::endBlock ()
{
	if (blockPort)
		sysexPending.store (static_cast<uint32> (countInFlight ()), std::memory_order_relaxed);
	blockPort = nullptr;
	blockEdges.fetch_add (1, std::memory_order_release);
}

WriteResult WinMmOutput::write (uint32, const uint8* bytes, uint32 size)
{
	if (blockHeldOff)
		return WriteResult::kBusy;
	if (!blockPort || size == 0)
		return WriteResult::kWritten;
	return bytes[0] == 0xF0 ? writeSysex (bytes, size) : writeShort (bytes, size);
}

WriteResult WinMmOutput::writeShort (const uint8* bytes, uint32 size)
{
	DWORD message = 0;
	for (uint32 i = 0; i < size && i < 3; ++i)
		message |= DWORD (bytes[i]) << (8 * i);
	const MMRESULT result = midiOutShortMsg (blockPort, message);
	return result == MMSYSERR_NOERROR ? WriteResult::kWritten : refusal (result);
}

WriteResult WinMmOutput::writeSysex (const uint8* bytes, uint32 size)
{
	if (size > kSysexBufferSize)
		return WriteResult::kNeverFits;
	bool anyPrepared = false;
	for (size_t i = 0; i < kSysexBuffers; ++i)
	{
		MIDIHDR& header = headers[i];
		anyPrepared = anyPrepared || prepared[i];
		if (!prepared[i] || (inFlight[i] && !isDone (header)))
			continue;
		std::memcpy (header.lpData, bytes, size);
		// A prepared header is handed over again once done, with the length of this message.
		header.dwBufferLength = size;
		header.dwBytesRecorded = size;
		header.dwFlags &= ~DWORD (MHDR_DONE);
		const MMRESULT result = midiOutLongMsg (blockPort, &header, sizeof (header));
		if (result != MMSYSERR_NOERROR)
			return refusal (result);
		inFlight[i] = true;
		return WriteResult::kWritten;
	}
	// Every buffer on its way: the stage tries again in a later block. A port whose buffers could
	// not be prepared never carries SysEx.
	return anyPrepared ? WriteResult::kBusy : WriteResult::kNeverFits;
}

size_t WinMmOutput::countInFlight () const
{
	size_t count = 0;
	for (size_t i = 0; i < kSysexBuffers; ++i)
		count += inFlight[i] && !isDone (headers[i]);
	return count;
}

} // namespace Zorvani
