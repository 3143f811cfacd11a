// The preset the parameters came from, as the editor's preset bar, its menu
// and the application's title all name it: its file, its name and the device
// values it holds. Whether the parameters were edited since is one answer,
// worked out the same way for every place that shows it.
#pragma once

#include "device/devicestate.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <string>

namespace Zorvani {

struct CurrentPreset
{
	/** The preset's file; empty when a host named the preset without one. */
	std::string path;
	/** The name lists show it by; empty while there is no current preset. */
	std::string name;
	/** What the preset holds. */
	DeviceState values;

	bool isSet () const { return !name.empty (); }
};

/** Whether the parameters of controller differ from the values of preset (beyond the rounding of a
    float on its way through a control); false when there is no current preset. */
bool differsFromPreset (Steinberg::Vst::IEditController& controller, const CurrentPreset& preset);

/** Whether two states hold the same device values; the editor's zoom and page are no part of a sound. */
bool sameDeviceValues (const DeviceState& a, const DeviceState& b);

/** The preset a host names in the stream it restores a state from (IStreamAttributes): the file a
    .vstpreset was loaded from, or the name of a state the host loads as a preset. An unnamed state
    (a project's) gives a preset that is not set. */
CurrentPreset presetNamedByStream (Steinberg::IBStream* stream, const DeviceState& values);

} // namespace Zorvani
