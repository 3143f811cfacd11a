// Loading a module on Windows: LoadLibraryEx, then InitDll, which takes no arguments.
#include "moduleplatform.h"

#include "foundation/utf.h"

#include <windows.h>

namespace Zorvani {
namespace Host {
namespace ModulePlatform {

namespace {

using InitDllFunction = bool (*) ();
using ExitDllFunction = bool (*) ();

std::string lastErrorText ()
{
	// Read first, before FormatMessageW or any other call can overwrite the thread's last error.
	DWORD code = GetLastError ();
	wchar_t* text = nullptr;
	// With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
	// through the pointer passed, hence the cast of &text; LocalFree releases it below.
	DWORD length =
	    FormatMessageW (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
	                    nullptr, code, 0, reinterpret_cast<wchar_t*> (&text), 0, nullptr);
	std::string result = "error " + std::to_string (code);
	if (length > 0 && text)
	{
		std::string utf8 = fromWide (std::wstring_view (text, length));
		// System message texts end in a line break, which is trimmed here so the reason fits
		// inside one error line.
		while (!utf8.empty () && (utf8.back () == '\n' || utf8.back () == '\r' || utf8.back () == ' '))
			utf8.pop_back ();
		result += ": " + utf8;
	}
	if (text)
		LocalFree (text);
	return result;
}

} // namespace

const char* const kEntryName = "InitDll";
const char* const kExitName = "ExitDll";

bool isDirectory (const std::string& path)
{
	DWORD attributes = GetFileAttributesW (toWide (path).c_str ());
	// Any failed attribute query, such as for a missing path, counts as not a directory.
	return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool isSeparator (char c) { return c == '/' || c == '\\'; }

// With backslashes only, as LoadLibraryEx wants them.
std::string absolutePath (const std::string& path)
{
	std::wstring wide = toWide (path);
	// Called first with no buffer to learn the size, terminator included; the second call returns
	// the length without the terminator, so the resize drops it.
	DWORD length = GetFullPathNameW (wide.c_str (), 0, nullptr, nullptr);
	std::wstring full (length, L'\0');
	length = length > 0 ? GetFullPathNameW (wide.c_str (), length, full.data (), nullptr) : 0;
	full.resize (length);
	// When either call fails, the input path is returned as it was.
	return length > 0 ? fromWide (full) : path;
}

void* openLibrary (const std::string& absolute, std::string& reason)
{
	// A library's own dependencies are looked up next to it, as Windows hosts load plug-ins.
	HMODULE library = LoadLibraryExW (toWide (absolute).c_str (), nullptr,
	                                  LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
	if (!library)
		reason = lastErrorText ();
	return reinterpret_cast<void*> (library);
}

void closeLibrary (void* library) { FreeLibrary (reinterpret_cast<HMODULE> (library)); }

void* findSymbol (void* library, const char* name)
{
	return reinterpret_cast<void*> (GetProcAddress (reinterpret_cast<HMODULE> (library), name));
}

// InitDll takes no arguments, so the library handle goes unused.
bool enter (void* entryFunction, void* /*library*/) { return reinterpret_cast<InitDllFunction> (entryFunction) (); }

void leave (void* exitFunction) { reinterpret_cast<ExitDllFunction> (exitFunction) (); }

} // namespace ModulePlatform
} // namespace Host
} // namespace Zorvani
