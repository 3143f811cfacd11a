#include "vst3/moduleentry.h"

#include "pluginterfaces/base/fplatform.h"

#include <array>
#include <cstddef>

#if SMTG_OS_WINDOWS
#include "foundation/utf.h"

#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace Zorvani {
namespace {

constexpr int kMaxHooks = 8;

struct HookList
{
	std::array<ModuleHook, kMaxHooks> hooks {};
	int count = 0;

	bool add (ModuleHook hook)
	{
		if (!hook || count >= kMaxHooks)
			return false;
		hooks[static_cast<size_t> (count++)] = hook;
		return true;
	}
	void runAll () const
	{
		for (int i = 0; i < count; ++i)
			hooks[static_cast<size_t> (i)]();
	}
};

// Function-local statics, so that hooks registered by other translation units'
// static constructors find the lists constructed whatever the link order.
HookList& initializers ()
{
	static HookList list;
	return list;
}
HookList& terminators ()
{
	static HookList list;
	return list;
}

int entryCount = 0;
void* moduleHandle = nullptr;

#if SMTG_OS_WINDOWS
// The longest path the wide Windows API takes (with the \\?\ prefix).
constexpr DWORD kMaxPathLength = 32768;
wchar_t moduleFolder[kMaxPathLength] = {};

/** Remembers the handle and the folder of the library. Runs under the loader lock: no allocation. */
void recordModule (HINSTANCE instance)
{
	moduleHandle = instance;
	DWORD length = GetModuleFileNameW (instance, moduleFolder, kMaxPathLength);
	if (length == 0 || length >= kMaxPathLength)
	{
		moduleFolder[0] = 0;
		return;
	}
	while (length > 0 && moduleFolder[length - 1] != L'\\' && moduleFolder[length - 1] != L'/')
		--length;
	moduleFolder[length > 0 ? length - 1 : 0] = 0;
}
#endif

} // namespace

bool addModuleInitializer (ModuleHook hook) { return initializers ().add (hook); }
bool addModuleTerminator (ModuleHook hook) { return terminators ().add (hook); }
void* getModuleHandle () { return moduleHandle; }
int moduleEntryCount () { return entryCount; }

std::string getModuleFolder ()
{
#if SMTG_OS_WINDOWS
	return fromWide (moduleFolder);
#else
	Dl_info info {};
	if (dladdr (reinterpret_cast<void*> (&getModuleFolder), &info) == 0 || !info.dli_fname)
		return {};
	std::string path = info.dli_fname;
	auto slash = path.find_last_of ('/');
	return slash == std::string::npos ? std::string () : path.substr (0, slash);
#endif
}

bool enterModule (void* handle)
{
	if (++entryCount > 1)
		return true;
#if !SMTG_OS_WINDOWS
	moduleHandle = handle; // on Windows the loader gave it to DllMain already
#else
	(void)handle;
#endif
	initializers ().runAll ();
	return true;
}

bool exitModule ()
{
	if (entryCount <= 0)
		return false;
	if (--entryCount > 0)
		return true;
	terminators ().runAll ();
#if !SMTG_OS_WINDOWS
	moduleHandle = nullptr;
#endif
	return true;
}

} // namespace Zorvani

#if SMTG_OS_WINDOWS

BOOL WINAPI DllMain (HINSTANCE instance, DWORD reason, LPVOID)
{
	// Only remembered here; the counted start-up runs in InitDll, outside the loader lock.
	if (reason == DLL_PROCESS_ATTACH)
		Zorvani::recordModule (instance);
	return TRUE;
}

extern "C" {
SMTG_EXPORT_SYMBOL bool InitDll () { return Zorvani::enterModule (nullptr); }
SMTG_EXPORT_SYMBOL bool ExitDll () { return Zorvani::exitModule (); }
}

#else

extern "C" {
SMTG_EXPORT_SYMBOL bool ModuleEntry (void* sharedLibraryHandle) { return Zorvani::enterModule (sharedLibraryHandle); }
SMTG_EXPORT_SYMBOL bool ModuleExit () { return Zorvani::exitModule (); }
}

#endif
