// A stand-in for what the WinMM engine's output port (standalone/winmmoutput.*) takes from
// <windows.h> and <mmsystem.h>, so that the port builds on Linux and ThreadSanitizer can watch
// the owner's thread change it while the engine thread writes to it. The layout and the values
// are Windows' own; the functions are the test's driver.
#pragma once

#include <cstdint>

using DWORD = std::uint32_t;
using UINT = unsigned int;
using DWORD_PTR = std::uintptr_t;
using MMRESULT = UINT;
using LPSTR = char*;

struct HMIDIOUT__;
using HMIDIOUT = HMIDIOUT__*;

struct MIDIHDR
{
	LPSTR lpData;
	DWORD dwBufferLength;
	DWORD dwBytesRecorded;
	DWORD_PTR dwUser;
	DWORD dwFlags;
	MIDIHDR* lpNext;
	DWORD_PTR reserved;
	DWORD dwOffset;
	DWORD_PTR dwReserved[8];
};
using LPMIDIHDR = MIDIHDR*;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MIDIERR_UNPREPARED = 64;
constexpr MMRESULT MIDIERR_STILLPLAYING = 65;
constexpr MMRESULT MIDIERR_NOTREADY = 67;
constexpr DWORD MHDR_DONE = 0x1;
constexpr DWORD MHDR_PREPARED = 0x2;
constexpr DWORD MHDR_INQUEUE = 0x4;
constexpr DWORD CALLBACK_NULL = 0;

void Sleep (DWORD milliseconds);
MMRESULT midiOutOpen (HMIDIOUT* handle, UINT device, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
MMRESULT midiOutClose (HMIDIOUT handle);
MMRESULT midiOutReset (HMIDIOUT handle);
MMRESULT midiOutShortMsg (HMIDIOUT handle, DWORD message);
MMRESULT midiOutPrepareHeader (HMIDIOUT handle, LPMIDIHDR header, UINT size);
MMRESULT midiOutUnprepareHeader (HMIDIOUT handle, LPMIDIHDR header, UINT size);
MMRESULT midiOutLongMsg (HMIDIOUT handle, LPMIDIHDR header, UINT size);
