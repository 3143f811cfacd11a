// A stand-in for winmm.dll in the tests of the Windows application: wine has no
// MIDI device, so this one offers two named ports each way and records what the
// application hands it, with the time. It behaves as a driver behind a 31,250-baud
// cable: a SysEx buffer is done (MHDR_DONE, MOM_DONE) once the cable has carried
// it. Set by the environment of the run:
//   ZORVANI_WINMM_LOG    the file the record is appended to, a line a message:
//                        "out <port> <microseconds handed over> <hex bytes>", and
//                        "FAULT <what>" where the application broke WinMM's rules
//   ZORVANI_WINMM_BUSY   the name of a port that another program holds
//   ZORVANI_WINMM_PORTS  how many of the two ports are there now (a device unplugged: 1)
//   ZORVANI_WINMM_PORTS_FILE  a file that holds that number, read at each look, so that a
//                        test can plug a device in while the application runs
//   ZORVANI_WINMM_INPUT  a file played into an opened input once it starts, a line
//                        a message: "<milliseconds to wait first> <hex bytes>"
//   ZORVANI_WINMM_CABLE  the bytes a second the cable carries (3,125 unless set), for
//                        tests that open and close ports faster than a DIN cable drains
//   ZORVANI_WINMM_NOT_READY  "<first>:<last>": the calls of midiOutShortMsg so numbered, counted
//                        from 1 on each port opened while it is set, find the driver busy
//                        (MIDIERR_NOTREADY)
//   ZORVANI_WINMM_FAULTS_ONLY  when set, the record keeps the FAULT lines alone (a stress test's
//                        messages would only slow it down)
// A call on a handle that is not open (closed, or never opened) is a FAULT too, and so
// is a buffer prepared, unprepared or handed over again while it is still playing.
#define _WINMM_
#include <windows.h>

#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

const wchar_t* const kPortNames[] = {L"Zorvani Test Port A", L"Zorvani Test Port B"};
constexpr UINT kPorts = 2;
constexpr LONGLONG kDinBytesPerSecond = 3125;

CRITICAL_SECTION lock;
LARGE_INTEGER frequency {}, started {};

LONGLONG ticksNow ()
{
	LARGE_INTEGER now {};
	QueryPerformanceCounter (&now);
	return now.QuadPart;
}

std::wstring environment (const wchar_t* name)
{
	wchar_t value[1024] = {};
	const DWORD size = GetEnvironmentVariableW (name, value, 1024);
	return size > 0 && size < 1024 ? std::wstring (value, size) : std::wstring ();
}

void record (const std::string& line)
{
	const std::wstring path = environment (L"ZORVANI_WINMM_LOG");
	if (path.empty () || (line.rfind ("FAULT", 0) != 0 && !environment (L"ZORVANI_WINMM_FAULTS_ONLY").empty ()))
		return;
	EnterCriticalSection (&lock);
	if (FILE* file = _wfopen (path.c_str (), L"ab"))
	{
		std::fprintf (file, "%s\n", line.c_str ());
		std::fclose (file);
	}
	LeaveCriticalSection (&lock);
}

std::string hexBytes (const unsigned char* bytes, size_t size)
{
	std::string text;
	char pair[4];
	for (size_t i = 0; i < size; ++i)
	{
		std::snprintf (pair, sizeof (pair), "%02X", bytes[i]);
		text += pair;
	}
	return text;
}

void recordOutput (UINT port, const unsigned char* bytes, size_t size)
{
	const long long micros = (ticksNow () - started.QuadPart) * 1000000 / frequency.QuadPart;
	record ("out " + std::to_string (port) + " " + std::to_string (micros) + " " + hexBytes (bytes, size));
}

bool isBusy (UINT port)
{
	const std::wstring busy = environment (L"ZORVANI_WINMM_BUSY");
	return !busy.empty () && busy == kPortNames[port];
}

UINT portsThere ()
{
	std::wstring count = environment (L"ZORVANI_WINMM_PORTS");
	const std::wstring file = environment (L"ZORVANI_WINMM_PORTS_FILE");
	if (FILE* in = file.empty () ? nullptr : _wfopen (file.c_str (), L"rb"))
	{
		unsigned number = kPorts;
		if (std::fscanf (in, "%u", &number) == 1)
			count = std::to_wstring (number);
		std::fclose (in);
	}
	return count.empty () ? kPorts
	                      : std::min<UINT> (kPorts, static_cast<UINT> (std::wcstoul (count.c_str (), nullptr, 10)));
}

