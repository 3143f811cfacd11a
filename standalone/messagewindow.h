// A window that tells a user who started the application from the desktop
// (no terminal to read) why it cannot run and what to do, and waits until it
// is closed, by its "Quit" button, Return, Escape or the window manager.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Zorvani {

/** Shows the lines under title until the window is closed or stop answers true (a signal);
    false when there is no display to show them on. */
bool showMessageWindow (const std::string& title, const std::vector<std::string>& lines,
                        const std::function<bool ()>& stop);

} // namespace Zorvani
