#include "hosting/module.h"

#include "pluginterfaces/base/fplatform.h"

#if SMTG_OS_WINDOWS
#include "text/utf.h"

#include <windows.h>
#else
#include <dlfcn.h>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>
#endif

// The architecture folder and the library's suffix come from the bundle recipe
// that builds the plug-in (cmake/ZorvaniVST3Bundle.cmake), for the same target platform.
#if !defined(ZORVANI_VST3_ARCH) || !defined(ZORVANI_VST3_MODULE_SUFFIX)
#error "ZORVANI_VST3_ARCH and ZORVANI_VST3_MODULE_SUFFIX come from zorvani_vst3_bundle_layout"
#endif

namespace Zorvani {
namespace Host {

namespace {

using GetFactoryFunction = Steinberg::IPluginFactory* (*)();

#if SMTG_OS_WINDOWS
// The entry points of a Windows module: InitDll and ExitDll take no arguments.
using InitDllFunction = bool (*) ();
using ExitDllFunction = bool (*) ();
constexpr const char* kEntryName = "InitDll";
constexpr const char* kExitName = "ExitDll";
#else
using ModuleEntryFunction = bool (*) (void*);
using ModuleExitFunction = bool (*) ();
constexpr const char* kEntryName = "ModuleEntry";
constexpr const char* kExitName = "ModuleExit";
#endif

bool isDirectory (const std::string& path)
{
#if SMTG_OS_WINDOWS
	DWORD attributes = GetFileAttributesW (toWide (path).c_str ());
	return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
#else
	struct stat info
	{};
	return stat (path.c_str (), &info) == 0 && S_ISDIR (info.st_mode);
#endif
}

bool isSeparator (char c)
{
#if SMTG_OS_WINDOWS
	return c == '/' || c == '\\';
#else
	return c == '/';
#endif
}

std::string withoutTrailingSeparators (std::string path)
{
	while (path.size () > 1 && isSeparator (path.back ()))
		path.pop_back ();
	return path;
}

#if SMTG_OS_WINDOWS
std::string lastErrorText ()
{
	DWORD code = GetLastError ();
	wchar_t* text = nullptr;
	DWORD length =
	    FormatMessageW (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
	                    nullptr, code, 0, reinterpret_cast<wchar_t*> (&text), 0, nullptr);
	std::string result = "error " + std::to_string (code);
	if (length > 0 && text)
	{
		std::string utf8 = fromWide (std::wstring_view (text, length));
		while (!utf8.empty () && (utf8.back () == '\n' || utf8.back () == '\r' || utf8.back () == ' '))
			utf8.pop_back ();
		result += ": " + utf8;
	}
	if (text)
		LocalFree (text);
	return result;
}
#endif

/** The path made absolute against the working folder (on Windows with backslashes only, as
    LoadLibraryEx wants them). A library is always loaded by such a path: dlopen takes a name
    without a slash as one to search for on the library path, and LoadLibraryEx takes a relative
    name as one to search for in the system's folders. */
std::string absolutePath (const std::string& path)
{
#if SMTG_OS_WINDOWS
	std::wstring wide = toWide (path);
	DWORD length = GetFullPathNameW (wide.c_str (), 0, nullptr, nullptr);
	std::wstring full (length, L'\0');
	length = length > 0 ? GetFullPathNameW (wide.c_str (), length, full.data (), nullptr) : 0;
	full.resize (length);
	return length > 0 ? fromWide (full) : path;
#else
	std::error_code error;
	std::filesystem::path absolute = path.empty () ? std::filesystem::path () : std::filesystem::absolute (path, error);
	return error ? path : absolute.string ();
#endif
}

void* openLibrary (const std::string& absolute, std::string& reason)
{
#if SMTG_OS_WINDOWS
	// A library's own dependencies are looked up next to it, as Windows hosts load plug-ins.
	HMODULE library = LoadLibraryExW (toWide (absolute).c_str (), nullptr,
	                                  LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
	if (!library)
		reason = lastErrorText ();
	return reinterpret_cast<void*> (library);
#else
	void* library = dlopen (absolute.c_str (), RTLD_LAZY | RTLD_LOCAL);
	if (!library)
	{
		const char* text = dlerror ();
		reason = text ? text : "unknown error";
	}
	return library;
#endif
}

void closeLibrary (void* library)
{
#if SMTG_OS_WINDOWS
	FreeLibrary (reinterpret_cast<HMODULE> (library));
#else
	dlclose (library);
#endif
}

} // namespace

std::string bundleName (const std::string& bundlePath)
{
	std::string bundle = withoutTrailingSeparators (bundlePath);
	size_t start = bundle.size ();
	while (start > 0 && !isSeparator (bundle[start - 1]))
		--start;
	std::string name = bundle.substr (start);
	auto dot = name.rfind (".vst3");
	if (dot != std::string::npos)
		name.erase (dot);
	return name;
}

std::string libraryPathInBundle (const std::string& bundlePath)
{
	return withoutTrailingSeparators (bundlePath) + "/Contents/" + ZORVANI_VST3_ARCH + "/" + bundleName (bundlePath) +
	       ZORVANI_VST3_MODULE_SUFFIX;
}

void* Module::getSymbol (const char* name) const
{
	if (!library || !name)
		return nullptr;
#if SMTG_OS_WINDOWS
	return reinterpret_cast<void*> (GetProcAddress (reinterpret_cast<HMODULE> (library), name));
#else
	return dlsym (library, name);
#endif
}

std::unique_ptr<Module> Module::load (const std::string& path, std::string& error)
{
	std::unique_ptr<Module> module (new Module);
	module->libraryPath = absolutePath (isDirectory (path) ? libraryPathInBundle (path) : path);
	std::string reason;
	module->library = openLibrary (module->libraryPath, reason);
	if (!module->library)
	{
		error = "cannot load " + module->libraryPath + ": " + reason;
		return nullptr;
	}
	void* entry = module->getSymbol (kEntryName);
	auto getFactory = reinterpret_cast<GetFactoryFunction> (module->getSymbol ("GetPluginFactory"));
	if (!entry || !getFactory || !module->getSymbol (kExitName))
	{
		error = module->libraryPath + " lacks " + kEntryName + ", " + kExitName + " or GetPluginFactory";
		return nullptr;
	}
#if SMTG_OS_WINDOWS
	bool entered = reinterpret_cast<InitDllFunction> (entry) ();
#else
	bool entered = reinterpret_cast<ModuleEntryFunction> (entry) (module->library);
#endif
	if (!entered)
	{
		error = std::string (kEntryName) + " of " + module->libraryPath + " failed";
		return nullptr;
	}
	module->entered = true;
	module->factory = getFactory ();
	if (!module->factory)
	{
		error = "GetPluginFactory of " + module->libraryPath + " returned no factory";
		return nullptr;
	}
	return module;
}

Module::~Module ()
{
	if (factory)
		factory->release ();
	if (entered)
	{
#if SMTG_OS_WINDOWS
		if (auto exitModule = reinterpret_cast<ExitDllFunction> (getSymbol (kExitName)))
#else
		if (auto exitModule = reinterpret_cast<ModuleExitFunction> (getSymbol (kExitName)))
#endif
			exitModule ();
	}
	if (library)
		closeLibrary (library);
}

} // namespace Host
} // namespace Zorvani
