// The module entry points that Debian's VST 3 SDK subset lacks. The host calls
// the platform's entry (ModuleEntry on Linux, InitDll on Windows) before it asks
// for the factory and the matching exit before it unloads the library. Entries
// are counted: the first runs the module's initialisers, the exit that brings
// the count back to zero runs its terminators.
#pragma once

#include <string>

namespace Zorvani {

using ModuleHook = void (*) ();

/** Adds a function run by the first module entry. Call during static initialisation. */
bool addModuleInitializer (ModuleHook hook);
/** Adds a function run by the last module exit. Call during static initialisation. */
bool addModuleTerminator (ModuleHook hook);

/** The native handle of this library: the HMODULE on Windows (known from the moment the library is
    loaded), the dlopen handle the host passed to ModuleEntry on Linux (null before the first entry). */
void* getModuleHandle ();
/** The folder that holds this library, in UTF-8, without a trailing separator; empty when unknown. */
std::string getModuleFolder ();

/** The counted start-up and shut-down behind every platform's entry points. */
bool enterModule (void* handle);
bool exitModule ();
int moduleEntryCount ();

} // namespace Zorvani
