// Two writers of one preset at once: two editors (or an editor and the
// application) saving under one name. Each save is whole or not at all, so
// neither may fail for the other, and a reader finds one of the two presets
// whole at every moment. Run under ASan and under TSan (label tsan).
#include "device/devicestate.h"
#include "device/paramids.h"
#include "presets/presetlibrary.h"

#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

namespace Zorvani {
namespace {

using namespace Steinberg;
namespace fs = std::filesystem;

PresetContents presetWithVolume (double volume)
{
	DeviceState state;
	state.setNormalized (chipParamId (0, kVolume), volume);
	MemoryStream stream;
	EXPECT_TRUE (state.writeTo (&stream));
	const auto* data = reinterpret_cast<const uint8*> (stream.getData ());
	PresetContents contents;
	contents.componentState.assign (data, data + stream.getSize ());
	contents.metaInfo = presetMetaInfo ("Shared", "User", "");
	return contents;
}

TEST (PresetFileWrites, TwoThreadsSavingOneNameNeverFailAndTheFileIsAlwaysOneWholePreset)
{
	const fs::path folder = fs::path (::testing::TempDir ()) / "zorvani-preset-writes";
	fs::remove_all (folder);
	const std::string path = (folder / "Shared.vstpreset").u8string ();
	const PresetContents presets[] = {presetWithVolume (0.0), presetWithVolume (1.0)};
	constexpr int kRounds = 300;

	std::mutex failuresLock;
	std::vector<std::string> failures;
	std::atomic<int> writersLeft {2};
	auto writer = [&] (const PresetContents& preset) {
		for (int round = 0; round < kRounds; ++round)
		{
			std::string why;
			if (!writePresetFile (path, preset, why))
			{
				std::lock_guard<std::mutex> guard (failuresLock);
				failures.push_back ("round " + std::to_string (round) + ": " + why);
			}
		}
		--writersLeft;
	};
	std::thread first (writer, std::cref (presets[0])), second (writer, std::cref (presets[1]));

	int reads = 0, broken = 0;
	std::string firstBroken;
	while (writersLeft > 0)
	{
		PresetContents read;
		std::string why;
		if (!fs::exists (fs::u8path (path)))
			continue; // not written yet
		++reads;
		if (!readPresetFile (path, read, why) ||
		    (read.componentState != presets[0].componentState && read.componentState != presets[1].componentState))
		{
			if (broken++ == 0)
				firstBroken = why.empty () ? "another preset" : why;
		}
	}
	first.join ();
	second.join ();

	EXPECT_TRUE (failures.empty ()) << failures.size () << " saves failed, the first " << failures.front ();
	EXPECT_EQ (broken, 0) << "of " << reads << " reads, the first: " << firstBroken;
	PresetContents last;
	std::string why;
	ASSERT_TRUE (readPresetFile (path, last, why)) << why;
	// Nothing beside it: no writer's temporary file is left.
	std::vector<std::string> names;
	for (const auto& entry : fs::directory_iterator (folder))
		names.push_back (entry.path ().filename ().u8string ());
	EXPECT_EQ (names, std::vector<std::string> {"Shared.vstpreset"});
	fs::remove_all (folder);
}

} // namespace
} // namespace Zorvani
