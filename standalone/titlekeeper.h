// The window's title, which tells whether the state was edited since the
// preset it came from (or the start) was saved or opened. The keeper owns the
// path of that preset and its component state as it was then; the plug-in
// instance is the application's and outlives it. It runs on the application's
// thread: setSaved at the start and when a preset is saved or opened, title
// at each look at the ports.
#pragma once

#include "pluginterfaces/base/ftypes.h"

#include <string>
#include <vector>

namespace Zorvani {

class PluginInstance;

/** The window's title: the preset's name, with an asterisk while it has unsaved changes. */
class TitleKeeper
{
public:
	TitleKeeper (PluginInstance& instance) : instance (instance) {}

	/** The preset (or the start's state) that the current state is compared with. */
	void setSaved (const std::string& path);
	const std::string& getPresetPath () const { return presetPath; }

	std::string title () const;

private:
	PluginInstance& instance;
	std::string presetPath;
	std::vector<Steinberg::uint8> saved;
};

} // namespace Zorvani
