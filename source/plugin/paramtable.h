// The parameters the controller publishes to the host, in the order the host
// lists them. Registration works on any ParameterContainer, so the table can be
// built and inspected without a controller.
#pragma once

#include "device/paramids.h"

#include "public.sdk/source/vst/vstparameters.h"

namespace Zorvani {

using Steinberg::Vst::ParameterContainer;
using Steinberg::Vst::ParamValue;

/** A range parameter (automatable, root unit, no short title) added to container.
    An empty units text means none. */
Steinberg::Vst::RangeParameter* addRangeParameter (ParameterContainer& container, ParamID id, const char* title,
                                                   ParamValue minimum, ParamValue maximum, ParamValue defaultValue,
                                                   int32 stepCount, const char* units, int32 precision);

/** A two-entry list parameter (automatable, root unit) added to container; it
    starts on its first entry unless startOnSecond. */
Steinberg::Vst::StringListParameter* addListParameter (ParameterContainer& container, ParamID id, const char* title,
                                                       bool startOnSecond, const char* first, const char* second);

/** Registers all kNumParameters parameters in host order. */
void registerParameters (ParameterContainer& container);

} // namespace Zorvani
