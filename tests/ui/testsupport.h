// Shared helpers of the toolkit tests.
#pragma once

#include "ui/offscreen.h"
#include "ui/control.h"
#include "ui/frame.h"
#include "ui/gradient.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace Zorvani::UI {
// Readable colours in test failure messages.
inline void PrintTo (const CColor& c, std::ostream* os)
{
	*os << "rgba(" << int (c.red) << "," << int (c.green) << "," << int (c.blue) << "," << int (c.alpha) << ")";
}
} // namespace Zorvani::UI

namespace Zorvani::UI::Test {

// Records what a control reports, in order, as short texts: "begin 7", "value 7 1.00", "end 7",
// and the frame's editor interface as "editor-begin 7", "editor-end 7".
class RecordingListener : public IControlListener, public IEditorInterface
{
public:
	void valueChanged (CControl* control) override;
	void controlBeginEdit (CControl* control) override;
	void controlEndEdit (CControl* control) override;
	void beginEdit (int32_t tag) override;
	void endEdit (int32_t tag) override;

	std::vector<std::string> events;
	// Only the "value ..." events.
	std::vector<std::string> values () const;
};

// A gradient of two stops of one colour: a uniform face.
SharedPointer<CGradient> flatFace (const CColor& color);

// A press and release of the left button at where (frame pixels), with extra buttons or keys.
void click (CFrame& frame, CPoint where, int32_t extraButtons = 0);
void drag (CFrame& frame, CPoint from, CPoint to, int32_t extraButtons = 0);
void typeText (CFrame& frame, const std::string& ascii);
void pressKey (CFrame& frame, VirtualKey key);

bool sameColor (const CColor& a, const CColor& b, int tolerance = 0);
// Pixels inside rect (image pixels) that satisfy predicate.
int countPixels (const OffscreenImage& image, const CRect& rect, const std::function<bool (const CColor&)>& predicate);

} // namespace Zorvani::UI::Test
