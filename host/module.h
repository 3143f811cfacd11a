// Loads a VST 3 bundle as a host does: dlopen of the library inside the bundle,
// ModuleEntry, GetPluginFactory; and undoes it in reverse order.
#pragma once

#include "pluginterfaces/base/ipluginbase.h"

#include <memory>
#include <string>

namespace Zorvani {
namespace Host {

class Module
{
public:
	/** Loads the bundle at path (a .vst3 folder, or the library itself); null with an error text on failure. */
	static std::unique_ptr<Module> load (const std::string& path, std::string& error);
	~Module ();

	Module (const Module&) = delete;
	Module& operator= (const Module&) = delete;

	Steinberg::IPluginFactory* getFactory () const { return factory; }
	const std::string& getLibraryPath () const { return libraryPath; }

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

/** The library inside a bundle for this platform: <bundle>/Contents/<arch>/<name><suffix>, e.g.
 * x86_64-linux/Zorvani.so. */
std::string libraryPathInBundle (const std::string& bundlePath);

} // namespace Host
} // namespace Zorvani
