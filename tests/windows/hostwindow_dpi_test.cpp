// The host's editor window on Windows when its screen's density changes: Windows sends the
// top-level window WM_DPICHANGED with the new density and a suggested rectangle; the window takes
// it and hands the view the new content scale, and the view asks for its size at that scale.
// The message is sent as Windows sends it (wine sends none of its own), to a window showing the
// built bundle's editor.
#include "support/bundle.h"
#include "hosting/controllersession.h"
#include "hosting/editorwindow.h"
#include "hosting/hostsession.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

namespace Zorvani {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// The editor's synth page at 100 %.
constexpr int kEditorWidth = 752;
constexpr int kEditorHeight = 616;

class HostWindowDpi : public ::testing::Test
{
protected:
	void SetUp () override
	{
		Host::Module& module = TestSupport::loadedModule ();
		PClassInfo processorClass {};
		ASSERT_TRUE (Host::findAudioModuleClass (module.getFactory (), processorClass));
		processor = std::make_unique<Host::ProcessorSession> (module, processorClass.cid);
		session = std::make_unique<Host::ControllerSession> (module, *processor);
		ASSERT_TRUE (session->isValid ());
		view = session->getController ()->createView (ViewType::kEditor);
		ASSERT_NE (view, nullptr);
		window = std::make_unique<Host::EditorWindow> ();
		ASSERT_TRUE (window->open (view, "Zorvani")) << "no window (wine needs an X display)";
	}

	void TearDown () override
	{
		if (window)
			window->close ();
		window.reset ();
		if (view)
			view->release ();
		session.reset ();
		processor.reset ();
	}

	HWND hwnd () const { return reinterpret_cast<HWND> (window->getWindowId ()); }

	/** WM_DPICHANGED as Windows sends it: the density twice in wParam, and a suggested window
	    rectangle, here the present one grown by the ratio of the densities at the same corner. */
	void changeDpi (UINT from, UINT to)
	{
		RECT now {};
		GetWindowRect (hwnd (), &now);
		RECT suggested {now.left, now.top, now.left + MulDiv (now.right - now.left, to, from),
		                now.top + MulDiv (now.bottom - now.top, to, from)};
		SendMessageW (hwnd (), WM_DPICHANGED, MAKEWPARAM (to, to), reinterpret_cast<LPARAM> (&suggested));
		window->getRunLoop ().runOnce (10);
	}

	void expectViewAndWindowAt (int width, int height)
	{
		ASSERT_FALSE (window->getResizeRequests ().empty ()) << "the view asked for no size";
		ViewRect asked = window->getResizeRequests ().back ();
		EXPECT_EQ (asked.getWidth (), width);
		EXPECT_EQ (asked.getHeight (), height);
		ViewRect client = window->getWindowSize ();
		EXPECT_EQ (client.getWidth (), width);
		EXPECT_EQ (client.getHeight (), height);
		ViewRect viewSize {};
		ASSERT_EQ (view->getSize (&viewSize), kResultOk);
		EXPECT_EQ (viewSize.getWidth (), width);
		EXPECT_EQ (viewSize.getHeight (), height);
	}

	std::unique_ptr<Host::ProcessorSession> processor;
	std::unique_ptr<Host::ControllerSession> session;
	IPlugView* view = nullptr;
	std::unique_ptr<Host::EditorWindow> window;
};

TEST_F (HostWindowDpi, ViewFollowsTheScreensDensityThereAndBack)
{
	ViewRect client = window->getWindowSize ();
	ASSERT_EQ (client.getWidth (), kEditorWidth) << "wine lays out at 96 dpi";
	ASSERT_EQ (client.getHeight (), kEditorHeight);

	// Scales whose windows fit the smallest desktop wine may have (1024 x 768).
	changeDpi (96, 120); // a screen at 125 %
	expectViewAndWindowAt (kEditorWidth * 5 / 4, kEditorHeight * 5 / 4);
	changeDpi (120, 72); // 75 %
	expectViewAndWindowAt (kEditorWidth * 3 / 4, kEditorHeight * 3 / 4);
	changeDpi (72, 96); // back at 100 %
	expectViewAndWindowAt (kEditorWidth, kEditorHeight);
}

TEST_F (HostWindowDpi, ScaleFixedByTheUserStaysWhenTheDensityChanges)
{
	window->close ();
	window = std::make_unique<Host::EditorWindow> ();
	window->followWindowScale (false);
	ASSERT_TRUE (window->open (view, "Zorvani"));
	const size_t before = window->getResizeRequests ().size ();
	changeDpi (96, 120);
	EXPECT_EQ (window->getResizeRequests ().size (), before) << "the view was told a new scale";
	ViewRect viewSize {};
	ASSERT_EQ (view->getSize (&viewSize), kResultOk);
	EXPECT_EQ (viewSize.getWidth (), kEditorWidth);
}

} // namespace
} // namespace Zorvani
