// zorvani-host process: runs process calls on the loaded bundle and prints the
// MIDI that leaves "MIDI Out".
#pragma once

namespace Zorvani {
namespace Host {

/** argv[0] is "process"; returns the program's exit code. */
int runProcessCommand (int argc, char** argv);
void printProcessUsage ();

} // namespace Host
} // namespace Zorvani
