#include "moduleentry.h"

#include "pluginterfaces/base/fplatform.h"

#include <array>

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

} // namespace

bool addModuleInitializer (ModuleHook hook) { return initializers ().add (hook); }
bool addModuleTerminator (ModuleHook hook) { return terminators ().add (hook); }
void* getModuleHandle () { return moduleHandle; }
int moduleEntryCount () { return entryCount; }

bool enterModule (void* handle)
{
	if (++entryCount > 1)
		return true;
	moduleHandle = handle;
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
	moduleHandle = nullptr;
	return true;
}

} // namespace Zorvani

#if SMTG_OS_WINDOWS
#include <windows.h>

namespace {
HINSTANCE libraryInstance = nullptr;
}

BOOL WINAPI DllMain (HINSTANCE instance, DWORD reason, LPVOID)
{
	// Only remembered here; the counted start-up runs in InitDll, outside the loader lock.
	if (reason == DLL_PROCESS_ATTACH)
		libraryInstance = instance;
	return TRUE;
}

extern "C" {
SMTG_EXPORT_SYMBOL bool InitDll () { return Zorvani::enterModule (libraryInstance); }
SMTG_EXPORT_SYMBOL bool ExitDll () { return Zorvani::exitModule (); }
}

#else

extern "C" {
SMTG_EXPORT_SYMBOL bool ModuleEntry (void* sharedLibraryHandle) { return Zorvani::enterModule (sharedLibraryHandle); }
SMTG_EXPORT_SYMBOL bool ModuleExit () { return Zorvani::exitModule (); }
}

#endif
