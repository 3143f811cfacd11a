// The editor as a host shows it: the built bundle loaded, its controller set up
// with a recording component handler, the editor attached to a top-level X11
// window on a private Xvfb server, and real pointer and keyboard input from
// xdotool. Everything is checked where a user or a host would see it: pixels on
// the screen, the sizes the view asks the host for, and the edits that reach
// the host.
#include "support/bundle.h"
#include "hosting/componenthandler.h"
#include "hosting/controllersession.h"
#include "hosting/editorwindow.h"
#include "hosting/hostsession.h"
#include "device/paramids.h"
#include "editor/editor.h"
#include "editor/historybar.h"
#include "editor/presetbar.h"
#include "plugin/controller.h"
#include "plugin/processor.h"
#include "presets/presetlibrary.h"
#include "support/editorprobe.h"
#include "support/xserver.h"

#include "base/source/fstreamer.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "public.sdk/source/common/memorystream.h"
#include "ui/offscreen.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Xlib defines macros (None, Bool, Status) that clash with names in other headers: last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace Zorvani {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using Host::RecordingComponentHandler;
using Kind = RecordingComponentHandler::Kind;
using namespace EditorProbe;

Rgb rgbOf (unsigned long pixel)
{
	return {static_cast<int> ((pixel >> 16) & 0xFF), static_cast<int> ((pixel >> 8) & 0xFF),
	        static_cast<int> (pixel & 0xFF)};
}

// Big enough for the largest editor window (2256 x 1827) and the pointer positions on it.
constexpr int kScreenWidth = 2400;
constexpr int kScreenHeight = 2000;
constexpr int kWaitMs = 10000;

int openDescriptorCount ()
{
	int count = 0;
	if (DIR* dir = ::opendir ("/proc/self/fd"))
	{
		while (::readdir (dir))
			++count;
		::closedir (dir);
	}
	return count;
}

// Chip 1's Volume cell: knob frame 315..357 x 89..131, value field 308..364 x 144..157.
constexpr Point kVolumeKnob {336, 110};

class EditorWindowTest : public ::testing::Test
{
protected:
	void SetUp () override
	{
		ASSERT_TRUE (TestSupport::programExists ("Xvfb") && TestSupport::programExists ("xdotool"))
		    << "Xvfb and xdotool are needed (scripts/install-deps.sh installs them)";
		server = std::make_unique<TestSupport::PrivateXServer> (kScreenWidth, kScreenHeight);
		ASSERT_TRUE (server->isRunning ());
		// The plug-in's window, xdotool and this probe all find the private server through DISPLAY.
		::setenv ("DISPLAY", server->getName ().c_str (), 1);
		// The preset bar reads the build's factory presets and a user folder of the test's own.
		userPresets = std::filesystem::path (::testing::TempDir ()) / "zorvani-editorwindow-user-presets";
		std::filesystem::remove_all (userPresets);
		::setenv ("ZORVANI_USER_PRESETS", userPresets.c_str (), 1);
		::setenv ("ZORVANI_FACTORY_PRESETS", ZORVANI_FACTORY_PRESETS, 1);
		probe = XOpenDisplay (nullptr);
		ASSERT_NE (probe, nullptr);

		Host::Module& module = TestSupport::loadedModule ();
		PClassInfo processorClass {};
		ASSERT_TRUE (Host::findAudioModuleClass (module.getFactory (), processorClass));
		processor = std::make_unique<Host::ProcessorSession> (module, processorClass.cid);
		session = std::make_unique<Host::ControllerSession> (module, *processor);
		ASSERT_TRUE (session->isValid ());
		controller ()->setComponentHandler (&handler);
	}

	void TearDown () override
	{
		closeEditor ();
		if (session && session->getController ())
			controller ()->setComponentHandler (nullptr);
		session.reset ();
		processor.reset ();
		if (probe)
			XCloseDisplay (probe);
		server.reset ();
		std::filesystem::remove_all (userPresets);
	}

	IEditController* controller () const { return session->getController (); }

	/** A new editor of the controller in a new host window, drawn. */
	void openEditor (double contentScale = 0)
	{
		view = controller ()->createView (ViewType::kEditor);
		ASSERT_NE (view, nullptr);
		if (contentScale > 0)
		{
			FUnknownPtr<IPlugViewContentScaleSupport> scaling (view);
			ASSERT_TRUE (scaling);
			scaling->setContentScaleFactor (static_cast<IPlugViewContentScaleSupport::ScaleFactor> (contentScale));
		}
		window = std::make_unique<Host::EditorWindow> (server->getName ());
		ASSERT_TRUE (window->open (view, "Zorvani"));
		ASSERT_TRUE (waitFor ([this] { return pixel (4, 4) == kBackground; })) << "the editor never drew";
	}

	void closeEditor ()
	{
		window.reset ();
		if (view)
			view->release ();
		view = nullptr;
	}

	bool waitFor (const std::function<bool ()>& condition)
	{
		return window->getRunLoop ().runUntil (condition, kWaitMs);
	}

	/** What the screen shows at (x, y) of the host window. */
	Rgb pixel (int x, int y)
	{
		XSync (probe, False);
		XImage* image = XGetImage (probe, window->getWindowId (), x, y, 1, 1, AllPlanes, ZPixmap);
		if (!image)
			return {-1, -1, -1};
		Rgb result = rgbOf (XGetPixel (image, 0, 0));
		XDestroyImage (image);
		return result;
	}

	/** Pixels of one colour in a rectangle of the host window. */
	int countPixels (int left, int top, int right, int bottom, const Rgb& color)
	{
		XSync (probe, False);
		XImage* image = XGetImage (probe, window->getWindowId (), left, top, static_cast<unsigned> (right - left),
		                           static_cast<unsigned> (bottom - top), AllPlanes, ZPixmap);
		if (!image)
			return -1;
		int count = 0;
		for (int y = 0; y < bottom - top; ++y)
			for (int x = 0; x < right - left; ++x)
				count += rgbOf (XGetPixel (image, x, y)) == color ? 1 : 0;
		XDestroyImage (image);
		return count;
	}

	void xdotool (const std::string& arguments)
	{
		ASSERT_EQ (std::system (("xdotool " + arguments).c_str ()), 0) << arguments;
	}

	std::string at (Point p) const
	{
		return "mousemove --window " + std::to_string (window->getWindowId ()) + " " + std::to_string (p.x) + " " +
		       std::to_string (p.y);
	}

	void click (Point p) { xdotool (at (p) + " click 1"); }
	/** Chip 1's volume dragged down in two moves and let go: one gesture of two edits. */
	void dragVolumeKnobTwoSteps ()
	{
		const std::string id = std::to_string (window->getWindowId ());
		xdotool (at (kVolumeKnob) + " mousedown 1 mousemove --window " + id + " 336 130 mousemove --window " + id +
		         " 336 150 mouseup 1");
	}

	/** Waits until count values of id were performed and every gesture on id has ended. */
	bool waitForEdits (ParamID id, size_t count)
	{
		return waitFor ([this, id, count] { return handler.hasFinishedEdits (id, count); });
	}

	void showGatesPage ()
	{
		click (kGatesTab);
		ASSERT_TRUE (waitFor ([this] { return window->lastResizeRequestIs (752, 633) && pixel (246, 16) == kAccent; }));
	}

	/** The window's child: the plug-in's own X11 window. */
	::Window pluginWindow ()
	{
		::Window root = 0, parent = 0, result = 0;
		::Window* children = nullptr;
		unsigned int count = 0;
		if (XQueryTree (probe, window->getWindowId (), &root, &parent, &children, &count) && count == 1)
			result = children[0];
		if (children)
			XFree (children);
		return result;
	}

	/** The controller's own state as a host saves it: version 1, zoom, page, little-endian. */
	IBStream* ownState (double zoom, int32 page)
	{
		ownStateStream = Steinberg::owned (new MemoryStream);
		IBStreamer streamer (ownStateStream, kLittleEndian);
		streamer.writeInt32 (1);
		streamer.writeDouble (zoom);
		streamer.writeInt32 (page);
		ownStateStream->seek (0, IBStream::kIBSeekSet, nullptr);
		return ownStateStream;
	}

