// Test access to the built bundle, loaded exactly as a host loads it.
#pragma once

#include "hosting/hostsession.h"
#include "hosting/module.h"
#include "support/streambuilder.h"

#include "pluginterfaces/base/ibstream.h"

#include <memory>
#include <string>
#include <vector>

namespace Zorvani {
namespace TestSupport {

/** The Zorvani.vst3 folder this build produced. */
std::string bundlePath ();

/** Loads the bundle; fails the current test when it cannot. The module is shared by the whole program. */
Host::Module& loadedModule ();

} // namespace TestSupport
} // namespace Zorvani