void notify (DWORD_PTR callback, DWORD flags, HANDLE handle, UINT message, DWORD_PTR instance, DWORD_PTR p1,
             DWORD_PTR p2)
{
	if ((flags & CALLBACK_TYPEMASK) == CALLBACK_FUNCTION && callback)
		reinterpret_cast<void (CALLBACK*) (HANDLE, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR)> (callback) (
		    handle, message, instance, p1, p2);
}

struct Output
{
	UINT port = 0;
	DWORD_PTR callback = 0, instance = 0;
	DWORD flags = 0;
	LONGLONG cableFreeAt = 0;
	LONGLONG bytesPerSecond = kDinBytesPerSecond;
	/** midiOutShortMsg's calls so far, and those that find the driver busy. */
	unsigned shortCalls = 0, notReadyFirst = 0, notReadyLast = 0;
	struct Pending
	{
		MIDIHDR* header;
		LONGLONG doneAt;
	};
	std::vector<Pending> pending;
	HANDLE worker = nullptr;
	volatile bool closing = false;
};

/** Marks buffers done once the cable has carried them, as a driver's thread does. */
DWORD WINAPI outputWorker (void* parameter)
{
	auto* output = static_cast<Output*> (parameter);
	while (!output->closing)
	{
		std::vector<MIDIHDR*> done;
		EnterCriticalSection (&lock);
		const LONGLONG now = ticksNow ();
		for (size_t i = 0; i < output->pending.size ();)
			if (output->pending[i].doneAt <= now)
			{
				done.push_back (output->pending[i].header);
				output->pending.erase (output->pending.begin () + static_cast<long> (i));
			}
			else
				++i;
		LeaveCriticalSection (&lock);
		for (MIDIHDR* header : done)
		{
			header->dwFlags = (header->dwFlags & ~DWORD (MHDR_INQUEUE)) | MHDR_DONE;
			notify (output->callback, output->flags, output, MOM_DONE, output->instance,
			        reinterpret_cast<DWORD_PTR> (header), 0);
		}
		Sleep (1);
	}
	return 0;
}

/** Advances the cable by size bytes from now (or from when it is free); when it is free again. */
LONGLONG occupyCable (Output& output, size_t size)
{
	const LONGLONG from = std::max (ticksNow (), output.cableFreeAt);
	output.cableFreeAt = from + static_cast<LONGLONG> (size) * frequency.QuadPart / output.bytesPerSecond;
	return output.cableFreeAt;
}

/** The outputs open now: a handle not among them is closed, or was never opened. Guarded by lock. */
std::vector<Output*> openOutputs;

/** The open output of handle, with lock held; null (and a FAULT) when it is not open. The caller
    leaves the lock. */
Output* enterOutput (HMIDIOUT handle, const char* call)
{
	EnterCriticalSection (&lock);
	auto* output = reinterpret_cast<Output*> (handle);
	if (std::find (openOutputs.begin (), openOutputs.end (), output) != openOutputs.end ())
		return output;
	LeaveCriticalSection (&lock);
	record (std::string ("FAULT ") + call + (handle ? " on a closed handle" : " on a null handle"));
	return nullptr;
}

/** Whether the driver holds header now, on any port. Guarded by lock. */
bool isPlaying (const MIDIHDR* header)
{
	for (const Output* output : openOutputs)
		for (const Output::Pending& pending : output->pending)
			if (pending.header == header)
				return true;
	return false;
}

LONGLONG cableRate ()
{
	const std::wstring rate = environment (L"ZORVANI_WINMM_CABLE");
	const LONGLONG value = rate.empty () ? 0 : static_cast<LONGLONG> (std::wcstoul (rate.c_str (), nullptr, 10));
	return value > 0 ? value : kDinBytesPerSecond;
}

void readNotReadyCalls (Output& output)
{
	const std::wstring range = environment (L"ZORVANI_WINMM_NOT_READY");
	if (range.empty () || std::swscanf (range.c_str (), L"%u:%u", &output.notReadyFirst, &output.notReadyLast) != 2)
		output.notReadyFirst = output.notReadyLast = 0;
}

struct Input
{
	UINT port = 0;
	DWORD_PTR callback = 0, instance = 0;
	DWORD flags = 0;
	HANDLE player = nullptr;
	volatile bool stopping = false;
	/** Buffers the application added for SysEx, in order. */
	std::vector<MIDIHDR*> buffers;
};