	/** Keys go to the window with the keyboard focus, which a field takes when editing starts. */
	bool waitForKeyboardFocus ()
	{
		return waitFor ([this] {
			::Window focus = 0;
			int revert = 0;
			XGetInputFocus (probe, &focus, &revert);
			return focus != 0 && focus == pluginWindow ();
		});
	}

	std::unique_ptr<TestSupport::PrivateXServer> server;
	Display* probe = nullptr;
	std::filesystem::path userPresets;
	std::unique_ptr<Host::ProcessorSession> processor;
	std::unique_ptr<Host::ControllerSession> session;
	RecordingComponentHandler handler;
	IPlugView* view = nullptr;
	std::unique_ptr<Host::EditorWindow> window;
	IPtr<MemoryStream> ownStateStream;
};

//------------------------------------------------------------------------
// The window, the header, pages and zoom

TEST_F (EditorWindowTest, ScreenshotShowsTheHeaderAndTheSynthPage)
{
	openEditor ();
	const std::string path = ::testing::TempDir () + "zorvani_editor_window.png";
	ASSERT_TRUE (window->saveScreenshot (path));
	cairo_surface_t* shot = cairo_image_surface_create_from_png (path.c_str ());
	ASSERT_EQ (cairo_surface_status (shot), CAIRO_STATUS_SUCCESS);
	EXPECT_EQ (cairo_image_surface_get_width (shot), 752);
	EXPECT_EQ (cairo_image_surface_get_height (shot), 616);
	const unsigned char* data = cairo_image_surface_get_data (shot);
	const int stride = cairo_image_surface_get_stride (shot);
	auto shotPixel = [&] (int x, int y) {
		return rgbOf (*reinterpret_cast<const uint32_t*> (data + y * stride + 4 * x));
	};

	struct Probe
	{
		const char* what;
		Point where;
		Rgb color;
	} probes[] = {
	    {"frame background", {4, 4}, kBackground},
	    {"background between the tabs and the preset bar", {303, 23}, kBackground},
	    {"preset menu back", {330, 16}, kPanel},
	    {"selected synth tab face", {186, 16}, kAccent},
	    {"unselected gates tab face", {246, 16}, kPanel},
	    {"SEND ALL face", {576, 16}, kPanel},
	    {"zoom menu back", {680, 16}, kPanel},
	    {"chip 1 accent bar", {200, 59}, kChip1},
	    {"chip 2 accent bar", {560, 59}, {0, 255, 255}},
	    {"chip 1 panel", {200, 179}, kPanel},
	    {"voice 1A strip accent bar", {40, 354}, kChip1},
	};
	for (const Probe& probe : probes)
		EXPECT_EQ (shotPixel (probe.where.x, probe.where.y), probe.color) << probe.what;

	// ZORVANI in block letters: letter i fills cells of 2 x 2 pixels in an 18 x 22 box starting at
	// x 14 + 22 i, in cyan, magenta, yellow, white, cyan, magenta, yellow, with no blended
	// (antialiased) pixel, and a 2-pixel gap of background on either side.
	const Rgb letterColors[7] = {{0, 255, 255}, {255, 0, 255}, {255, 255, 0}, {255, 255, 255},
	                             {0, 255, 255}, {255, 0, 255}, {255, 255, 0}};
	for (int i = 0; i < 7; ++i)
	{
		const int origin = 12 + 22 * i;
		int lit = 0, stray = 0, gap = 0;
		for (int y = 12; y < 34; ++y)
		{
			for (int x = origin + 2; x < origin + 20; ++x)
			{
				Rgb c = shotPixel (x, y);
				lit += c == letterColors[i] ? 1 : 0;
				stray += c == letterColors[i] || c == kBackground ? 0 : 1;
			}
			for (int x : {origin, origin + 1, origin + 20, origin + 21})
				gap += shotPixel (x, y) == kBackground ? 0 : 1;
		}
		EXPECT_GE (lit, 25 * 4) << "letter " << i;
		EXPECT_EQ (lit % 4, 0) << "letter " << i << " is drawn in whole 2 x 2 cells";
		EXPECT_EQ (stray, 0) << "letter " << i;
		EXPECT_EQ (gap, 0) << "letter " << i;
	}
	cairo_surface_destroy (shot);
}

TEST_F (EditorWindowTest, TabsSwitchPagesAndTheReopenedEditorKeepsThePage)
{
	openEditor ();
	ASSERT_TRUE (window->lastResizeRequestIs (752, 616));

	showGatesPage ();
	EXPECT_EQ (window->getWindowSize ().getHeight (), 633);
	EXPECT_TRUE (waitFor ([this] { return pixel (186, 16) == kPanel; })) << "synth tab unselected";
	EXPECT_TRUE (waitFor ([this] { return pixel (40, 96) == kChip1; })) << "gate strip 1A accent bar";

	click (kSynthTab);
	EXPECT_TRUE (waitFor ([this] { return window->lastResizeRequestIs (752, 616) && pixel (186, 16) == kAccent; }));
	EXPECT_EQ (window->getWindowSize ().getHeight (), 616);
	EXPECT_TRUE (waitFor ([this] { return pixel (200, 59) == kChip1; })) << "chip 1 accent bar";

	// The controller remembers the page for the next editor, which asks for its height at once.
	showGatesPage ();
	closeEditor ();
	view = controller ()->createView (ViewType::kEditor);
	ASSERT_NE (view, nullptr);
	ViewRect initial {};
	ASSERT_EQ (view->getSize (&initial), kResultOk);
	EXPECT_EQ (initial.getWidth (), 752);
	EXPECT_EQ (initial.getHeight (), 633);
	// Tab clicks are no parameter edits.
	for (const auto& edit : handler.edits ())
		EXPECT_NE (edit.kind, Kind::kPerform) << "perform on " << edit.id;
}

TEST_F (EditorWindowTest, ZoomMenuTimesContentScaleSizesTheWindow)
{
	openEditor (2.0);
	ASSERT_TRUE (window->lastResizeRequestIs (1504, 1232));
	click ({2 * kGatesTab.x, 2 * kGatesTab.y});
	ASSERT_TRUE (waitFor ([this] { return window->lastResizeRequestIs (1504, 1266); }));

	// The pop-up list opens under the menu: its left border runs down x 676 (1352 pixels).
	click ({2 * kZoomMenu.x, 2 * kZoomMenu.y});
	ASSERT_TRUE (waitFor ([this] { return pixel (1352, 200) == kBorder; })) << "pop-up list not drawn";
	const std::string popupShot = ::testing::TempDir () + "zorvani_editor_zoom_popup.png";
	EXPECT_TRUE (window->saveScreenshot (popupShot));
	// Rows of 20 units from y 35: the fifth, 150 %, is centred at y 125 (250 pixels).
	click ({2 * kZoomMenu.x, 250});
	ASSERT_TRUE (waitFor ([this] { return window->lastResizeRequestIs (2256, 1899); }));
	EXPECT_EQ (window->getWindowSize ().getWidth (), 2256);
	EXPECT_EQ (window->getWindowSize ().getHeight (), 1899);
	EXPECT_TRUE (waitFor ([this] { return pixel (2250, 1820) == kBackground && pixel (3 * 186, 3 * 16) == kPanel; }))
	    << "the frame fills the zoomed window; the synth tab is unselected";
	EXPECT_TRUE (waitFor ([this] { return pixel (3 * 246, 3 * 16) == kAccent; })) << "gates tab selected, zoomed";

	// Zoom and page stay with the controller: a new editor without content scale asks for
	// 752 x 633 times 1.5.
	closeEditor ();
	openEditor ();
	EXPECT_TRUE (window->lastResizeRequestIs (1128, 949));
}

