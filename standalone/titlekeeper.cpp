/*
 * Builds the window title from the controller's current preset: the bare program name when none is
 * set, and an asterisk while it is edited.
 */
#include "standalone/titlekeeper.h"

#include "plugin/controller.h"

namespace Zorvani {

std::string TitleKeeper::title () const
{
	const CurrentPreset& preset = controller.currentPreset;
	if (!preset.isSet ())
		return "Zorvani";
	return std::string (controller.isCurrentPresetEdited () ? "*" : "") + preset.name + " - Zorvani";
}

} // namespace Zorvani
