// The WinMM engine's output port, built on Linux against stand-ins of the Windows headers
// (winmmheaders/) and the driver below, under ThreadSanitizer (label tsan): the owner's thread
// closes the port and opens one again, as a device that goes away and comes back or a port
// chosen in the strip does, while the engine thread writes to it block by block.
#include "standalone/winmmoutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Zorvani;

namespace {

/** A driver behind a fast cable: a thread of its own marks each SysEx buffer done a moment after
    it was handed over, and every break of WinMM's rules is written down. */
struct Port
{
	std::vector<MIDIHDR*> playing;
	std::thread worker;
	bool closing = false;
};

std::mutex driverLock;
std::vector<Port*> openPorts;
std::vector<std::string> faults;
long messagesCarried = 0;

/** The open port of handle; null, and a fault, when it is not open. With driverLock held. */
Port* openPort (HMIDIOUT handle, const char* call)
{
	auto* port = reinterpret_cast<Port*> (handle);
	if (std::find (openPorts.begin (), openPorts.end (), port) != openPorts.end ())
		return port;
	faults.push_back (std::string (call) + (handle ? " on a closed handle" : " on a null handle"));
	return nullptr;
}

/** Whether any port plays header now. With driverLock held. */
bool isPlaying (const MIDIHDR* header)
{
	for (const Port* port : openPorts)
		if (std::find (port->playing.begin (), port->playing.end (), header) != port->playing.end ())
			return true;
	return false;
}

void markDone (MIDIHDR* header)
{
	const DWORD flags = __atomic_load_n (&header->dwFlags, __ATOMIC_RELAXED);
	__atomic_store_n (&header->dwFlags, (flags & ~MHDR_INQUEUE) | MHDR_DONE, __ATOMIC_RELEASE);
}

void play (Port* port)
{
	for (;;)
	{
		std::this_thread::sleep_for (std::chrono::microseconds (200));
		std::lock_guard<std::mutex> hold (driverLock);
		for (MIDIHDR* header : port->playing)
			markDone (header);
		port->playing.clear ();
		if (port->closing)
			return;
	}
}

} // namespace

void Sleep (DWORD milliseconds) { std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds)); }

MMRESULT midiOutOpen (HMIDIOUT* handle, UINT, DWORD_PTR, DWORD_PTR, DWORD)
{
	auto* port = new Port;
	std::lock_guard<std::mutex> hold (driverLock);
	port->worker = std::thread (play, port);
	openPorts.push_back (port);
	*handle = reinterpret_cast<HMIDIOUT> (port);
	return MMSYSERR_NOERROR;
}

MMRESULT midiOutClose (HMIDIOUT handle)
{
	Port* port = nullptr;
	{
		std::lock_guard<std::mutex> hold (driverLock);
		port = openPort (handle, "midiOutClose");
		if (!port)
			return MMSYSERR_INVALHANDLE;
		if (!port->playing.empty ())
		{
			faults.push_back ("midiOutClose with buffers still playing");
			return MIDIERR_STILLPLAYING;
		}
		openPorts.erase (std::find (openPorts.begin (), openPorts.end (), port));
		port->closing = true;
	}
	port->worker.join ();
	delete port;
	return MMSYSERR_NOERROR;
}

MMRESULT midiOutReset (HMIDIOUT handle)
{
	std::lock_guard<std::mutex> hold (driverLock);
	Port* port = openPort (handle, "midiOutReset");
	if (!port)
		return MMSYSERR_INVALHANDLE;
	for (MIDIHDR* header : port->playing)
		markDone (header);
	port->playing.clear ();
	return MMSYSERR_NOERROR;
}

MMRESULT midiOutShortMsg (HMIDIOUT handle, DWORD)
{
	std::lock_guard<std::mutex> hold (driverLock);
	if (!openPort (handle, "midiOutShortMsg"))
		return MMSYSERR_INVALHANDLE;
	++messagesCarried;
	return MMSYSERR_NOERROR;
}

