// What the tests of the editor object share: a controller made directly and its editor built
// without a window, the editor's palette as the tests expect to find it, and the toolkit's
// colours and rectangles printed readably in a failure.
#pragma once

#include "editor/editor.h"
#include "hosting/hostsession.h"
#include "plugin/controller.h"

#include <gtest/gtest.h>

#include <ostream>

namespace Zorvani {
namespace UI {
inline void PrintTo (const CColor& c, std::ostream* os)
{
	*os << "rgba(" << int (c.red) << "," << int (c.green) << "," << int (c.blue) << "," << int (c.alpha) << ")";
}
inline void PrintTo (const CRect& r, std::ostream* os)
{
	*os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}
} // namespace UI

namespace EditorFixture {

// What the tests name without its namespace comes with the fixture's.
using namespace Steinberg;
using namespace Steinberg::Vst;
using UI::CColor;
using UI::CRect;

constexpr CColor kBackground {28, 30, 34, 255};
constexpr CColor kPanel {42, 45, 51, 255};
constexpr CColor kBorder {70, 74, 82, 255};
constexpr CColor kText {222, 226, 232, 255};
constexpr CColor kDimText {150, 156, 166, 255};
constexpr CColor kAccent {232, 170, 60, 255};
constexpr CColor kControl {58, 62, 70, 255};
constexpr CColor kDarkText {20, 20, 24, 255};
constexpr CColor kAlert {226, 90, 80, 255};
constexpr CColor kChipColors[4] = {{0, 255, 0, 255}, {0, 255, 255, 255}, {255, 255, 0, 255}, {255, 192, 203, 255}};

/** A controller made directly, initialised as a host would. */
template <typename Controller = ZorvaniController>
struct DirectController
{
	IPtr<Controller> controller = Steinberg::owned (new Controller);
	DirectController () { EXPECT_EQ (controller->initialize (Host::hostContext ()), kResultOk); }
	~DirectController () { controller->terminate (); }
};

/** An editor of the controller, built without a window. */
inline IPtr<ZorvaniEditor> openEditor (ZorvaniController* controller)
{
	auto editor = Steinberg::owned (new ZorvaniEditor (controller));
	EXPECT_TRUE (editor->openOffscreen ());
	return editor;
}

inline ViewRect sizeOf (ZorvaniEditor& editor)
{
	ViewRect rect {};
	editor.getSize (&rect);
	return rect;
}

} // namespace EditorFixture
} // namespace Zorvani