/** A new editor of the default state at content scale z, drawn off screen at the size a host shows. */
UI::OffscreenImage offscreenEditor (double z)
{
	auto controller = Steinberg::owned (new ZorvaniController);
	controller->initialize (nullptr);
	// Connected to a processor as in the host's window, so that it shows the cable pace too.
	auto processor = Steinberg::owned (new ZorvaniProcessor);
	controller->connect (processor);
	UI::OffscreenImage shown;
	{
		auto editor = Steinberg::owned (new ZorvaniEditor (controller));
		editor->setContentScaleFactor (static_cast<float> (z));
		if (editor->openOffscreen ())
		{
			ViewRect size {};
			editor->getSize (&size);
			const UI::OffscreenImage whole = UI::renderFrameToImage (*editor->getFrame ());
			shown.width = std::min (whole.width, static_cast<int> (size.getWidth ()));
			shown.height = std::min (whole.height, static_cast<int> (size.getHeight ()));
			for (int y = 0; y < shown.height; ++y)
			{
				auto row = whole.pixels.begin () + static_cast<std::ptrdiff_t> (y) * whole.width;
				shown.pixels.insert (shown.pixels.end (), row, row + shown.width);
			}
			editor->close ();
		}
	}
	controller->terminate ();
	return shown;
}

// After the first change of content scale, as a host makes it, the screen shows, pixel for pixel,
// the editor as drawn off screen at that scale: no part left from the old size, none missing.
TEST_F (EditorWindowTest, AFirstChangeOfContentScaleShowsTheEditorAsDrawnOffScreen)
{
	openEditor ();
	const UI::OffscreenImage expected = offscreenEditor (2.0);
	ASSERT_EQ (expected.width, 1504);
	ASSERT_EQ (expected.height, 1232);
	FUnknownPtr<IPlugViewContentScaleSupport> scaling (view);
	ASSERT_TRUE (scaling);
	scaling->setContentScaleFactor (2.f);
	ASSERT_TRUE (waitFor ([this] { return pixel (1500, 1228) == kBackground && pixel (4, 4) == kBackground; }));
	window->getRunLoop ().runFor (100); // anything else due is drawn too

	XSync (probe, False);
	XImage* image = XGetImage (probe, window->getWindowId (), 0, 0, 1504, 1232, AllPlanes, ZPixmap);
	ASSERT_NE (image, nullptr);
	int differing = 0, firstX = -1, firstY = -1;
	for (int y = 0; y < expected.height; ++y)
		for (int x = 0; x < expected.width; ++x)
		{
			const UI::CColor want = expected.getPixel (x, y);
			if (rgbOf (XGetPixel (image, x, y)) == Rgb {want.red, want.green, want.blue})
				continue;
			if (differing++ == 0)
				firstX = x, firstY = y;
		}
	XDestroyImage (image);
	EXPECT_EQ (differing, 0) << "first at " << firstX << ", " << firstY;
}

/** A host that sizes its window from getSize before it sets the content scale, sets the scale before
    it gives the view its frame, and skips a size request equal to what getSize reports (as the SDK's
    example host does): its window is an X11 window of its own, resized on each request it takes. */
class ScaleFirstHost : public Host::HostOwned<IPlugFrame>
{
public:
	explicit ScaleFirstHost (Display* display) : display (display) {}
	~ScaleFirstHost ()
	{
		if (window)
			XDestroyWindow (display, window);
	}

	tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
	{
		if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
			return runLoop.queryInterface (iid, obj);
		return HostOwned::queryInterface (iid, obj);
	}

	bool open (IPlugView& view, double scale)
	{
		ViewRect size {};
		view.getSize (&size);
		window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0,
		                              static_cast<unsigned> (size.getWidth ()),
		                              static_cast<unsigned> (size.getHeight ()), 0, 0, 0);
		XMapWindow (display, window);
		XSync (display, False);
		FUnknownPtr<IPlugViewContentScaleSupport> scaling (&view);
		if (!scaling)
			return false;
		scaling->setContentScaleFactor (static_cast<IPlugViewContentScaleSupport::ScaleFactor> (scale));
		view.setFrame (this);
		return view.attached (reinterpret_cast<void*> (window), kPlatformTypeX11EmbedWindowID) == kResultTrue;
	}

	tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
	{
		if (!view || !newSize)
			return kInvalidArgument;
		ViewRect current {};
		view->getSize (&current);
		if (current.getWidth () == newSize->getWidth () && current.getHeight () == newSize->getHeight ())
			return kResultTrue;
		XResizeWindow (display, window, static_cast<unsigned> (newSize->getWidth ()),
		               static_cast<unsigned> (newSize->getHeight ()));
		XSync (display, False);
		return view->onSize (newSize);
	}

	/** The window's size as the X server has it. */
	std::pair<unsigned, unsigned> windowSize () const
	{
		Window root = 0;
		int x = 0, y = 0;
		unsigned width = 0, height = 0, border = 0, depth = 0;
		XGetGeometry (display, window, &root, &x, &y, &width, &height, &border, &depth);
		return {width, height};
	}

	Host::RunLoop runLoop;

private:
	Display* display;
	Window window = 0;
};

TEST_F (EditorWindowTest, AHostThatScalesBeforeItGivesItsFrameGetsTheScaledSizeAtOnce)
{
	view = controller ()->createView (ViewType::kEditor);
	ASSERT_NE (view, nullptr);
	ScaleFirstHost host (probe);
	ASSERT_TRUE (host.open (*view, 1.5));
	EXPECT_EQ (host.windowSize (), std::make_pair (1128u, 924u)) << "the first size is cut off";
	ViewRect size {};
	view->getSize (&size);
	EXPECT_EQ (size.getWidth (), 1128);
	EXPECT_EQ (size.getHeight (), 924);
	view->removed ();
	view->setFrame (nullptr);
}

/** A host whose window is never narrower than 392 pixels (as Ardour's plug-in window): it gives
    the view that width whatever the view asked for. */
class MinimumWidthWindow : public Host::EditorWindow
{
public:
	using EditorWindow::EditorWindow;
	static constexpr int32 kMinimumWidth = 392;
	tresult PLUGIN_API resizeView (IPlugView* requester, ViewRect* newSize) override
	{
		if (!newSize)
			return kInvalidArgument;
		ViewRect given = *newSize;
		given.right = given.left + std::max (given.getWidth (), kMinimumWidth);
		return EditorWindow::resizeView (requester, &given);
	}
};

TEST_F (EditorWindowTest, PixelsBeyondTheEditorInALargerHostWindowShowTheBackground)
{
	// At 50 % the editor asks for 376 x 308; the host's window is 392 wide.
	enum class HostKind
	{
		kCallsOnSize,          // a minimum width of its own, told to the view
		kResizesThePlugWindow, // an embedder that sizes the plug-in's window to its socket
	};
	for (HostKind host : {HostKind::kCallsOnSize, HostKind::kResizesThePlugWindow})
	{
		SCOPED_TRACE (host == HostKind::kCallsOnSize ? "host calls onSize" : "host resizes the plug-in's window");
		closeEditor ();
		ASSERT_EQ (controller ()->setState (ownState (0.5, 0)), kResultOk);
		view = controller ()->createView (ViewType::kEditor);
		ASSERT_NE (view, nullptr);
		if (host == HostKind::kCallsOnSize)
			window = std::make_unique<MinimumWidthWindow> (server->getName ());
		else
			window = std::make_unique<Host::EditorWindow> (server->getName ());
		ASSERT_TRUE (window->open (view, "Zorvani"));
		ASSERT_TRUE (window->lastResizeRequestIs (host == HostKind::kCallsOnSize ? 392 : 376, 308));
		ASSERT_TRUE (waitFor ([this] { return pixel (4, 4) == kBackground; }));
		if (host == HostKind::kResizesThePlugWindow)
		{
			XResizeWindow (probe, static_cast<::Window> (window->getWindowId ()), 392, 308);
			XResizeWindow (probe, pluginWindow (), 392, 308);
			XSync (probe, False);
		}
		ASSERT_TRUE (waitFor ([this] { return window->getWindowSize ().getWidth () == 392; }));
		EXPECT_TRUE (waitFor ([this] { return countPixels (376, 0, 392, 308, kBackground) == 16 * 308; }))
		    << "only " << countPixels (376, 0, 392, 308, kBackground) << " of " << 16 * 308
		    << " pixels beyond the editor show its background";
	}
}

