// The preset file format on its own: what the reader refuses.
#include "support/samplestate.h"

#include "presets/presetfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace Steinberg;
using namespace Zorvani;
using namespace Zorvani::TestSupport;

namespace {

/** The preset reader refuses what is not a whole preset of this plug-in and changes nothing. */
TEST (PresetFile, RefusesBadInputWithNothingChanged)
{
	PresetContents good;
	good.componentState = stateBytes (sampleState ());
	const Bytes file = presetBytes (good);
	PresetContents read;
	ASSERT_TRUE (readPresetBytes (file, read));
	EXPECT_EQ (read.componentState, good.componentState);

	auto withInt64At = [&file] (size_t at, int64 value) {
		Bytes changed = file;
		std::memcpy (changed.data () + at, &value, sizeof (value));
		return changed;
	};
	// Layout: "VST3", version, 32-character class, list offset (at 40); chunks; "List", count,
	// then per entry id, offset, size.
	int64 listOffset = 0;
	std::memcpy (&listOffset, file.data () + 40, sizeof (listOffset));
	const size_t firstEntry = size_t (listOffset) + 8;
	Bytes foreign = file;
	foreign[8] = foreign[8] == 'A' ? 'B' : 'A';
	Bytes oldVersion = file;
	oldVersion[48] = 99; // the state stream's version, the chunk's first bytes
	const std::vector<std::pair<const char*, Bytes>> cases {
	    {"empty", {}},
	    {"header only", Bytes (file.begin (), file.begin () + 48)},
	    {"cut before the list", Bytes (file.begin (), file.begin () + long (listOffset))},
	    {"cut inside the list", Bytes (file.end () - 10, file.end ())},
	    {"another plug-in's class", foreign},
	    {"a state version the processor refuses", oldVersion},
	    {"list offset past the end", withInt64At (40, int64 (file.size ()) + 100)},
	    {"chunk past the end", withInt64At (firstEntry + 4, int64 (file.size ()))},
	    {"negative chunk size", withInt64At (firstEntry + 12, -5)},
	    {"huge chunk size", withInt64At (firstEntry + 12, int64 (1) << 40)},
	    {"short chunk", withInt64At (firstEntry + 12, 100)},
	};
	for (const auto& [name, bytes] : cases)
	{
		PresetContents untouched;
		untouched.componentState = {1, 2, 3};
		untouched.controllerState = {4};
		std::string why;
		EXPECT_FALSE (readPresetBytes (bytes, untouched, &why)) << name;
		EXPECT_FALSE (why.empty ()) << name;
		EXPECT_EQ (untouched.componentState, (Bytes {1, 2, 3})) << name;
		EXPECT_EQ (untouched.controllerState, (Bytes {4})) << name;
	}
}

} // namespace
