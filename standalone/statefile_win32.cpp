#include "standalone/statefile.h"

#include "standalone/platformfiles.h"
#include "foundation/utf.h"
#include "foundation/win32errors.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cerrno>

namespace Zorvani {

using namespace Steinberg;

namespace {

std::string knownFolder (REFKNOWNFOLDERID id)
{
	PWSTR wide = nullptr;
	std::string folder;
	if (SUCCEEDED (SHGetKnownFolderPath (id, KF_FLAG_CREATE, nullptr, &wide)))
		folder = fromWide (wide);
	CoTaskMemFree (wide);
	return folder;
}

} // namespace

namespace PlatformFiles {

std::string nameOf (const std::string& path) { return path.substr (path.find_last_of ("\\/") + 1); }

bool exists (const std::string& path) { return GetFileAttributesW (toWide (path).c_str ()) != INVALID_FILE_ATTRIBUTES; }

bool renameFile (const std::string& from, const std::string& to)
{
	if (MoveFileExW (toWide (from).c_str (), toWide (to).c_str (), MOVEFILE_WRITE_THROUGH))
		return true;
	Win32::setErrnoFromLastError ();
	return false;
}

} // namespace PlatformFiles

bool readWholeFile (const std::string& path, std::vector<uint8>& bytes)
{
	// Shared for writing and deletion: an editor that has the file open does not stop the reading.
	HANDLE file =
	    CreateFileW (toWide (path).c_str (), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
	                 nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
	if (file == INVALID_HANDLE_VALUE)
	{
		Win32::setErrnoFromLastError ();
		return false;
	}
	std::vector<uint8> read;
	std::vector<uint8> buffer (65536);
	for (;;)
	{
		DWORD n = 0;
		if (!ReadFile (file, buffer.data (), static_cast<DWORD> (buffer.size ()), &n, nullptr))
		{
			Win32::setErrnoFromLastError ();
			CloseHandle (file);
			return false;
		}
		if (n == 0)
			break;
		read.insert (read.end (), buffer.begin (), buffer.begin () + n);
		if (read.size () > static_cast<size_t> (16 * kMaxPresetChunkSize))
			break; // far larger than any preset of ours: the reader refuses it anyway
	}
	CloseHandle (file);
	bytes = std::move (read);
	return true;
}

std::string defaultStatePath ()
{
	std::string base = knownFolder (FOLDERID_RoamingAppData);
	if (base.empty ())
		base = ".";
	return base + "\\Zorvani\\state.vstpreset";
}

StateFile::~StateFile ()
{
	if (lockHandle)
		CloseHandle (lockHandle); // and with it the lock
}

bool StateFile::lock ()
{
	if (lockHandle)
		return true;
	makeFolders (folderOf (path));
	// A lock file of its own, opened without sharing: the state itself is replaced by every
	// write. No other open succeeds while this handle lives, and Windows closes it when the
	// process ends, however it ends.
	HANDLE file = CreateFileW (toWide (lockPath ()).c_str (), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
	                           FILE_ATTRIBUTE_HIDDEN, nullptr);
	if (file == INVALID_HANDLE_VALUE)
	{
		if (GetLastError () != ERROR_SHARING_VIOLATION)
			return true; // a folder that cannot be written: saving reports that on its own
		heldElsewhere = true;
		status = "another Zorvani keeps the state in " + path + "; this one does not save it";
		return false;
	}
	lockHandle = file;
	return true;
}

} // namespace Zorvani