TEST_F (EditorWindowTest, HitTestReportsEveryHeaderControlClickable)
{
	::setenv ("ZORVANI_HIT_TEST", "1", 1);
	::testing::internal::CaptureStderr ();
	openEditor ();
	std::string report = ::testing::internal::GetCapturedStderr ();
	EXPECT_EQ (report, "hit-test SYNTH     at 211,23 -> itself (clickable)\n"
	                   "hit-test GATES     at 271,23 -> itself (clickable)\n"
	                   "hit-test SEND ALL  at 620,23 -> itself (clickable)\n"
	                   "hit-test zoom      at 708,23 -> itself (clickable)\n");
	closeEditor ();

	::setenv ("ZORVANI_HIT_TEST", "0", 1);
	::testing::internal::CaptureStderr ();
	openEditor ();
	EXPECT_EQ (::testing::internal::GetCapturedStderr (), "");
	::unsetenv ("ZORVANI_HIT_TEST");
}

TEST_F (EditorWindowTest, OpeningAndClosingAHundredTimesLeavesNothingBehind)
{
	Host::EditorWindow host (server->getName ());
	ASSERT_TRUE (host.hasDisplay ());
	int descriptors = -1; // counted after the first round, which may load fonts for good
	IPlugView* editor = nullptr;
	for (int round = 0; round < 100; ++round)
	{
		// Every editor is opened twice: a closed one builds everything anew when opened again.
		if (round % 2 == 0)
			editor = controller ()->createView (ViewType::kEditor);
		ASSERT_NE (editor, nullptr);
		ASSERT_TRUE (host.open (editor, "Zorvani")) << "round " << round;
		ASSERT_TRUE (host.getRunLoop ().runUntil (
		    [&] {
			    XSync (probe, False);
			    XImage* image = XGetImage (probe, host.getWindowId (), 4, 4, 1, 1, AllPlanes, ZPixmap);
			    bool drawn = image && rgbOf (XGetPixel (image, 0, 0)) == kBackground;
			    if (image)
				    XDestroyImage (image);
			    return drawn;
		    },
		    kWaitMs))
		    << "round " << round;
		host.close ();
		if (round % 2 == 1)
		{
			ASSERT_EQ (editor->release (), 0u) << "the host held the last reference";
		}
		// The editor's X connection, its event handler and its redraw timer are gone with it.
		ASSERT_EQ (host.getRunLoop ().eventHandlerCount (), 0u);
		ASSERT_EQ (host.getRunLoop ().timerCount (), 0u);
		if (round == 0)
			descriptors = openDescriptorCount ();
		ASSERT_EQ (openDescriptorCount (), descriptors) << "round " << round;
	}
}

TEST_F (EditorWindowTest, NotificationsAfterCloseReachNoEditor)
{
	openEditor ();
	// Removed but not yet released: the editor no longer listens.
	window.reset ();
	EXPECT_EQ (controller ()->setParamNormalized (chipParamId (0, kEnvToB), 1.0), kResultOk);
	EXPECT_EQ (session->setComponentState (processor->saveState ()), kResultOk);
	// Released: a controller that still called it would touch freed memory.
	ASSERT_EQ (view->release (), 0u);
	view = nullptr;
	EXPECT_EQ (session->setComponentState (processor->saveState ()), kResultOk);
	EXPECT_EQ (controller ()->setParamNormalized (chipParamId (0, kEnvToB), 1.0), kResultOk);
	// A new editor shows the values the controller holds now.
	openEditor ();
	EXPECT_TRUE (waitFor ([this] { return pixel (24, 139) == kControl; })) << "Hold enabled: envelope routed";
}

TEST_F (EditorWindowTest, SendAllTooltipAppearsOnceThePointerHasRestedASecond)
{
	openEditor ();
	static constexpr Rgb kTooltipBack {255, 255, 225};
	auto tooltipPixels = [this] { return countPixels (0, 34, 752, 100, kTooltipBack); };
	ASSERT_EQ (tooltipPixels (), 0);
	const auto start = std::chrono::steady_clock::now ();
	xdotool (at (kSendAll));
	ASSERT_TRUE (waitFor ([&] { return tooltipPixels () > 1000; })) << "no tooltip under SEND ALL";
	EXPECT_GE (std::chrono::steady_clock::now () - start, std::chrono::milliseconds (950));
	EXPECT_TRUE (window->saveScreenshot (::testing::TempDir () + "zorvani_editor_tooltip.png"));
	// It goes with the next movement.
	xdotool (at ({303, 23}));
	EXPECT_TRUE (waitFor ([&] { return tooltipPixels () == 0; }));
}

TEST_F (EditorWindowTest, IdleEditorKeepsNoTimerInTheHostsLoop)
{
	openEditor ();
	Host::RunLoop& loop = window->getRunLoop ();
	auto settles = [&] { return loop.runUntil ([&] { return loop.timerCount () == 0; }, kWaitMs); };
	ASSERT_TRUE (settles ()) << "a timer runs after the first paint";
	loop.runFor (300);
	EXPECT_EQ (loop.timerCount (), 0u) << "nothing changes, yet a timer wakes the host";

	// A change from the host (automation) is drawn once, and then the loop is quiet again.
	ASSERT_EQ (controller ()->setParamNormalized (chipParamId (0, kEnvToB), 1.0), kResultOk);
	EXPECT_EQ (loop.timerCount (), 1u) << "the redraw is due";
	EXPECT_TRUE (waitFor ([this] { return pixel (24, 139) == kControl; })) << "chip 1's Hold switch enabled";
	EXPECT_TRUE (settles ()) << "after a redraw";

	// Pointer motion arms the tooltip delay; once the tooltip shows, no timer is left.
	static constexpr Rgb kTooltipBack {255, 255, 225};
	xdotool (at (kSendAll));
	ASSERT_TRUE (waitFor ([&] { return countPixels (0, 34, 752, 100, kTooltipBack) > 1000; }));
	EXPECT_TRUE (settles ()) << "after the tooltip";
	loop.runFor (300);
	EXPECT_EQ (loop.timerCount (), 0u);
}

//------------------------------------------------------------------------
// Pages: switches, gate modes, slots, value fields, knobs

// Chip 1's Hold switch (frame 20..73 x 135..152) and Env Per knob (frame 203..245 x 89..131).
constexpr Point kHoldFace {24, 139};
constexpr Point kHold {46, 143};
constexpr Point kEnvToBSwitch {102, 97};

TEST_F (EditorWindowTest, EnvelopeRoutingSwitchEnablesTheEnvelopeControls)
{
	openEditor ();
	// Dimmed: the control face at alpha 0.4 over the panel, the knob's track likewise.
	const Rgb dimmed = pixel (kHoldFace.x, kHoldFace.y);
	EXPECT_NEAR (dimmed.red, 42 + 0.4 * (58 - 42), 1.5);
	EXPECT_NEAR (dimmed.green, 45 + 0.4 * (62 - 45), 1.5);
	EXPECT_NEAR (dimmed.blue, 51 + 0.4 * (70 - 51), 1.5);
	EXPECT_EQ (countPixels (203, 89, 245, 131, kControl), 0) << "Env Per knob dimmed";

	// A dimmed switch ignores the click.
	click (kHold);
	click (kEnvToBSwitch);
	ASSERT_TRUE (waitForEdits (chipParamId (0, kEnvToB), 1));
	EXPECT_EQ (handler.performedValues (chipParamId (0, kEnvToB)), (std::vector<ParamValue> {1.0}));
	EXPECT_TRUE (handler.performedValues (chipParamId (0, kEnvHold)).empty ());

	EXPECT_TRUE (waitFor ([this] { return pixel (kHoldFace.x, kHoldFace.y) == kControl; })) << "Hold enabled";
	EXPECT_GT (countPixels (203, 89, 245, 131, kControl), 50) << "Env Per knob enabled";
	EXPECT_EQ (countPixels (259, 89, 301, 131, kControl), 0) << "Nse Per knob stays dimmed";
	click (kHold);
	ASSERT_TRUE (waitForEdits (chipParamId (0, kEnvHold), 1));
	EXPECT_EQ (handler.performedValues (chipParamId (0, kEnvHold)), (std::vector<ParamValue> {1.0}));
}

