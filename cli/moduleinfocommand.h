// zorvani-host moduleinfo: the module information a host reads to scan a bundle
// without loading it (Contents/Resources/moduleinfo.json), written from what the
// loaded module's factory reports.
#pragma once

#include "hosting/module.h"

#include <string>

namespace Zorvani {
namespace Host {

/** The module information of the loaded bundle at bundlePath, as JSON text. */
std::string moduleInfoJson (const Module& module, const std::string& bundlePath);

/** Runs "moduleinfo [--output FILE] BUNDLE" (argv[0] is "moduleinfo"); returns the exit code. */
int runModuleInfoCommand (int argc, char** argv);
/** The usage lines of the command. */
const char* moduleInfoCommandUsage ();

} // namespace Host
} // namespace Zorvani
