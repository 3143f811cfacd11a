// What loading a module asks of the platform, apart from what every platform shares
// (module.cpp): module_linux.cpp (dlopen, ModuleEntry and ModuleExit) and module_win32.cpp
// (LoadLibraryEx, InitDll and ExitDll) each define all of it.
#pragma once

#include <string>

namespace Zorvani {
namespace Host {
namespace ModulePlatform {

/** The names of the module's entry and exit functions on this platform. */
extern const char* const kEntryName;
extern const char* const kExitName;

bool isDirectory (const std::string& path);
/** A path separator of this platform (either on Windows). */
bool isSeparator (char c);
/** The path made absolute against the working folder. A library is always loaded by such a path:
    a loader takes a bare or relative name as one to search for. */
std::string absolutePath (const std::string& path);

/** The library loaded from an absolute path; null, with the system's reason, when it fails. */
void* openLibrary (const std::string& absolute, std::string& reason);
void closeLibrary (void* library);
void* findSymbol (void* library, const char* name);

/** Calls the entry function found under kEntryName as this platform calls it; its answer. */
bool enter (void* entryFunction, void* library);
/** Calls the exit function found under kExitName. */
void leave (void* exitFunction);

} // namespace ModulePlatform
} // namespace Host
} // namespace Zorvani