/** A SysEx message into the first buffer the application added; a fault when it added none. */
void deliverSysex (Input& input, const std::vector<unsigned char>& bytes)
{
	EnterCriticalSection (&lock);
	MIDIHDR* header = input.buffers.empty () ? nullptr : input.buffers.front ();
	if (header)
		input.buffers.erase (input.buffers.begin ());
	LeaveCriticalSection (&lock);
	if (!header || header->dwBufferLength < bytes.size ())
	{
		record ("FAULT SysEx input with no buffer to take it");
		return;
	}
	std::memcpy (header->lpData, bytes.data (), bytes.size ());
	header->dwBytesRecorded = static_cast<DWORD> (bytes.size ());
	header->dwFlags = (header->dwFlags & ~DWORD (MHDR_INQUEUE)) | MHDR_DONE;
	notify (input.callback, input.flags, &input, MIM_LONGDATA, input.instance, reinterpret_cast<DWORD_PTR> (header),
	        static_cast<DWORD_PTR> (GetTickCount ()));
}

DWORD WINAPI inputPlayer (void* parameter)
{
	auto* input = static_cast<Input*> (parameter);
	const std::wstring path = environment (L"ZORVANI_WINMM_INPUT");
	FILE* file = path.empty () ? nullptr : _wfopen (path.c_str (), L"rb");
	if (!file)
		return 0;
	unsigned waitMs = 0;
	char hex[64] = {};
	while (!input->stopping && std::fscanf (file, "%u %63s", &waitMs, hex) == 2)
	{
		for (unsigned waited = 0; waited < waitMs && !input->stopping; ++waited)
			Sleep (1);
		std::vector<unsigned char> bytes;
		for (size_t i = 0; i + 1 < std::strlen (hex); i += 2)
			bytes.push_back (
			    static_cast<unsigned char> (std::strtoul (std::string (hex + i, 2).c_str (), nullptr, 16)));
		if (input->stopping || bytes.empty ())
			continue;
		if (bytes[0] == 0xF0)
		{
			deliverSysex (*input, bytes);
			continue;
		}
		DWORD message = 0;
		for (size_t i = 0; i < bytes.size () && i < 3; ++i)
			message |= DWORD (bytes[i]) << (8 * i);
		notify (input->callback, input->flags, input, MIM_DATA, input->instance, message,
		        static_cast<DWORD_PTR> (GetTickCount ()));
	}
	std::fclose (file);
	return 0;
}

void stopPlayer (Input* input)
{
	if (!input->player)
		return;
	input->stopping = true;
	WaitForSingleObject (input->player, INFINITE);
	CloseHandle (input->player);
	input->player = nullptr;
	input->stopping = false;
}

} // namespace

