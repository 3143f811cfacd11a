#include "host/module.h"

#include <dlfcn.h>
#include <sys/stat.h>

// The architecture folder and the library's suffix come from the bundle recipe
// that builds the plug-in (cmake/ZorvaniVST3Bundle.cmake), for the same target platform.
#if !defined(ZORVANI_VST3_ARCH) || !defined(ZORVANI_VST3_MODULE_SUFFIX)
#error "ZORVANI_VST3_ARCH and ZORVANI_VST3_MODULE_SUFFIX come from zorvani_vst3_bundle_layout"
#endif

namespace Zorvani {
namespace Host {

namespace {

using ModuleEntryFunction = bool (*) (void*);
using ModuleExitFunction = bool (*) ();
using GetFactoryFunction = Steinberg::IPluginFactory* (*)();

bool isDirectory (const std::string& path)
{
	struct stat info
	{};
	return stat (path.c_str (), &info) == 0 && S_ISDIR (info.st_mode);
}

std::string withoutTrailingSlashes (std::string path)
{
	while (path.size () > 1 && path.back () == '/')
		path.pop_back ();
	return path;
}

} // namespace

std::string libraryPathInBundle (const std::string& bundlePath)
{
	std::string bundle = withoutTrailingSlashes (bundlePath);
	std::string name = bundle.substr (bundle.find_last_of ('/') + 1);
	auto dot = name.rfind (".vst3");
	if (dot != std::string::npos)
		name.erase (dot);
	return bundle + "/Contents/" + ZORVANI_VST3_ARCH + "/" + name + ZORVANI_VST3_MODULE_SUFFIX;
}

std::unique_ptr<Module> Module::load (const std::string& path, std::string& error)
{
	std::unique_ptr<Module> module (new Module);
	module->libraryPath = isDirectory (path) ? libraryPathInBundle (path) : path;
	module->library = dlopen (module->libraryPath.c_str (), RTLD_LAZY | RTLD_LOCAL);
	if (!module->library)
	{
		const char* reason = dlerror ();
		error = "cannot load " + module->libraryPath + ": " + (reason ? reason : "unknown error");
		return nullptr;
	}
	auto entry = reinterpret_cast<ModuleEntryFunction> (dlsym (module->library, "ModuleEntry"));
	auto getFactory = reinterpret_cast<GetFactoryFunction> (dlsym (module->library, "GetPluginFactory"));
	if (!entry || !getFactory || !dlsym (module->library, "ModuleExit"))
	{
		error = module->libraryPath + " lacks ModuleEntry, ModuleExit or GetPluginFactory";
		return nullptr;
	}
	if (!entry (module->library))
	{
		error = "ModuleEntry of " + module->libraryPath + " failed";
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
		if (auto exitModule = reinterpret_cast<ModuleExitFunction> (dlsym (library, "ModuleExit")))
			exitModule ();
	}
	if (library)
		dlclose (library);
}

} // namespace Host
} // namespace Zorvani
