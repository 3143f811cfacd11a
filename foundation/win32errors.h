// A Win32 error as errno, so that the code Linux and Windows share words a failed file call
// alike on both. Inline and public, for every layer's Windows side.
#pragma once

#include <windows.h>

#include <cerrno>

namespace Zorvani::Win32 {

inline int errnoOf (DWORD code)
{
	switch (code)
	{
		case ERROR_FILE_NOT_FOUND:
		case ERROR_PATH_NOT_FOUND:
		case ERROR_BAD_NETPATH:
		case ERROR_BAD_PATHNAME:
		case ERROR_INVALID_DRIVE: return ENOENT;
		case ERROR_ACCESS_DENIED:
		case ERROR_SHARING_VIOLATION:
		case ERROR_LOCK_VIOLATION:
		case ERROR_WRITE_PROTECT: return EACCES;
		case ERROR_FILE_EXISTS:
		case ERROR_ALREADY_EXISTS: return EEXIST;
		case ERROR_DISK_FULL:
		case ERROR_HANDLE_DISK_FULL: return ENOSPC;
		case ERROR_DIRECTORY: return ENOTDIR;
		case ERROR_INVALID_NAME:
		case ERROR_FILENAME_EXCED_RANGE: return EINVAL;
		default: return EIO;
	}
}

inline void setErrnoFromLastError () { errno = errnoOf (GetLastError ()); }

} // namespace Zorvani::Win32
