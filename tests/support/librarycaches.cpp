// Linked into test programs that draw: releases cairo's and fontconfig's caches
// once every test has run, so that the leak checker reports only leaks of the
// code under test and not the font caches those libraries keep for good.
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

namespace {

class ReleaseLibraryCaches : public ::testing::Environment
{
public:
	void TearDown () override
	{
		cairo_debug_reset_static_data ();
		FcFini ();
	}
};

[[maybe_unused]] auto* const releaseCaches = ::testing::AddGlobalTestEnvironment (new ReleaseLibraryCaches);

} // namespace
