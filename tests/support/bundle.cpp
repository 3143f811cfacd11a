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

std::vector<Steinberg::uint8> readAll (Steinberg::IBStream& stream)
{
	std::vector<Steinberg::uint8> bytes;
	Steinberg::int64 position = 0;
	stream.seek (0, Steinberg::IBStream::kIBSeekSet, &position);
	Steinberg::uint8 buffer[256];
	Steinberg::int32 count = 0;
	while (stream.read (buffer, sizeof (buffer), &count) == Steinberg::kResultOk && count > 0)
		bytes.insert (bytes.end (), buffer, buffer + count);
	return bytes;
}

} // namespace TestSupport
} // namespace Zorvani
