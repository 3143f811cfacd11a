// The readable source form of a preset: a name, a category, a description and
// the parameters that differ from the defaults, each by its title (or its
// identifier) and the text the user sees for it:
//
//   # comment
//   name: Twelve Voice Poly
//   category: Polyphony
//   description: Every voice plays the notes of MIDI channel 1.
//   Chip 1 Volume = 80
//   Gate 1A Mode = Clock
//
// The texts are turned into values by the controller's own text conversion, and
// the result is checked by converting it back, so that a source never names a
// value the plug-in would show differently.
#pragma once

#include "device/devicestate.h"

#include <string>
#include <vector>

namespace Zorvani {

struct PresetSourceValue
{
	/** The parameter's title or its identifier in decimal. */
	std::string parameter;
	std::string text;
	int line = 0;
};

struct PresetSource
{
	std::string name;
	std::string category;
	std::string description;
	std::vector<PresetSourceValue> values;
};

/** Splits the text of a source; false with the line and reason in why for anything else. */
bool parsePresetSource (const std::string& text, PresetSource& source, std::string& why);

/** The device state a source describes, through a controller's parameter titles and texts;
    false with the reason in why for an unknown parameter or a text that does not read back. */
bool presetSourceState (const PresetSource& source, DeviceState& state, std::string& why);

} // namespace Zorvani
