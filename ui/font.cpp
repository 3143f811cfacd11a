#include "ui/font.h"

namespace Zorvani::UI {
namespace {

// Static storage: the reference held here is never dropped, so these are never deleted.
CFontDesc verySmallFont ("Arial", 9);
CFontDesc smallFont ("Arial", 11);
CFontDesc normalFont ("Arial", 12);

} // namespace

const CFontRef kNormalFontVerySmall = &verySmallFont;
const CFontRef kNormalFontSmall = &smallFont;
const CFontRef kNormalFont = &normalFont;

} // namespace Zorvani::UI
