// Loads a VST 3 bundle as a host does: dlopen of the library inside the bundle
// and ModuleEntry on Linux, LoadLibrary and InitDll on Windows, then
// GetPluginFactory; and undoes it in reverse order.
#pragma once

#include "pluginterfaces/base/ipluginbase.h"

#include <memory>
#include <string>

namespace Zorvani {
namespace Host {

class Module
{
public:
	/** Loads the bundle at path (a .vst3 folder, or the library itself; a relative path is taken from the
	    working folder, never searched for); null with an error text on failure. */
	static std::unique_ptr<Module> load (const std::string& path, std::string& error);
	~Module ();

	Module (const Module&) = delete;
	Module& operator= (const Module&) = delete;

	Steinberg::IPluginFactory* getFactory () const { return factory; }
	/** The absolute path of the library loaded. */
	const std::string& getLibraryPath () const { return libraryPath; }
	/** An exported symbol of the loaded library, or null. */
	void* getSymbol (const char* name) const;

	/** Creates an instance of the class cid and asks it for interface T; null when either fails. */
	template <typename T>
	T* createInstance (const Steinberg::TUID cid) const
	{
		void* object = nullptr;
		if (factory->createInstance (cid, T::iid, &object) != Steinberg::kResultOk)
			return nullptr;
		return static_cast<T*> (object);
	}

private:
	Module () = default;

	void* library = nullptr;
	bool entered = false;
	Steinberg::IPluginFactory* factory = nullptr;
	std::string libraryPath;
};

/** The bundle's name: the last element of its path (either separator on Windows) without ".vst3". */
std::string bundleName (const std::string& bundlePath);

/** The library inside a bundle for this platform: <bundle>/Contents/<arch>/<name><suffix>, e.g.
    x86_64-linux/Zorvani.so or x86_64-win/Zorvani.vst3. */
std::string libraryPathInBundle (const std::string& bundlePath);

} // namespace Host
} // namespace Zorvani
