#include "foundation/atomicwrite.h"
#include "foundation/errortext.h"

#include "foundation/utf.h"
#include "foundation/win32errors.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace Zorvani {

namespace {

constexpr const wchar_t* kTemporaryMark = L".tmp-";

/** Windows' own words for an error, in the user's language. */
std::string describe (DWORD code)
{
	wchar_t* text = nullptr;
	const DWORD length =
	    FormatMessageW (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
	                    nullptr, code, 0, reinterpret_cast<wchar_t*> (&text), 0, nullptr);
	std::string description = length > 0 ? fromWide (std::wstring_view (text, length)) : std::string ();
	LocalFree (text);
	while (!description.empty () && (description.back () == '\n' || description.back () == '\r' ||
	                                 description.back () == ' ' || description.back () == '.'))
		description.pop_back ();
	return description.empty () ? "error " + std::to_string (code) : description;
}

bool writeAll (HANDLE file, const std::vector<uint8_t>& bytes)
{
	size_t done = 0;
	while (done < bytes.size ())
	{
		const DWORD chunk = static_cast<DWORD> (std::min<size_t> (bytes.size () - done, 1 << 20));
		DWORD written = 0;
		if (!WriteFile (file, bytes.data () + done, chunk, &written, nullptr) || written == 0)
			return false;
		done += written;
	}
	return true;
}

/** A new file beside target under a name no other write uses, which removeUnfinishedWrites
    finds, written through to the disk. */
HANDLE createTemporary (const std::wstring& target, std::wstring& temporary)
{
	static std::atomic<unsigned> counter {0};
	for (int attempt = 0; attempt < 100; ++attempt)
	{
		temporary =
		    target + kTemporaryMark + std::to_wstring (GetCurrentProcessId ()) + L"-" + std::to_wstring (counter++);
		HANDLE file = CreateFileW (temporary.c_str (), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
		                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
		if (file != INVALID_HANDLE_VALUE || GetLastError () != ERROR_FILE_EXISTS)
			return file;
	}
	return INVALID_HANDLE_VALUE;
}

enum class MoveResult
{
	kMoved,
	kFailed,       ///< both files as they were
	kOnlyTemporary ///< the old file is gone and the new one kept its temporary name
};

/** Puts the complete temporary file in the target's place in one step. */
MoveResult moveIntoPlace (const std::wstring& temporary, const std::wstring& target)
{
	// What the user set on the old file (hidden, say) stays: given to the new one before the
	// swap, for an implementation of ReplaceFileW that does not merge it (wine's).
	const DWORD oldAttributes = GetFileAttributesW (target.c_str ());
	constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
	if (oldAttributes != INVALID_FILE_ATTRIBUTES && (oldAttributes & kKept) != 0)
		SetFileAttributesW (temporary.c_str (), oldAttributes & kKept);
	// ReplaceFileW keeps what the old file had besides its bytes: attributes, security, creation time.
	if (ReplaceFileW (target.c_str (), temporary.c_str (), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
		return MoveResult::kMoved;
	const DWORD code = GetLastError ();
	// Without an old file (or once ReplaceFileW has taken it away) the new one is moved in by name.
	const bool oldFileGone = code == ERROR_UNABLE_TO_MOVE_REPLACEMENT || code == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2;
	if (code != ERROR_FILE_NOT_FOUND && !oldFileGone)
	{
		SetLastError (code);
		return MoveResult::kFailed;
	}
	if (MoveFileExW (temporary.c_str (), target.c_str (), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
		return MoveResult::kMoved;
	return oldFileGone ? MoveResult::kOnlyTemporary : MoveResult::kFailed;
}

std::string nameOf (const std::string& path) { return path.substr (path.find_last_of ("\\/") + 1); }

} // namespace

std::string folderOf (const std::string& path)
{
	const size_t separator = path.find_last_of ("\\/");
	if (separator == std::string::npos)
		return ".";
	// A drive's root keeps its separator: "C:" alone names the drive's current folder.
	if (separator == 2 && path[1] == ':')
		return path.substr (0, 3);
	return separator == 0 ? path.substr (0, 1) : path.substr (0, separator);
}

bool makeFolders (const std::string& folder)
{
	if (folder.empty () || folder == ".")
		return true;
	const std::wstring wide = toWide (folder);
	const DWORD attributes = GetFileAttributesW (wide.c_str ());
	if (attributes != INVALID_FILE_ATTRIBUTES)
	{
		if (attributes & FILE_ATTRIBUTE_DIRECTORY)
			return true;
		errno = ENOTDIR;
		return false;
	}
	const std::string parent = folderOf (folder);
	if (parent != folder && !makeFolders (parent))
		return false;
	if (CreateDirectoryW (wide.c_str (), nullptr) || GetLastError () == ERROR_ALREADY_EXISTS)
		return true;
	Win32::setErrnoFromLastError ();
	return false;
}

void removeUnfinishedWrites (const std::string& path)
{
	const std::wstring prefix = toWide (path) + kTemporaryMark;
	const std::wstring folder = toWide (folderOf (path)) + L"\\";
	WIN32_FIND_DATAW found {};
	HANDLE search = FindFirstFileW ((prefix + L"*").c_str (), &found);
	if (search == INVALID_HANDLE_VALUE)
		return;
	const std::wstring namePrefix = toWide (nameOf (path)) + kTemporaryMark;
	do
	{
		// The pattern matches short names too; only the long name counts.
		if (std::wstring_view (found.cFileName).substr (0, namePrefix.size ()) == namePrefix)
			DeleteFileW ((folder + found.cFileName).c_str ());
	} while (FindNextFileW (search, &found));
	FindClose (search);
}

bool writeFileAtomically (const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
	const std::string folder = folderOf (path);
	if (!makeFolders (folder))
	{
		error = "cannot create the folder " + folder + ": " + fileErrorText (errno);
		return false;
	}
	const std::wstring target = toWide (path);
	std::wstring temporary;
	HANDLE file = createTemporary (target, temporary);
	if (file == INVALID_HANDLE_VALUE)
	{
		error = "cannot write in " + folder + ": " + describe (GetLastError ());
		return false;
	}
	const bool written = writeAll (file, bytes) && FlushFileBuffers (file);
	const DWORD writeError = GetLastError ();
	CloseHandle (file);
	if (!written)
	{
		DeleteFileW (temporary.c_str ());
		error = "cannot write " + path + ": " + describe (writeError);
		return false;
	}
	switch (moveIntoPlace (temporary, target))
	{
		case MoveResult::kMoved: return true;
		case MoveResult::kFailed:
			error = "cannot replace " + path + ": " + describe (GetLastError ());
			DeleteFileW (temporary.c_str ());
			return false;
		case MoveResult::kOnlyTemporary: break;
	}
	// The only copy there is now: kept, and named for the user.
	error = "cannot replace " + path + ": " + describe (GetLastError ()) + "; the new contents are in " +
	        fromWide (temporary);
	return false;
}

} // namespace Zorvani