TEST_F (EditorWindowTest, GateModeButtonStepsOnceForEachClick)
{
	openEditor ();
	showGatesPage ();
	const ParamID mode = gateParamId (0, kGateMode);
	static constexpr Point kModeButton {46, 120};
	static constexpr Point kModeFace {24, 117};
	const Rgb faces[3] = {kControl, kChip1, kControl}; // the on face while the mode is Note (1.0)
	const ParamValue expected[3] = {0.5, 1.0, 0.0};    // Clock, Note, Voice
	for (size_t i = 0; i < 3; ++i)
	{
		click (kModeButton);
		ASSERT_TRUE (waitForEdits (mode, i + 1)) << "click " << i + 1;
		EXPECT_EQ (handler.performedValues (mode).size (), i + 1) << "click " << i + 1;
		EXPECT_EQ (handler.performedValues (mode).back (), expected[i]);
		EXPECT_EQ (controller ()->getParamNormalized (mode), expected[i]);
		EXPECT_TRUE (waitFor ([&] { return pixel (kModeFace.x, kModeFace.y) == faces[i]; })) << "click " << i + 1;
	}
}

TEST_F (EditorWindowTest, SendAllClickSendsExactlyOneTriggerPulse)
{
	openEditor ();
	click (kSendAll);
	ASSERT_TRUE (waitForEdits (kSendConfigId, 1));
	// The button's own gesture around one pulse: 1.0 then 0.0, each a complete edit.
	EXPECT_EQ (handler.describedEdits (kSendConfigId),
	           (std::vector<std::string> {"begin", "begin", "perform 1.000000", "end", "begin", "perform 0.000000",
	                                      "end", "end"}));
	EXPECT_EQ (controller ()->getParamNormalized (kSendConfigId), 0.0);
}

TEST_F (EditorWindowTest, SlotEightThenLoadSendsTheSlotAndOnePulse)
{
	openEditor ();
	showGatesPage ();
	static constexpr Point kSlot8 {317, 609};
	static constexpr Point kSlot8Face {308, 603};
	static constexpr Point kSlot1Face {112, 603};
	static constexpr Point kLoad {371, 609};
	EXPECT_EQ (pixel (kSlot1Face.x, kSlot1Face.y), kAccent) << "slot 1 selected at first";

	click (kSlot8);
	ASSERT_TRUE (waitForEdits (kSlotId, 1));
	EXPECT_EQ (handler.performedValues (kSlotId), (std::vector<ParamValue> {1.0}));
	EXPECT_TRUE (waitFor ([this] { return pixel (kSlot8Face.x, kSlot8Face.y) == kAccent; }));
	EXPECT_EQ (pixel (kSlot1Face.x, kSlot1Face.y), kControl);

	click (kLoad);
	ASSERT_TRUE (waitForEdits (kLoadSlotId, 1));
	EXPECT_EQ (handler.performedValues (kLoadSlotId), (std::vector<ParamValue> {1.0, 0.0}));
	EXPECT_EQ (handler.performedValues (kSlotId).size (), 1u) << "LOAD does not touch the slot";
	EXPECT_EQ (controller ()->getParamNormalized (kSlotId), 1.0);
	EXPECT_EQ (pixel (kSlot8Face.x, kSlot8Face.y), kAccent);
}

TEST_F (EditorWindowTest, SaveAsksBeforeItOverwritesTheDevicesSlot)
{
	openEditor ();
	showGatesPage ();
	static constexpr Point kSlot4 {205, 609};
	static constexpr Point kSave {429, 609};
	static constexpr Point kYes {666, 609};
	static constexpr Point kYesFace {648, 603};
	static constexpr Point kNo {714, 609};
	click (kSlot4);
	ASSERT_TRUE (waitForEdits (kSlotId, 1));

	// SAVE asks first: the answers appear where the hint was, and nothing reaches the device.
	click (kSave);
	ASSERT_TRUE (waitFor ([this] { return pixel (kYesFace.x, kYesFace.y) == kControl; })) << "no question";
	EXPECT_TRUE (handler.performedValues (kSaveSlotId).empty ());
	click (kYes);
	ASSERT_TRUE (waitForEdits (kSaveSlotId, 2));
	EXPECT_EQ (handler.performedValues (kSaveSlotId), (std::vector<ParamValue> {1.0, 0.0}));
	EXPECT_TRUE (waitFor ([this] { return pixel (kYesFace.x, kYesFace.y) == kBackground; })) << "question stays";

	// NO, or any other control, leaves the slot alone.
	click (kSave);
	ASSERT_TRUE (waitFor ([this] { return pixel (kYesFace.x, kYesFace.y) == kControl; }));
	click (kNo);
	ASSERT_TRUE (waitFor ([this] { return pixel (kYesFace.x, kYesFace.y) == kBackground; }));
	click (kSave);
	ASSERT_TRUE (waitFor ([this] { return pixel (kYesFace.x, kYesFace.y) == kControl; }));
	click (kSlot4);
	ASSERT_TRUE (waitForEdits (kSlotId, 2));
	EXPECT_TRUE (waitFor ([this] { return pixel (kYesFace.x, kYesFace.y) == kBackground; }));
	EXPECT_EQ (handler.performedValues (kSaveSlotId).size (), 2u) << "one save, the one answered YES";
}

TEST_F (EditorWindowTest, TypedValueSetsTheParameterAndTheKnobFollows)
{
	openEditor ();
	const ParamID volume = chipParamId (0, kVolume);
	const int greenAtFull = countPixels (315, 89, 357, 131, kChip1);
	ASSERT_GT (greenAtFull, 0);

	click (kVolumeField);
	ASSERT_TRUE (waitForKeyboardFocus ());
	xdotool ("key BackSpace BackSpace BackSpace");
	xdotool ("type 50");
	xdotool ("key Return");
	ASSERT_TRUE (waitForEdits (volume, 1));
	EXPECT_EQ (handler.performedValues (volume).back (), 0.5);
	EXPECT_EQ (controller ()->getParamNormalized (volume), 0.5);
	EXPECT_EQ (Host::valueText (controller (), volume, controller ()->getParamNormalized (volume)), "50");
	// The corona now ends half way: about half the green of a full one.
	EXPECT_TRUE (waitFor ([&] {
		int green = countPixels (315, 89, 357, 131, kChip1);
		return green < greenAtFull * 3 / 4 && green > greenAtFull / 4;
	})) << "the knob did not follow";

	// A text the parameter refuses changes neither the value nor the knob.
	const int greenAtHalf = countPixels (315, 89, 357, 131, kChip1);
	click (kVolumeField);
	ASSERT_TRUE (waitFor ([this] { return !handler.editsAreBracketed (chipParamId (0, kVolume)); }));
	xdotool ("key BackSpace BackSpace");
	xdotool ("type loud");
	xdotool ("key Return");
	ASSERT_TRUE (waitFor ([this] { return handler.editsAreBracketed (chipParamId (0, kVolume)); }));
	EXPECT_EQ (controller ()->getParamNormalized (volume), 0.5);
	for (ParamValue value : handler.performedValues (volume))
		EXPECT_EQ (value, 0.5);
	EXPECT_EQ (countPixels (315, 89, 357, 131, kChip1), greenAtHalf);
}

TEST_F (EditorWindowTest, ClosingTheWindowWhileTypingEndsTheEditGesture)
{
	openEditor ();
	const ParamID volume = chipParamId (0, kVolume);
	click (kVolumeField);
	ASSERT_TRUE (waitForKeyboardFocus ());
	// The field's ink (pixels that are not the panel) shrinks once erased and grows once typed into.
	auto ink = [this] { return 13 * 56 - countPixels (308, 144, 364, 157, kPanel); };
	const int full = ink ();
	xdotool ("key BackSpace BackSpace BackSpace");
	ASSERT_TRUE (waitFor ([&] { return ink () < full - 20; }));
	const int erased = ink ();
	xdotool ("type 42");
	ASSERT_TRUE (waitFor ([&] { return ink () > erased + 20; }));

	// The host closes the editor before Return: what was typed counts, as on a click elsewhere,
	// and the field's gesture ends.
	ASSERT_FALSE (handler.editsAreBracketed (volume)) << "the field is editing";
	closeEditor ();
	EXPECT_TRUE (handler.editsAreBracketed (volume)) << "the host was left inside a gesture";
	ASSERT_EQ (handler.performedValues (volume).size (), 1u);
	EXPECT_EQ (Host::valueText (controller (), volume, handler.performedValues (volume).back ()), "42");
}

