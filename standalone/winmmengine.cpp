#include "standalone/winmmengine.h"

#include <algorithm>
#include <chrono>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace Zorvani {

using namespace Steinberg;

namespace {

std::string toUtf8 (const wchar_t* text)
{
	const int size = WideCharToMultiByte (CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
	if (size <= 1)
		return {};
	std::string result (static_cast<size_t> (size), '\0');
	WideCharToMultiByte (CP_UTF8, 0, text, -1, result.data (), size, nullptr, nullptr);
	result.resize (static_cast<size_t> (size - 1));
	return result;
}

/** The device number of the port of this name; -1 when there is none. */
int deviceNumber (const std::vector<std::string>& names, const std::string& name)
{
	for (size_t i = 0; i < names.size (); ++i)
		if (names[i] == name)
			return static_cast<int> (i);
	return -1;
}

std::string describeOpenFailure (MMRESULT result, const std::string& name)
{
	if (result == MMSYSERR_ALLOCATED)
		return "cannot open the MIDI port '" + name + "': port in use by another program";
	return "cannot open the MIDI port '" + name + "' (WinMM error " + std::to_string (result) + ")";
}

/** The length of a channel or system message by its status byte; 0 for data bytes and SysEx. */
uint8 shortMessageSize (uint8 status)
{
	if (status < 0x80 || status == 0xF0 || status == 0xF7)
		return 0;
	if (status >= 0xF8 || status == 0xF6)
		return 1;
	if (status == 0xF1 || status == 0xF3 || (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0)
		return 2;
	return 3;
}

/** Frames of the engine's rate in ticks of the performance counter, without overflow for years. */
uint64 framesIn (LONGLONG ticks, LONGLONG frequency)
{
	const auto rate = static_cast<LONGLONG> (WinMmEngine::kSampleRate);
	return static_cast<uint64> (ticks / frequency * rate + ticks % frequency * rate / frequency);
}

} // namespace

std::vector<std::string> listWinMmOutputs ()
{
	std::vector<std::string> names;
	const UINT count = midiOutGetNumDevs ();
	for (UINT i = 0; i < count; ++i)
	{
		MIDIOUTCAPSW caps {};
		names.push_back (midiOutGetDevCapsW (i, &caps, sizeof (caps)) == MMSYSERR_NOERROR ? toUtf8 (caps.szPname)
		                                                                                  : std::string ());
	}
	return names;
}

std::vector<std::string> listWinMmInputs ()
{
	std::vector<std::string> names;
	const UINT count = midiInGetNumDevs ();
	for (UINT i = 0; i < count; ++i)
	{
		MIDIINCAPSW caps {};
		names.push_back (midiInGetDevCapsW (i, &caps, sizeof (caps)) == MMSYSERR_NOERROR ? toUtf8 (caps.szPname)
		                                                                                 : std::string ());
	}
	return names;
}

WinMmEngine::WinMmEngine (Vst::IComponent* component, Vst::IAudioProcessor* processor)
: driver (component, processor), inputBytes (kSysexInputBuffers * kSysexInputSize)
{
	// A device behind a DIN cable by default; setOutputPacing changes it (--midi-rate).
	driver.setOutputPacing (OutputPacing {});
}

WinMmEngine::~WinMmEngine ()
{
	stop ();
	closeInput ();
	closeOutput ();
}

bool WinMmEngine::openOutput (const std::string& name, std::string& error)
{
	closeOutput ();
	const int device = deviceNumber (listWinMmOutputs (), name);
	if (device < 0)
	{
		error = "no MIDI output named '" + name + "'";
		return false;
	}
	const MMRESULT result = output.open (static_cast<UINT> (device));
	if (result != MMSYSERR_NOERROR)
	{
		error = describeOpenFailure (result, name);
		return false;
	}
	openOutputName = name;
	return true;
}

void WinMmEngine::closeOutput ()
{
	output.close ();
	openOutputName.clear ();
}

bool WinMmEngine::openInput (const std::string& name, std::string& error)
{
	closeInput ();
	const int device = deviceNumber (listWinMmInputs (), name);
	if (device < 0)
	{
		error = "no MIDI input named '" + name + "'";
		return false;
	}
	HMIDIIN handle = nullptr;
	const MMRESULT result =
	    midiInOpen (&handle, static_cast<UINT> (device), reinterpret_cast<DWORD_PTR> (&WinMmEngine::inputCallback),
	                reinterpret_cast<DWORD_PTR> (this), CALLBACK_FUNCTION);
	if (result != MMSYSERR_NOERROR)
	{
		error = describeOpenFailure (result, name);
		return false;
	}
	input = handle;
	openInputName = name;
	for (size_t i = 0; i < kSysexInputBuffers; ++i)
	{
		MIDIHDR& header = inputHeaders[i];
		header = {};
		header.lpData = inputBytes.data () + i * kSysexInputSize;
		header.dwBufferLength = kSysexInputSize;
		header.dwUser = i;
		inputBufferOut[i] = midiInPrepareHeader (input, &header, sizeof (header)) == MMSYSERR_NOERROR &&
		                    midiInAddBuffer (input, &header, sizeof (header)) == MMSYSERR_NOERROR;
	}
	midiInStart (input);
	return true;
}

void WinMmEngine::recycleSysexInput ()
{
	uint32 index = 0;
	while (sysexTaken.pop (index))
	{
		inputBufferOut[index] = false;
		MIDIHDR& header = inputHeaders[index];
		if (input && (header.dwFlags & MHDR_PREPARED) && !(header.dwFlags & MHDR_INQUEUE))
			inputBufferOut[index] = midiInAddBuffer (input, &header, sizeof (header)) == MMSYSERR_NOERROR;
	}
}

void WinMmEngine::takeBackSysexInput ()
{
	// Each buffer added comes back once: MIM_LONGDATA (with a message, or empty from the reset),
	// then the engine thread's block, then here. Without the engine thread the owner reads the
	// arrivals itself: it is their only reader then.
	const auto giveUpAt = std::chrono::steady_clock::now () + std::chrono::seconds (2);
	auto anyOut = [this] {
		return std::find (inputBufferOut.begin (), inputBufferOut.end (), true) != inputBufferOut.end ();
	};
	while (anyOut () && std::chrono::steady_clock::now () < giveUpAt)
	{
		uint32 index = 0;
		const bool back =
		    sysexTaken.pop (index) || (!running.load (std::memory_order_acquire) && sysexArrived.pop (index));
		if (back)
			inputBufferOut[index % kSysexInputBuffers] = false;
		else
			Sleep (1);
	}
	// A buffer the driver never gave back (an arrival the full queue lost) stays with it: it is
	// not taken from under it.
}

void WinMmEngine::closeInput ()
{
	if (!input)
		return;
	midiInStop (input);
	midiInReset (input); // hands every SysEx buffer back, done
	takeBackSysexInput ();
	for (size_t i = 0; i < kSysexInputBuffers; ++i)
		if (!inputBufferOut[i])
			midiInUnprepareHeader (input, &inputHeaders[i], sizeof (inputHeaders[i]));
	midiInClose (input);
	input = nullptr;
	openInputName.clear ();
}

void CALLBACK WinMmEngine::inputCallback (HMIDIIN, UINT message, DWORD_PTR self, DWORD_PTR param1, DWORD_PTR)
{
	// WinMM's own thread: only the lock-free queues are touched (WinMM allows no calls of its own here).
	auto& engine = *reinterpret_cast<WinMmEngine*> (self);
	if (message == MIM_LONGDATA)
	{
		const auto* header = reinterpret_cast<const MIDIHDR*> (param1);
		if (!engine.sysexArrived.push (static_cast<uint32> (header->dwUser)))
			engine.inputLost.fetch_add (1, std::memory_order_relaxed);
		return;
	}
	if (message != MIM_DATA)
		return;
	InputMessage in;
	for (int i = 0; i < 3; ++i)
		in.bytes[i] = static_cast<uint8> ((param1 >> (8 * i)) & 0xFF);
	in.size = shortMessageSize (in.bytes[0]);
	if (in.size == 0)
		return;
	if (!engine.inputQueue.push (in))
		engine.inputLost.fetch_add (1, std::memory_order_relaxed);
}

std::vector<MidiPortInfo> WinMmEngine::listPorts (PortDirection direction) const
{
	std::vector<MidiPortInfo> ports;
	for (const std::string& name : direction == PortDirection::kDeviceInputs ? listWinMmOutputs () : listWinMmInputs ())
		ports.push_back ({name, name, true}); // WinMM's ports are the system's devices
	return ports;
}

std::string WinMmEngine::findPort (PortDirection direction, const std::string& name) const
{
	const auto names = direction == PortDirection::kDeviceInputs ? listWinMmOutputs () : listWinMmInputs ();
	return deviceNumber (names, name) >= 0 ? name : "";
}

bool WinMmEngine::connect (PortDirection direction, const std::string& port, std::string& error)
{
	const bool opened = direction == PortDirection::kDeviceInputs ? openOutput (port, error) : openInput (port, error);
	++portConnections;
	return opened;
}

void WinMmEngine::disconnect (PortDirection direction)
{
	if (direction == PortDirection::kDeviceInputs)
		closeOutput ();
	else
		closeInput ();
	++portConnections;
}

bool WinMmEngine::isConnectedTo (PortDirection direction, const std::string& port) const
{
	const std::string& open = direction == PortDirection::kDeviceInputs ? openOutputName : openInputName;
	return !open.empty () && open == port;
}

void WinMmEngine::poll ()
{
	recycleSysexInput ();
	const auto now = std::chrono::steady_clock::now ();
	if (now < nextPortLook)
		return;
	nextPortLook = now + std::chrono::milliseconds (1500);
	std::vector<std::string> outputs = listWinMmOutputs (), inputs = listWinMmInputs ();
	if (outputs == outputsSeen && inputs == inputsSeen)
		return;
	++portRegistrations;
	// A device unplugged: its handle is dead; closing it lets the port be opened again when it is back.
	if (!openOutputName.empty () && deviceNumber (outputs, openOutputName) < 0)
		disconnect (PortDirection::kDeviceInputs);
	if (!openInputName.empty () && deviceNumber (inputs, openInputName) < 0)
		disconnect (PortDirection::kControllerOutputs);
	outputsSeen = std::move (outputs);
	inputsSeen = std::move (inputs);
}

bool WinMmEngine::start (std::string& error)
{
	if (running.load ())
		return true;
	if (!driver.activate (kSampleRate))
	{
		error = "the processor cannot be activated";
		return false;
	}
	running.store (true, std::memory_order_release);
	engineThread = std::thread ([this] { engineLoop (); });
	return true;
}

void WinMmEngine::stop ()
{
	if (!running.exchange (false))
		return;
	engineThread.join ();
	driver.deactivate ();
}

void WinMmEngine::runOneBlock (uint64 clockFrames)
{
	driver.beginBlock (clockFrames);
	InputMessage in;
	while (inputQueue.pop (in))
		driver.addMidiInput (0, in.bytes, in.size);
	// SysEx input is read from WinMM's buffers in place; they go back to WinMM after the block.
	std::array<uint32, kSysexInputBuffers> taken {};
	size_t takenCount = 0;
	uint32 index = 0;
	while (takenCount < taken.size () && sysexArrived.pop (index))
	{
		const MIDIHDR& header = inputHeaders[index % kSysexInputBuffers];
		if (header.dwBytesRecorded > 0)
			driver.addMidiInput (0, reinterpret_cast<const uint8*> (header.lpData), header.dwBytesRecorded);
		taken[takenCount++] = index % kSysexInputBuffers;
	}
	output.beginBlock ();
	driver.runBlock (kBlockFrames, output);
	output.endBlock ();
	for (size_t i = 0; i < takenCount; ++i)
		sysexTaken.push (taken[i]);
	cycles.fetch_add (1, std::memory_order_release);
}

void WinMmEngine::engineLoop ()
{
	SetThreadPriority (GetCurrentThread (), THREAD_PRIORITY_TIME_CRITICAL);
	// A high-resolution waitable timer (Windows 10 1803 on) wakes the thread within a fraction of a
	// millisecond. Wine has none and refuses the flag: there a plain waitable timer, at the system
	// timer's granularity, keeps the clock; a block woken late is run late, never dropped, since the
	// clock below is absolute.
	HANDLE timer = CreateWaitableTimerExW (nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
	if (!timer)
		timer = CreateWaitableTimerW (nullptr, FALSE, nullptr);
	LARGE_INTEGER frequency {}, started {}, now {};
	QueryPerformanceFrequency (&frequency);
	QueryPerformanceCounter (&started);
	const LONGLONG blockTicks = frequency.QuadPart * kBlockFrames / static_cast<LONGLONG> (kSampleRate);
	// Besides a look at the performance counter, WinMM's calls in the output (midiOutShortMsg,
	// midiOutLongMsg) are the only system calls of a block: they hand the bytes to the driver, which
	// is what the block is for. Nothing in the loop allocates, takes a lock of this program or waits
	// for the owner's thread.
	for (LONGLONG block = 1; running.load (std::memory_order_acquire); ++block)
	{
		// A block woken late runs late, and the ones it held up follow at once: by the clock, the
		// output stage lets through no more than the cable carries in the time that really passed.
		QueryPerformanceCounter (&now);
		runOneBlock (framesIn (now.QuadPart - started.QuadPart, frequency.QuadPart));
		// 256 frames of 48 kHz are 2/375 of a second.
		const LONGLONG due = started.QuadPart + block * 2 * frequency.QuadPart / 375;
		QueryPerformanceCounter (&now);
		if (now.QuadPart > due + blockTicks)
			lateBlocks.fetch_add (1, std::memory_order_relaxed);
		if (now.QuadPart >= due)
			continue;
		LARGE_INTEGER wait {};
		wait.QuadPart = -((due - now.QuadPart) * 10000000 / frequency.QuadPart); // relative, in 100 ns
		if (timer && SetWaitableTimer (timer, &wait, 0, nullptr, nullptr, FALSE))
			WaitForSingleObject (timer, INFINITE);
		else
			Sleep (1);
	}
	if (timer)
		CloseHandle (timer);
}

} // namespace Zorvani
