// Interface identifiers of the view interfaces that the SDK subset declares but
// never defines; the SDK's edit controller and plug-in view refer to them.
#include "pluginterfaces/gui/iplugview.h"

namespace Steinberg {
DEF_CLASS_IID (IPlugView)
} // namespace Steinberg
