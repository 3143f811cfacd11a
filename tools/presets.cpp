// zorvani-presets FOLDER SOURCE...: turns the factory library's readable sources
// into the .vstpreset files hosts list, FOLDER/<preset name>.vstpreset. The state
// is the one a processor saves after taking the source's values, so a preset can
// never fall out of step with the state format; a source that names an unknown
// parameter or a value the plug-in would show otherwise stops the build.
#include "device/configvalidation.h"
#include "plugin/processor.h"
#include "presets/presetlibrary.h"
#include "presets/presetsource.h"

#include "public.sdk/source/common/memorystream.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace Steinberg;
using namespace Zorvani;

/** The processor's saved state after it has taken state, as a host would save it. */
bool processorState (const DeviceState& state, std::vector<uint8>& bytes)
{
	MemoryStream in;
	if (!state.writeTo (&in))
		return false;
	in.seek (0, IBStream::kIBSeekSet, nullptr);
	IPtr<ZorvaniProcessor> processor = owned (new ZorvaniProcessor);
	MemoryStream out;
	if (processor->setState (&in) != kResultOk || processor->getState (&out) != kResultOk)
		return false;
	const auto* data = reinterpret_cast<const uint8*> (out.getData ());
	bytes.assign (data, data + out.getSize ());
	return true;
}

bool buildPreset (const std::string& sourcePath, const std::string& folder)
{
	std::ifstream file (sourcePath);
	std::stringstream text;
	text << file.rdbuf ();
	PresetSource source;
	DeviceState state;
	std::string why;
	if (!file || !parsePresetSource (text.str (), source, why) || !presetSourceState (source, state, why))
	{
		std::fprintf (stderr, "%s: %s\n", sourcePath.c_str (), why.empty () ? "cannot be read" : why.c_str ());
		return false;
	}
	// The build knows each preset's file by its source's name.
	const std::string stem = std::filesystem::u8path (sourcePath).stem ().u8string ();
	if (!isValidPresetName (source.name) || stem != source.name)
	{
		std::fprintf (stderr, "%s: the name '%s' must be a valid file name and the source's own\n", sourcePath.c_str (),
		              source.name.c_str ());
		return false;
	}
	// A factory preset the device would refuse is no starting point.
	const ProblemList problems = validateConfiguration (state);
	if (!problems.empty ())
	{
		std::fprintf (stderr, "%s: the device would refuse it: %s\n", sourcePath.c_str (), problems.front ().c_str ());
		return false;
	}
	PresetContents contents;
	contents.metaInfo = presetMetaInfo (source.name, source.category, source.description);
	const std::string target = folder + "/" + source.name + kPresetExtension;
	if (!processorState (state, contents.componentState) || !writePresetFile (target, contents, why))
	{
		std::fprintf (stderr, "%s: %s\n", target.c_str (), why.empty () ? "cannot be written" : why.c_str ());
		return false;
	}
	return true;
}

} // namespace

int main (int argc, char** argv)
{
	if (argc < 3)
	{
		std::fprintf (stderr, "usage: zorvani-presets FOLDER SOURCE...\n");
		return 2;
	}
	int status = 0;
	for (int i = 2; i < argc; ++i)
		if (!buildPreset (argv[i], argv[1]))
			status = 1;
	return status;
}
