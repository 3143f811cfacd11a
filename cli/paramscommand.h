// zorvani-host's controller commands: the parameter list a host shows and the
// controller's text for a value, as an automation lane shows it.
#pragma once

namespace Zorvani {
namespace Host {

/** True when command names one of the controller commands. */
bool isParamsCommand (const char* command);
/** Runs "params", "value-text" or "text-value" with main's arguments; returns the exit code. */
int runParamsCommand (int argc, char** argv);
/** The usage lines of these commands. */
const char* paramsCommandUsage ();

} // namespace Host
} // namespace Zorvani
