/*
 * The platform-independent half of module loading. It resolves a bundle folder to the library
 * inside it, opens that library through ModulePlatform, and checks that the entry, exit and
 * GetPluginFactory symbols are all exported. It then calls the entry function and takes the
 * factory. Each step records what it completed in the Module's fields. When a later step fails,
 * the half-built Module is destroyed, and its destructor undoes only the completed steps, in
 * reverse order.
 */
#include "hosting/module.h"

#include "moduleplatform.h"

// The architecture folder and the library's suffix come from the bundle recipe
// that builds the plug-in (cmake/ZorvaniVST3Bundle.cmake), for the same target platform.
#if !defined(ZORVANI_VST3_ARCH) || !defined(ZORVANI_VST3_MODULE_SUFFIX)
#error "ZORVANI_VST3_ARCH and ZORVANI_VST3_MODULE_SUFFIX come from zorvani_vst3_bundle_layout"
#endif

namespace Zorvani {
namespace Host {

namespace {

using GetFactoryFunction = Steinberg::IPluginFactory* (*)();
using ModulePlatform::isSeparator;
using ModulePlatform::kEntryName;
using ModulePlatform::kExitName;

std::string withoutTrailingSeparators (std::string path)
{
	// The size > 1 test keeps a lone root separator: "/" stays "/".
	while (path.size () > 1 && isSeparator (path.back ()))
		path.pop_back ();
	return path;
}

} // namespace

std::string bundleName (const std::string& bundlePath)
{
	std::string bundle = withoutTrailingSeparators (bundlePath);
	size_t start = bundle.size ();
	while (start > 0 && !isSeparator (bundle[start - 1]))
		--start;
	std::string name = bundle.substr (start);
	// Cuts from the last ".vst3": "/plugins/Zorvani.vst3/" gives "Zorvani", and a name without it
	// stays unchanged.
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
	return ModulePlatform::findSymbol (library, name);
}

std::unique_ptr<Module> Module::load (const std::string& path, std::string& error)
{
	std::unique_ptr<Module> module (new Module);
	module->libraryPath =
	    ModulePlatform::absolutePath (ModulePlatform::isDirectory (path) ? libraryPathInBundle (path) : path);
	std::string reason;
	module->library = ModulePlatform::openLibrary (module->libraryPath, reason);
	if (!module->library)
	{
		error = "cannot load " + module->libraryPath + ": " + reason;
		return nullptr;
	}
	void* entry = module->getSymbol (kEntryName);
	auto getFactory = reinterpret_cast<GetFactoryFunction> (module->getSymbol ("GetPluginFactory"));
	// The exit function must exist before entry runs, so once entered is set the destructor can
	// always find it.
	if (!entry || !getFactory || !module->getSymbol (kExitName))
	{
		error = module->libraryPath + " lacks " + kEntryName + ", " + kExitName + " or GetPluginFactory";
		return nullptr;
	}
	if (!ModulePlatform::enter (entry, module->library))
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
	// The factory is released before the exit function runs, and the library is closed last.
	if (factory)
		factory->release ();
	if (entered)
	{
		if (void* exitFunction = getSymbol (kExitName))
			ModulePlatform::leave (exitFunction);
	}
	if (library)
		ModulePlatform::closeLibrary (library);
}

} // namespace Host
} // namespace Zorvani
