// The parameters the controller publishes to the host, in the order the host
// lists them, made from the device's parameter descriptions. Registration works
// on any ParameterContainer, so the table can be built and inspected without a
// controller.
#pragma once

#include "device/paramids.h"

#include "public.sdk/source/vst/vstparameters.h"

namespace Zorvani {

using Steinberg::Vst::ParameterContainer;

/** Registers all kNumParameters parameters in host order. */
void registerParameters (ParameterContainer& container);

} // namespace Zorvani
