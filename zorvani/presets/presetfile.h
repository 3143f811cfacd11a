// Preset files in the VST 3 preset format (.vstpreset): a header naming the
// processor's class, the processor's state chunk and the controller's chunk.
// DAWs write the same files from their plug-in menus, so presets move both
// ways. Reading checks everything before it hands anything out: a file that
// is damaged, cut short or made for another plug-in changes nothing.
#pragma once

#include "pluginterfaces/base/ibstream.h"

#include <string>
#include <vector>

namespace Zorvani {

struct PresetContents
{
	/** The processor's state stream (IComponent::getState). */
	std::vector<Steinberg::uint8> componentState;
	/** The controller's own state (IEditController::getState); empty when it keeps none. */
	std::vector<Steinberg::uint8> controllerState;
	/** The meta information hosts list presets by (XML); empty when the file has none. */
	std::string metaInfo;
};

/** Largest chunk a preset of this plug-in may hold; anything larger is not one of ours. */
constexpr Steinberg::int64 kMaxPresetChunkSize = 1 << 20;

/** Reads a preset of the Zorvani processor. Both chunks are checked by reading them as the
    processor and the controller do. False, with contents untouched and the reason in why,
    for anything else. */
bool readPreset (Steinberg::IBStream& stream, PresetContents& contents, std::string* why = nullptr);

/** Writes contents as a preset of the Zorvani processor; false when the stream refuses. */
bool writePreset (Steinberg::IBStream& stream, const PresetContents& contents);

/** The same for whole files in memory. */
bool readPresetBytes (const std::vector<Steinberg::uint8>& bytes, PresetContents& contents, std::string* why = nullptr);
std::vector<Steinberg::uint8> presetBytes (const PresetContents& contents);

} // namespace Zorvani
