// Loading a module on Linux: dlopen, then ModuleEntry with the library's handle.
#include "moduleplatform.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace Zorvani {
namespace Host {
namespace ModulePlatform {

namespace {
using ModuleEntryFunction = bool (*) (void*);
using ModuleExitFunction = bool (*) ();
} // namespace

const char* const kEntryName = "ModuleEntry";
const char* const kExitName = "ModuleExit";

bool isDirectory (const std::string& path)
{
	struct stat info
	{};
	// stat follows symbolic links, so a link to a bundle folder counts as a directory.
	return stat (path.c_str (), &info) == 0 && S_ISDIR (info.st_mode);
}

bool isSeparator (char c) { return c == '/'; }

std::string absolutePath (const std::string& path)
{
	std::error_code error;
	// An empty path stays empty; if absolute fails, the input is returned unchanged.
	std::filesystem::path absolute = path.empty () ? std::filesystem::path () : std::filesystem::absolute (path, error);
	return error ? path : absolute.string ();
}

void* openLibrary (const std::string& absolute, std::string& reason)
{
	// RTLD_LAZY binds functions on their first call; RTLD_LOCAL keeps the plug-in's symbols from
	// resolving those of libraries opened later.
	void* library = dlopen (absolute.c_str (), RTLD_LAZY | RTLD_LOCAL);
	if (!library)
	{
		const char* text = dlerror ();
		// dlerror may return null, in which case a fixed text is reported.
		reason = text ? text : "unknown error";
	}
	return library;
}

void closeLibrary (void* library) { dlclose (library); }

void* findSymbol (void* library, const char* name) { return dlsym (library, name); }

bool enter (void* entryFunction, void* library)
{
	// ModuleEntry receives the dlopen handle, and its boolean answer decides whether load goes on.
	return reinterpret_cast<ModuleEntryFunction> (entryFunction) (library);
}

void leave (void* exitFunction) { reinterpret_cast<ModuleExitFunction> (exitFunction) (); }

} // namespace ModulePlatform
} // namespace Host
} // namespace Zorvani
