#include "support/bundle.h"

#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace Zorvani {
namespace TestSupport {

std::string bundlePath ()
{
	// ZORVANI_TEST_BUNDLE lets the same tests run against an installed copy.
	if (const char* override = std::getenv ("ZORVANI_TEST_BUNDLE"))
		return override;
	return ZORVANI_BUNDLE_PATH;
}

Host::Module& loadedModule ()
{
	static std::unique_ptr<Host::Module> module = [] {
		std::string error;
		auto loaded = Host::Module::load (bundlePath (), error);
		if (!loaded)
		{
			ADD_FAILURE () << error;
			std::abort ();
		}
		return loaded;
	}();
	return *module;
}

} // namespace TestSupport
} // namespace Zorvani