TEST_F (EditorWindowTest, ClosingTheWindowDuringAKnobDragEndsTheEditGesture)
{
	openEditor ();
	const ParamID volume = chipParamId (0, kVolume);
	const std::string id = std::to_string (window->getWindowId ());
	xdotool (at (kVolumeKnob) + " mousedown 1 mousemove --window " + id + " 336 130");
	ASSERT_TRUE (waitFor ([&] { return !handler.performedValues (volume).empty (); }));
	ASSERT_FALSE (handler.editsAreBracketed (volume)) << "the drag goes on";
	closeEditor ();
	xdotool ("mouseup 1");
	EXPECT_TRUE (handler.editsAreBracketed (volume)) << "the host was left inside a gesture";
}

TEST_F (EditorWindowTest, DraggingAKnobSendsAnEditForEachPosition)
{
	openEditor ();
	const ParamID volume = chipParamId (0, kVolume);
	const std::string id = std::to_string (window->getWindowId ());
	xdotool (at (kVolumeKnob) + " mousedown 1 mousemove --window " + id + " 336 130 mousemove --window " + id +
	         " 336 150 mousemove --window " + id + " 336 170 mouseup 1");
	ASSERT_TRUE (waitForEdits (volume, 3));
	std::vector<ParamValue> values = handler.performedValues (volume);
	ASSERT_EQ (values.size (), 3u);
	// 200 pixels of drag span the whole range: 20 pixels down are 0.1 each.
	EXPECT_NEAR (values[0], 0.9, 1e-6);
	EXPECT_NEAR (values[1], 0.8, 1e-6);
	EXPECT_NEAR (values[2], 0.7, 1e-6);
	EXPECT_EQ (controller ()->getParamNormalized (volume), values.back ());
	// One outer gesture from the knob around a complete edit per position.
	std::vector<std::string> edits = handler.describedEdits (volume);
	ASSERT_EQ (edits.size (), 2u + 3u * 3u);
	EXPECT_EQ (edits.front (), "begin");
	EXPECT_EQ (edits.back (), "end");
}

TEST_F (EditorWindowTest, DraggingOrWheelingAConfigurationKnobSendsItOncePerGesture)
{
	openEditor ();
	showGatesPage ();
	const ParamID clockDiv = gateParamId (0, kGateClockDiv);
	// Gate 1A in Clock mode, so that its Clk Div knob (centre 46, 238) takes the mouse.
	ASSERT_EQ (controller ()->setParamNormalized (gateParamId (0, kGateMode), 0.5), kResultOk);
	const std::string id = std::to_string (window->getWindowId ());
	std::string drag = at ({46, 238}) + " mousedown 1";
	for (int y = 228; y >= 178; y -= 10)
		drag += " mousemove --window " + id + " 46 " + std::to_string (y);
	xdotool (drag);
	window->getRunLoop ().runFor (300);
	EXPECT_TRUE (handler.describedEdits (clockDiv).empty ()) << "sent while the knob is still held";

	xdotool ("mouseup 1");
	ASSERT_TRUE (waitForEdits (clockDiv, 1));
	window->getRunLoop ().runFor (300);
	// 60 pixels up of 200 for the whole range: one configuration, the one the knob was left at.
	EXPECT_EQ (handler.describedEdits (clockDiv), (std::vector<std::string> {"begin", "perform 0.300000", "end"}));
	EXPECT_NEAR (controller ()->getParamNormalized (clockDiv), 0.3, 1e-6);

	// Three steps of the wheel, a tenth each: sent once the wheel rests.
	xdotool (at ({46, 238}) + " click --repeat 3 --delay 40 4");
	ASSERT_TRUE (waitForEdits (clockDiv, 2));
	window->getRunLoop ().runFor (600);
	ASSERT_EQ (handler.performedValues (clockDiv).size (), 2u);
	EXPECT_NEAR (handler.performedValues (clockDiv).back (), 0.6, 1e-6);
	EXPECT_TRUE (handler.editsAreBracketed (clockDiv));

	// A value typed into its field goes out at once, on Return.
	static constexpr Point kClockDivField {46, 278};
	click (kClockDivField);
	ASSERT_TRUE (waitForKeyboardFocus ());
	xdotool ("key BackSpace BackSpace BackSpace");
	xdotool ("type 4");
	xdotool ("key Return");
	ASSERT_TRUE (waitForEdits (clockDiv, 3));
	EXPECT_EQ (Host::valueText (controller (), clockDiv, handler.performedValues (clockDiv).back ()), "4");
	EXPECT_EQ (handler.performedValues (clockDiv).size (), 3u);

	// The host closes the editor during a drag: what the knob shows is sent, as one whole edit.
	click ({500, 604}); // away from the field, which keeps no focus
	xdotool (at ({46, 238}) + " mousedown 1 mousemove --window " + id + " 46 208");
	window->getRunLoop ().runFor (300);
	ASSERT_EQ (handler.performedValues (clockDiv).size (), 3u) << "sent while the knob is still held";
	closeEditor ();
	xdotool ("mouseup 1");
	ASSERT_EQ (handler.performedValues (clockDiv).size (), 4u);
	EXPECT_TRUE (handler.editsAreBracketed (clockDiv)) << "the host was left inside a gesture";
	EXPECT_EQ (controller ()->getParamNormalized (clockDiv), handler.performedValues (clockDiv).back ());
	EXPECT_NE (handler.performedValues (clockDiv).back (), handler.performedValues (clockDiv)[2]);
}

TEST_F (EditorWindowTest, ResetGestureRestoresEachGatesOwnAyVoice)
{
	openEditor ();
	showGatesPage ();
	struct Case
	{
		int gate;
		int knobCentreX;
		int dragTo; // the knob is first moved away from its default
		ParamValue defaultValue;
		const char* shown;
	} cases[] = {{0, 46, 126, 0.0, "1"}, {11, 706, 206, 1.0, "12"}};
	const std::string id = std::to_string (window->getWindowId ());
	for (const Case& c : cases)
	{
		const ParamID ayVoice = gateParamId (c.gate, kGateAyVoice);
		const Point knob {c.knobCentreX, 166};
		xdotool (at (knob) + " mousedown 1 mousemove --window " + id + " " + std::to_string (knob.x) + " " +
		         std::to_string (c.dragTo) + " mouseup 1");
		ASSERT_TRUE (waitForEdits (ayVoice, 1)) << "gate " << c.gate;
		ASSERT_NE (controller ()->getParamNormalized (ayVoice), c.defaultValue) << "gate " << c.gate;

		const size_t before = handler.performedValues (ayVoice).size ();
		// The toolkit's reset gesture: a click with Control held.
		xdotool (at (knob) + " keydown ctrl click 1 keyup ctrl");
		ASSERT_TRUE (waitForEdits (ayVoice, before + 1)) << "gate " << c.gate;
		EXPECT_EQ (handler.performedValues (ayVoice).back (), c.defaultValue) << "gate " << c.gate;
		EXPECT_EQ (Host::valueText (controller (), ayVoice, controller ()->getParamNormalized (ayVoice)), c.shown);
	}
}

//------------------------------------------------------------------------
// The preset bar