extern "C" {

BOOL WINAPI DllMain (HINSTANCE, DWORD reason, LPVOID)
{
	if (reason == DLL_PROCESS_ATTACH)
	{
		InitializeCriticalSection (&lock);
		QueryPerformanceFrequency (&frequency);
		QueryPerformanceCounter (&started);
	}
	return TRUE;
}

UINT WINAPI midiOutGetNumDevs () { return portsThere (); }
UINT WINAPI midiInGetNumDevs () { return portsThere (); }

MMRESULT WINAPI midiOutGetDevCapsW (UINT_PTR device, LPMIDIOUTCAPSW caps, UINT size)
{
	if (device >= portsThere () || !caps || size < sizeof (MIDIOUTCAPSW))
		return MMSYSERR_BADDEVICEID;
	*caps = {};
	wcsncpy (caps->szPname, kPortNames[device], MAXPNAMELEN - 1);
	caps->wTechnology = MOD_MIDIPORT;
	return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiInGetDevCapsW (UINT_PTR device, LPMIDIINCAPSW caps, UINT size)
{
	if (device >= portsThere () || !caps || size < sizeof (MIDIINCAPSW))
		return MMSYSERR_BADDEVICEID;
	*caps = {};
	wcsncpy (caps->szPname, kPortNames[device], MAXPNAMELEN - 1);
	return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiOutOpen (LPHMIDIOUT handle, UINT device, DWORD_PTR callback, DWORD_PTR instance, DWORD flags)
{
	if (device >= portsThere ())
		return MMSYSERR_BADDEVICEID;
	if (isBusy (device))
		return MMSYSERR_ALLOCATED;
	auto* output = new Output;
	output->port = device;
	output->callback = callback;
	output->instance = instance;
	output->flags = flags;
	output->bytesPerSecond = cableRate ();
	readNotReadyCalls (*output);
	output->worker = CreateThread (nullptr, 0, &outputWorker, output, 0, nullptr);
	EnterCriticalSection (&lock);
	openOutputs.push_back (output);
	LeaveCriticalSection (&lock);
	*handle = reinterpret_cast<HMIDIOUT> (output);
	notify (callback, flags, output, MOM_OPEN, instance, 0, 0);
	return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiOutClose (HMIDIOUT handle)
{
	Output* output = enterOutput (handle, "midiOutClose");
	if (!output)
		return MMSYSERR_INVALHANDLE;
	const bool busy = !output->pending.empty ();
	if (!busy)
		openOutputs.erase (std::find (openOutputs.begin (), openOutputs.end (), output));
	LeaveCriticalSection (&lock);
	if (busy)
	{
		record ("FAULT midiOutClose with buffers still playing");
		return MIDIERR_STILLPLAYING;
	}
	output->closing = true;
	WaitForSingleObject (output->worker, INFINITE);
	CloseHandle (output->worker);
	notify (output->callback, output->flags, output, MOM_CLOSE, output->instance, 0, 0);
	delete output;
	return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiOutShortMsg (HMIDIOUT handle, DWORD message)
{
	Output* output = enterOutput (handle, "midiOutShortMsg");
	if (!output)
		return MMSYSERR_INVALHANDLE;
	++output->shortCalls;
	if (output->shortCalls >= output->notReadyFirst && output->shortCalls <= output->notReadyLast)
	{
		LeaveCriticalSection (&lock);
		return MIDIERR_NOTREADY;
	}
	unsigned char bytes[3] = {static_cast<unsigned char> (message), static_cast<unsigned char> (message >> 8),
	                          static_cast<unsigned char> (message >> 16)};
	const size_t size = bytes[0] >= 0xF8 ? 1 : (bytes[0] & 0xE0) == 0xC0 ? 2 : 3;
	recordOutput (output->port, bytes, size);
	occupyCable (*output, size);
	LeaveCriticalSection (&lock);
	return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiOutPrepareHeader (HMIDIOUT handle, LPMIDIHDR header, UINT size)
{
	if (!header || size < sizeof (MIDIHDR))
		return MMSYSERR_INVALPARAM;
	if (!enterOutput (handle, "midiOutPrepareHeader"))
		return MMSYSERR_INVALHANDLE;
	const bool playing = isPlaying (header);
	if (!playing)
	{
		header->dwFlags |= MHDR_PREPARED;
		header->dwFlags &= ~DWORD (MHDR_DONE | MHDR_INQUEUE);
	}
	LeaveCriticalSection (&lock);
	if (playing)
	{
		record ("FAULT midiOutPrepareHeader on a buffer still playing");
		return MIDIERR_STILLPLAYING;
	}
	return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiOutUnprepareHeader (HMIDIOUT handle, LPMIDIHDR header, UINT size)
{
	if (!header || size < sizeof (MIDIHDR))
		return MMSYSERR_INVALPARAM;
	if (!enterOutput (handle, "midiOutUnprepareHeader"))
		return MMSYSERR_INVALHANDLE;
	const bool playing = (header->dwFlags & MHDR_INQUEUE) || isPlaying (header);
	if (!playing)
		header->dwFlags &= ~DWORD (MHDR_PREPARED);
	LeaveCriticalSection (&lock);
	if (playing)
	{
		record ("FAULT midiOutUnprepareHeader before the buffer was done");
		return MIDIERR_STILLPLAYING;
	}
	return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiOutLongMsg (HMIDIOUT handle, LPMIDIHDR header, UINT size)
{
	if (!header || size < sizeof (MIDIHDR))
		return MMSYSERR_INVALPARAM;
	Output* output = enterOutput (handle, "midiOutLongMsg");
	if (!output)
		return MMSYSERR_INVALHANDLE;
	MMRESULT result = MMSYSERR_NOERROR;
	if (!(header->dwFlags & MHDR_PREPARED))
		result = MIDIERR_UNPREPARED;
	else if ((header->dwFlags & MHDR_INQUEUE) || isPlaying (header))
		result = MIDIERR_STILLPLAYING;
	else
	{
		recordOutput (output->port, reinterpret_cast<const unsigned char*> (header->lpData), header->dwBufferLength);
		header->dwFlags = (header->dwFlags & ~DWORD (MHDR_DONE)) | MHDR_INQUEUE;
		output->pending.push_back ({header, occupyCable (*output, header->dwBufferLength)});
	}
	LeaveCriticalSection (&lock);
	if (result == MIDIERR_STILLPLAYING)
		record ("FAULT midiOutLongMsg with a buffer that is not done");
	return result;
}

MMRESULT WINAPI midiOutReset (HMIDIOUT handle)
{
	Output* output = enterOutput (handle, "midiOutReset");
	if (!output)
		return MMSYSERR_INVALHANDLE;
	for (auto& pending : output->pending)
		pending.doneAt = 0;
	LeaveCriticalSection (&lock);
	for (;;)
	{
		EnterCriticalSection (&lock);
		const bool empty = output->pending.empty ();
		LeaveCriticalSection (&lock);
		if (empty)
			return MMSYSERR_NOERROR;
		Sleep (1);
	}
}

MMRESULT WINAPI midiInOpen (LPHMIDIIN handle, UINT device, DWORD_PTR callback, DWORD_PTR instance, DWORD flags)
{
	if (device >= portsThere ())
		return MMSYSERR_BADDEVICEID;
	if (isBusy (device))
		return MMSYSERR_ALLOCATED;
	auto* input = new Input;
	input->port = device;
	input->callback = callback;
	input->instance = instance;
	input->flags = flags;
	*handle = reinterpret_cast<HMIDIIN> (input);
	notify (callback, flags, input, MIM_OPEN, instance, 0, 0);
	return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiInStart (HMIDIIN handle)
{
	auto* input = reinterpret_cast<Input*> (handle);
	if (!input->player)
		input->player = CreateThread (nullptr, 0, &inputPlayer, input, 0, nullptr);
	return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiInStop (HMIDIIN handle)
{
	stopPlayer (reinterpret_cast<Input*> (handle));
	return MMSYSERR_NOERROR;
}

/** Stops the input and hands back every buffer, done and empty, as Windows does. */
MMRESULT WINAPI midiInReset (HMIDIIN handle)
{
	auto* input = reinterpret_cast<Input*> (handle);
	stopPlayer (input);
	EnterCriticalSection (&lock);
	std::vector<MIDIHDR*> buffers;
	buffers.swap (input->buffers);
	LeaveCriticalSection (&lock);
	for (MIDIHDR* header : buffers)
	{
		header->dwBytesRecorded = 0;
		header->dwFlags = (header->dwFlags & ~DWORD (MHDR_INQUEUE)) | MHDR_DONE;
		notify (input->callback, input->flags, input, MIM_LONGDATA, input->instance,
		        reinterpret_cast<DWORD_PTR> (header), 0);
	}
	return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiInClose (HMIDIIN handle)
{
	auto* input = reinterpret_cast<Input*> (handle);
	if (!input->buffers.empty ())
	{
		record ("FAULT midiInClose with buffers still added");
		return MIDIERR_STILLPLAYING;
	}
	stopPlayer (input);
	notify (input->callback, input->flags, input, MIM_CLOSE, input->instance, 0, 0);
	delete input;
	return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiInPrepareHeader (HMIDIIN, LPMIDIHDR header, UINT)
{
	header->dwFlags = (header->dwFlags | MHDR_PREPARED) & ~DWORD (MHDR_DONE | MHDR_INQUEUE);
	return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiInUnprepareHeader (HMIDIIN, LPMIDIHDR header, UINT)
{
	if (header->dwFlags & MHDR_INQUEUE)
	{
		record ("FAULT midiInUnprepareHeader on a buffer still added");
		return MIDIERR_STILLPLAYING;
	}
	header->dwFlags &= ~DWORD (MHDR_PREPARED);
	return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiInAddBuffer (HMIDIIN handle, LPMIDIHDR header, UINT)
{
	auto* input = reinterpret_cast<Input*> (handle);
	if (!(header->dwFlags & MHDR_PREPARED))
		return MIDIERR_UNPREPARED;
	if (header->dwFlags & MHDR_INQUEUE)
	{
		record ("FAULT midiInAddBuffer with a buffer already added");
		return MIDIERR_STILLPLAYING;
	}
	EnterCriticalSection (&lock);
	header->dwFlags = (header->dwFlags & ~DWORD (MHDR_DONE)) | MHDR_INQUEUE;
	input->buffers.push_back (header);
	LeaveCriticalSection (&lock);
	return MMSYSERR_NOERROR;
}

} // extern "C"
