// zorvani-host editor: shows the plug-in's editor in a window of its own, with
// the processor running behind it, as a DAW would.
#pragma once

namespace Zorvani {
namespace Host {

int runEditorCommand (int argc, char** argv);

} // namespace Host
} // namespace Zorvani
