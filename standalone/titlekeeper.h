// The window's title, which names the current preset as the editor's preset bar
// does, with an asterisk while its parameters were edited since it was applied,
// opened or saved. What it shows is the controller's (its current preset), so
// that the title, the bar and the bar's menu never disagree. It runs on the
// application's thread, at each look at the ports.
#pragma once

#include <string>

namespace Zorvani {

class ZorvaniController;

/** The window's title: the current preset's name, with an asterisk while it has unsaved changes. */
class TitleKeeper
{
public:
	explicit TitleKeeper (ZorvaniController& controller) : controller (controller) {}

	std::string title () const;

private:
	ZorvaniController& controller;
};

} // namespace Zorvani
