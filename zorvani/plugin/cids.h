// Class identifiers of the plug-in's two components.
#pragma once

#include "pluginterfaces/base/funknown.h"

namespace Zorvani {

// "ZRVN" "S\x01\x00\x01" "PROC" "ESSA"
static const Steinberg::FUID kProcessorUID (0x5A52564E, 0x53010001, 0x50524F43, 0x45535341);
// "ZRVN" "S\x01\x00\x01" "CTRS" "LRR\x01"
static const Steinberg::FUID kControllerUID (0x5A52564E, 0x53010001, 0x43545253, 0x4C525201);

} // namespace Zorvani
