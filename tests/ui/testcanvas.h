// A small image to draw on through the platform's draw context, for tests of the draw context
// itself: cairo on Linux, Direct2D on Windows.
#pragma once

#include "ui/drawcontext.h"
#include "ui/offscreen.h"

#include <memory>

namespace Zorvani::UI::Test {

class TestCanvas
{
public:
	TestCanvas (int width, int height);
	~TestCanvas ();
	TestCanvas (const TestCanvas&) = delete;
	TestCanvas& operator= (const TestCanvas&) = delete;

	CDrawContext& context ();
	// What has been drawn so far.
	OffscreenImage snapshot ();
	// False where the back end draws shapes with hard edges whatever the draw mode says (wine's
	// Direct2D).
	static bool antialiasesShapes ();

private:
	struct Backend;
	std::unique_ptr<Backend> backend;
};

} // namespace Zorvani::UI::Test