TEST_F (EditorWindowTest, PresetMenuNextPreviousAndSaveWithRealClicks)
{
	openEditor ();
	const ParamID gateMode = gateParamId (0, kGateMode);
	const ParamID envContinue = chipParamId (0, kEnvContinue);

	// The pop-up list opens under the menu, the factory library by name; rows of 20 units from
	// y 35: the third, "Drum Gates", is centred at y 85. Its gates follow notes.
	click (kPresetMenu);
	ASSERT_TRUE (waitFor ([this] { return pixel (326, 200) == kBorder; })) << "pop-up list not drawn";
	click ({kPresetMenu.x, 85});
	ASSERT_TRUE (waitForEdits (gateMode, 1));
	EXPECT_EQ (handler.performedValues (gateMode).back (), 1.0);
	EXPECT_EQ (handler.edits ().front ().kind, Kind::kStartGroup);
	EXPECT_TRUE (waitFor ([this] { return handler.edits ().back ().kind == Kind::kFinishGroup; }));

	// Next is "Envelope Buzz": envelopes on, the gates back on their voices.
	click (kNextPreset);
	ASSERT_TRUE (waitForEdits (envContinue, 1));
	ASSERT_TRUE (waitForEdits (gateMode, 2));
	EXPECT_EQ (handler.performedValues (envContinue).back (), 1.0);
	EXPECT_EQ (handler.performedValues (gateMode).back (), 0.0);

	// Previous twice: "Drum Gates" again, then "Clock Dividers".
	click (kPreviousPreset);
	ASSERT_TRUE (waitForEdits (gateMode, 3));
	EXPECT_EQ (handler.performedValues (gateMode).back (), 1.0);
	click (kPreviousPreset);
	ASSERT_TRUE (waitForEdits (gateMode, 4));
	EXPECT_EQ (handler.performedValues (gateMode).back (), 0.5);

	// Save under a typed name: the file lands in the user's folder with the parameters.
	click (kPresetName);
	ASSERT_TRUE (waitForKeyboardFocus ());
	for (int i = 0; i < 20; ++i)
		xdotool ("key BackSpace");
	xdotool ("type Mine");
	xdotool ("key Return");
	click (kSavePreset);
	const std::filesystem::path saved = userPresets / "Mine.vstpreset";
	ASSERT_TRUE (waitFor ([&] { return std::filesystem::exists (saved); })) << "nothing saved";
	PresetContents contents;
	std::string why;
	ASSERT_TRUE (readPresetFile (saved.string (), contents, why)) << why;
	EXPECT_EQ (metaInfoValue (contents.metaInfo, "Name"), "Mine");
	DeviceState state;
	Steinberg::MemoryStream stream (contents.componentState.data (),
	                                static_cast<Steinberg::TSize> (contents.componentState.size ()));
	ASSERT_TRUE (state.readFrom (&stream));
	EXPECT_EQ (state.gates[0].mode, 1) << "the clock mode of the preset applied last";

	// The bar's own controls are no parameters: the host hears of no gesture on them.
	for (int32 tag = kPresetMenuTag; tag <= kSavePresetTag; ++tag)
		EXPECT_TRUE (handler.describedEdits (static_cast<ParamID> (tag)).empty ()) << "tag " << tag;
}

//------------------------------------------------------------------------
// Undo, compare and randomize

TEST_F (EditorWindowTest, UndoAndRedoButtonsTakeBackAKnobDragAsOneStepAcrossAReopenedEditor)
{
	openEditor ();
	const ParamID volume = chipParamId (0, kVolume);
	const ParamValue before = controller ()->getParamNormalized (volume);
	dragVolumeKnobTwoSteps ();
	ASSERT_TRUE (waitForEdits (volume, 2));
	const ParamValue dragged = controller ()->getParamNormalized (volume);
	ASSERT_NE (dragged, before);

	handler.clear ();
	click (kUndo);
	ASSERT_TRUE (waitForEdits (volume, 1)) << "the whole drag goes back at once";
	EXPECT_EQ (controller ()->getParamNormalized (volume), before);
	EXPECT_EQ (handler.edits ().front ().kind, Kind::kStartGroup);
	EXPECT_EQ (handler.edits ().back ().kind, Kind::kFinishGroup);
	click (kRedo);
	ASSERT_TRUE (waitForEdits (volume, 2));
	EXPECT_EQ (controller ()->getParamNormalized (volume), dragged);

	// The history stays with the controller while the editor is closed.
	closeEditor ();
	openEditor ();
	click (kUndo);
	ASSERT_TRUE (waitForEdits (volume, 3));
	EXPECT_EQ (controller ()->getParamNormalized (volume), before);
	// Undo and redo are no parameters: the host hears of no gesture on them.
	for (int32 tag = kUndoTag; tag <= kWiringLockTag; ++tag)
		EXPECT_TRUE (handler.describedEdits (static_cast<ParamID> (tag)).empty ()) << "tag " << tag;
}

TEST_F (EditorWindowTest, CtrlZAndCtrlShiftZFromTheKeyboardTakeBackAndRedoAKnobDrag)
{
	openEditor ();
	const ParamID volume = chipParamId (0, kVolume);
	const ParamValue before = controller ()->getParamNormalized (volume);
	dragVolumeKnobTwoSteps ();
	ASSERT_TRUE (waitForEdits (volume, 2));
	const ParamValue dragged = controller ()->getParamNormalized (volume);
	ASSERT_NE (dragged, before);
	ASSERT_TRUE (waitForKeyboardFocus ()) << "the drag's click did not take the keyboard";

	handler.clear ();
	xdotool ("key ctrl+z");
	ASSERT_TRUE (waitForEdits (volume, 1)) << "Ctrl+Z took nothing back";
	EXPECT_EQ (controller ()->getParamNormalized (volume), before);
	xdotool ("key ctrl+shift+z");
	ASSERT_TRUE (waitForEdits (volume, 2)) << "Ctrl+Shift+Z did nothing again";
	EXPECT_EQ (controller ()->getParamNormalized (volume), dragged);
}

TEST_F (EditorWindowTest, CompareToggleAndRandomizeWithALockedChipByRealClicks)
{
	openEditor ();
	const ParamID volume = chipParamId (0, kVolume);
	// B starts as A: showing it sends nothing.
	click (kCompare);
	window->getRunLoop ().runFor (300);
	for (const auto& edit : handler.edits ())
		EXPECT_NE (edit.kind, Kind::kPerform) << "perform on " << edit.id;

	// B gets another chip 1 volume by a typed value; back on A it returns.
	click (kVolumeField);
	ASSERT_TRUE (waitForKeyboardFocus ());
	xdotool ("key BackSpace BackSpace BackSpace");
	xdotool ("type 50");
	xdotool ("key Return");
	ASSERT_TRUE (waitForEdits (volume, 1));
	EXPECT_EQ (Host::valueText (controller (), volume, controller ()->getParamNormalized (volume)), "50");
	click (kCompare);
	ASSERT_TRUE (waitForEdits (volume, 2));
	EXPECT_EQ (Host::valueText (controller (), volume, controller ()->getParamNormalized (volume)), "100");
	click (kCompare);
	ASSERT_TRUE (waitForEdits (volume, 3));
	EXPECT_EQ (Host::valueText (controller (), volume, controller ()->getParamNormalized (volume)), "50");

	// Chip 1 locked, randomize: the other chips change, chip 1 and the wiring do not.
	click (kChip1Lock);
	handler.clear ();
	std::map<ParamID, ParamValue> was;
	for (int32 index = 0; index < controller ()->getParameterCount (); ++index)
	{
		ParameterInfo info {};
		controller ()->getParameterInfo (index, info);
		was[info.id] = controller ()->getParamNormalized (info.id);
	}
	click (kRandomize);
	ASSERT_TRUE (
	    waitFor ([this] { return !handler.edits ().empty () && handler.edits ().back ().kind == Kind::kFinishGroup; }));
	for (const auto& edit : handler.edits ())
	{
		int32 chip, field;
		if (edit.kind == Kind::kPerform)
		{
			EXPECT_TRUE (decodeChipParamId (edit.id, chip, field) && chip != 0) << "parameter " << edit.id << " drawn";
		}
	}
	// The draw is the clock's: any one value may come out as it was (a volume of 100), but not all.
	auto allAsTheyWere = [&] {
		for (const auto& [paramId, value] : was)
			if (controller ()->getParamNormalized (paramId) != value)
				return false;
		return true;
	};
	EXPECT_FALSE (allAsTheyWere ()) << "randomize changed nothing";
	// One click of undo brings every value back, as one group.
	handler.clear ();
	click (kUndo);
	ASSERT_TRUE (
	    waitFor ([this] { return !handler.edits ().empty () && handler.edits ().back ().kind == Kind::kFinishGroup; }));
	for (const auto& [paramId, value] : was)
		EXPECT_EQ (controller ()->getParamNormalized (paramId), value) << "parameter " << paramId;
}