MMRESULT midiOutPrepareHeader (HMIDIOUT handle, LPMIDIHDR header, UINT)
{
	std::lock_guard<std::mutex> hold (driverLock);
	if (!openPort (handle, "midiOutPrepareHeader"))
		return MMSYSERR_INVALHANDLE;
	if (isPlaying (header))
	{
		faults.push_back ("midiOutPrepareHeader on a buffer still playing");
		return MIDIERR_STILLPLAYING;
	}
	__atomic_store_n (&header->dwFlags, MHDR_PREPARED, __ATOMIC_RELEASE);
	return MMSYSERR_NOERROR;
}

MMRESULT midiOutUnprepareHeader (HMIDIOUT handle, LPMIDIHDR header, UINT)
{
	std::lock_guard<std::mutex> hold (driverLock);
	if (!openPort (handle, "midiOutUnprepareHeader"))
		return MMSYSERR_INVALHANDLE;
	if (isPlaying (header))
	{
		faults.push_back ("midiOutUnprepareHeader before the buffer was done");
		return MIDIERR_STILLPLAYING;
	}
	__atomic_store_n (&header->dwFlags, 0, __ATOMIC_RELEASE);
	return MMSYSERR_NOERROR;
}

MMRESULT midiOutLongMsg (HMIDIOUT handle, LPMIDIHDR header, UINT)
{
	std::lock_guard<std::mutex> hold (driverLock);
	Port* port = openPort (handle, "midiOutLongMsg");
	if (!port)
		return MMSYSERR_INVALHANDLE;
	if (!(header->dwFlags & MHDR_PREPARED))
		return MIDIERR_UNPREPARED;
	if (isPlaying (header))
	{
		faults.push_back ("midiOutLongMsg with a buffer that is not done");
		return MIDIERR_STILLPLAYING;
	}
	__atomic_store_n (&header->dwFlags, (header->dwFlags & ~MHDR_DONE) | MHDR_INQUEUE, __ATOMIC_RELEASE);
	port->playing.push_back (header);
	++messagesCarried;
	return MMSYSERR_NOERROR;
}

TEST (WinMmOutputThreads, APortChangedWhileTheEngineThreadWritesIsNeverUsedClosedOrHalfOpen)
{
	// SysEx and a note in every block, blocks without pause; 2,000 closes and opens meanwhile. Any
	// unsynchronised access to the port's handle or buffers is a ThreadSanitizer report.
	auto output = std::make_unique<WinMmOutput> ();
	ASSERT_EQ (output->open (0), MMSYSERR_NOERROR);
	std::atomic<bool> done {false};
	std::atomic<long> blocks {0};
	std::thread engine ([&] {
		const uint8 sysex[] = {0xF0, 0x7D, 0x01, 0x02, 0xF7}, note[] = {0x90, 60, 100};
		while (!done.load ())
		{
			output->beginBlock ();
			output->write (0, sysex, sizeof (sysex));
			output->write (0, note, sizeof (note));
			output->endBlock ();
			++blocks;
		}
	});
	constexpr int kRounds = 2000;
	for (int round = 0; round < kRounds; ++round)
	{
		output->close ();
		ASSERT_EQ (output->open (UINT (round % 2)), MMSYSERR_NOERROR);
		EXPECT_LE (output->sysexInFlight (), WinMmOutput::kSysexBuffers);
		// A block or two on the new port before it goes again.
		for (const long seen = blocks.load (); blocks.load () < seen + 2;)
			std::this_thread::yield ();
	}
	done = true;
	engine.join ();
	output.reset ();

	std::lock_guard<std::mutex> hold (driverLock);
	EXPECT_EQ (faults, std::vector<std::string> {});
	EXPECT_TRUE (openPorts.empty ());
	EXPECT_GT (messagesCarried, long (kRounds));
}
