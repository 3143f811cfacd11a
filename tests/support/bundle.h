// Test access to the built bundle, loaded exactly as a host loads it.
#pragma once

#include "host/hostsession.h"
#include "host/module.h"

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

/** A stream over a byte vector that can be made to fail after a number of bytes. */
std::vector<Steinberg::uint8> readAll (Steinberg::IBStream& stream);

} // namespace TestSupport
} // namespace Zorvani