// The keyboard and the tooltips

TEST_F (EditorWindowTest, AClickGivesTheKeysToTheEditorWhereTabShowsTheFocusAndSpacePresses)
{
	openEditor ();
	static constexpr Point kHeaderBackground {303, 23};
	// The focus ring fills the two pixels around a control: above the tabs, rows 10 and 11.
	static constexpr Point kAboveSynthTab {211, 11};
	static constexpr Point kAboveGatesTab {271, 11};
	click (kHeaderBackground);
	ASSERT_TRUE (waitForKeyboardFocus ()) << "the click did not take the keyboard";
	EXPECT_EQ (pixel (kAboveSynthTab.x, kAboveSynthTab.y), kBackground) << "no ring before Tab";

	xdotool ("key Tab");
	ASSERT_TRUE (waitFor ([this] { return pixel (kAboveSynthTab.x, kAboveSynthTab.y) == kAccent; }))
	    << "no ring around SYNTH";
	xdotool ("key Tab");
	ASSERT_TRUE (waitFor ([this] {
		return pixel (kAboveGatesTab.x, kAboveGatesTab.y) == kAccent &&
		       pixel (kAboveSynthTab.x, kAboveSynthTab.y) == kBackground;
	})) << "the ring did not move on to GATES";
	xdotool ("key space");
	ASSERT_TRUE (waitFor ([this] { return window->lastResizeRequestIs (752, 633) && pixel (246, 16) == kAccent; }))
	    << "Space did not press GATES";

	xdotool ("key shift+Tab");
	ASSERT_TRUE (waitFor ([this] { return pixel (kAboveSynthTab.x, kAboveSynthTab.y) == kAccent; }))
	    << "Shift+Tab did not go back to SYNTH";
	xdotool ("key Escape");
	EXPECT_TRUE (waitFor ([this] { return pixel (kAboveSynthTab.x, kAboveSynthTab.y) == kBackground; }))
	    << "Escape left the ring";
}

TEST_F (EditorWindowTest, KeysChangeTheFocusedKnobThroughTheHostsEditPath)
{
	openEditor ();
	const ParamID detune = voiceParamId (kNumVoices - 1, kDetune);
	const ParamID channel = voiceParamId (kNumVoices - 1, kVoiceNoteChannel);
	ASSERT_EQ (controller ()->setParamNormalized (channel, 0.5), kResultOk);
	auto textOf = [this] (ParamID id) {
		return Host::valueText (controller (), id, controller ()->getParamNormalized (id));
	};
	const std::string detuneBefore = textOf (detune);
	const std::string channelBefore = textOf (channel);
	click ({303, 23});
	ASSERT_TRUE (waitForKeyboardFocus ());

	// Shift+Tab from nowhere: the last control of the page, voice 4C's Detune knob, whose ring
	// runs left of it at x 683..684.
	xdotool ("key shift+Tab");
	ASSERT_TRUE (waitFor ([this] { return pixel (684, 544) == kAccent; })) << "no ring around voice 4C's Detune";
	xdotool ("key Up");
	ASSERT_TRUE (waitForEdits (detune, 1));
	EXPECT_EQ (handler.performedValues (detune).size (), 1u) << "one step, one edit";
	EXPECT_TRUE (handler.editsAreBracketed (detune));
	EXPECT_EQ (std::stoi (textOf (detune)), std::stoi (detuneBefore) + 1);
	xdotool ("key Page_Down");
	ASSERT_TRUE (waitForEdits (detune, 2));
	EXPECT_LT (std::stoi (textOf (detune)), std::stoi (detuneBefore) - 1) << "a page is more than a step";

	// Its channel, two controls back, is a configuration value: a burst of keys is sent once,
	// when the keys have rested.
	xdotool ("key shift+Tab shift+Tab");
	xdotool ("key --delay 60 Down Down Down");
	ASSERT_TRUE (waitForEdits (channel, 1));
	window->getRunLoop ().runFor (600);
	EXPECT_EQ (handler.performedValues (channel).size (), 1u);
	EXPECT_TRUE (handler.editsAreBracketed (channel));
	EXPECT_EQ (std::stoi (textOf (channel)), std::stoi (channelBefore) - 3);

	// A digit opens the knob's field with the digit typed; Return sends it.
	xdotool ("type 5");
	xdotool ("key Return");
	ASSERT_TRUE (waitForEdits (channel, 2));
	EXPECT_EQ (textOf (channel), "5");
	// Enter opens the field; Escape leaves it as it was.
	xdotool ("key Return");
	xdotool ("type 9");
	xdotool ("key Escape");
	window->getRunLoop ().runFor (400);
	EXPECT_EQ (handler.performedValues (channel).size (), 2u);
	EXPECT_EQ (textOf (channel), "5");
	// The focus is back on the knob: a further key steps it.
	xdotool ("key Up");
	ASSERT_TRUE (waitForEdits (channel, 3));
	EXPECT_EQ (textOf (channel), "6");
}

TEST_F (EditorWindowTest, CtrlPlusAndCtrlMinusAskTheHostForTheNextZoom)
{
	openEditor ();
	click ({303, 23});
	ASSERT_TRUE (waitForKeyboardFocus ());
	xdotool ("key ctrl+plus");
	ASSERT_TRUE (waitFor ([this] { return window->lastResizeRequestIs (940, 770); })) << "125 %";
	EXPECT_TRUE (waitFor ([this] { return window->getWindowSize ().getWidth () == 940; }));
	xdotool ("key ctrl+minus ctrl+minus");
	ASSERT_TRUE (waitFor ([this] { return window->lastResizeRequestIs (564, 462); })) << "75 %";
	xdotool ("key ctrl+0");
	ASSERT_TRUE (waitFor ([this] { return window->lastResizeRequestIs (752, 616); })) << "100 %";
	// The zoom stays with the controller, as one chosen from the menu.
	xdotool ("key ctrl+minus");
	ASSERT_TRUE (waitFor ([this] { return window->lastResizeRequestIs (564, 462); }));
	closeEditor ();
	openEditor ();
	EXPECT_TRUE (window->lastResizeRequestIs (564, 462));
}

TEST_F (EditorWindowTest, KeysTheHostPassesThroughOnKeyDownReachTheEditor)
{
	openEditor ();
	constexpr int16 kCommandModifier = 1 << 2; // KeyModifier::kCommandKey, Ctrl on Linux
	constexpr int16 kTabKey = 2;               // VirtualKeyCodes::KEY_TAB
	constexpr int16 kF1Key = 40;
	EXPECT_EQ (view->onKeyDown (u'+', 0, kCommandModifier), kResultTrue);
	EXPECT_TRUE (waitFor ([this] { return window->lastResizeRequestIs (940, 770); })) << "Ctrl+plus zooms to 125 %";
	EXPECT_EQ (view->onKeyDown (0, kTabKey, 0), kResultTrue);
	EXPECT_TRUE (waitFor ([this] { return pixel (264, 14) == kAccent; })) << "Tab rings SYNTH, zoomed";
	EXPECT_EQ (view->onKeyDown (0, kF1Key, 0), kResultFalse) << "a key the editor has no use for";
	// Ctrl+Z with nothing to take back: the host keeps it.
	EXPECT_EQ (view->onKeyDown (u'z', 0, kCommandModifier), kResultFalse);
}

TEST_F (EditorWindowTest, AnAbbreviatedCaptionShowsItsTooltip)
{
	openEditor ();
	static constexpr Rgb kTooltipBack {255, 255, 225};
	auto tooltipPixels = [this] { return countPixels (0, 124, 752, 200, kTooltipBack); };
	ASSERT_EQ (tooltipPixels (), 0);
	xdotool (at ({280, 137})); // chip 1's "Nse Per" caption
	EXPECT_TRUE (waitFor ([&] { return tooltipPixels () > 1000; })) << "no tooltip under Nse Per";
	EXPECT_TRUE (window->saveScreenshot (::testing::TempDir () + "zorvani_editor_caption_tooltip.png"));
}

} // namespace
} // namespace Zorvani
