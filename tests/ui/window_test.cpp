// The frame as a real X11 child window: a private Xvfb server, a top-level window standing in
// for the host's, real pointer clicks from xdotool and screenshots.
#include "ui/pollrunloop.h"
#include "testsupport.h"

#include "support/xserver.h"

#include "ui/knob.h"
#include "ui/textbutton.h"
#include "ui/textedit.h"

#include <cairo.h>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
// Xlib defines macros such as None and Bool that clash with names in other headers: last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include "ui/platform/x11/x11window.h"
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Zorvani::UI::Test {
namespace {

using TestSupport::PrivateXServer;
using TestSupport::programExists;

constexpr CColor kBackground {28, 30, 34, 255};
constexpr CColor kFace {0, 200, 0, 255};
constexpr int kParentX = 40;
constexpr int kParentY = 30;

// A run loop turned by hand: a timer runs only when the test lets its interval pass, whatever the
// clock says, and no descriptor wakes anything, as when Xlib has already read the events waiting
// on the connection.
class HandTurnedRunLoop : public IPlatformRunLoop
{
public:
	Handle registerFileDescriptor (int, Callback) override { return nextHandle++; }
	void unregisterFileDescriptor (Handle) override {}
	Handle registerTimer (uint32_t intervalMs, Callback callback) override
	{
		timers[nextHandle] = {intervalMs, std::move (callback)};
		return nextHandle++;
	}
	void unregisterTimer (Handle handle) override { timers.erase (handle); }

	/** Runs, once, each timer whose interval is over within that time. */
	void letPass (uint32_t milliseconds)
	{
		std::vector<Handle> due;
		for (const auto& [handle, timer] : timers)
			if (timer.intervalMs <= milliseconds)
				due.push_back (handle);
		for (Handle handle : due)
		{
			auto found = timers.find (handle);
			if (found == timers.end ())
				continue; // an earlier one removed it
			Callback callback = found->second.callback;
			callback ();
		}
	}

private:
	struct Timer
	{
		uint32_t intervalMs;
		Callback callback;
	};
	std::map<Handle, Timer> timers;
	Handle nextHandle = 1;
};

class WindowTest : public ::testing::Test
{
protected:
	void SetUp () override
	{
		if (!programExists ("Xvfb") || !programExists ("xdotool"))
			GTEST_SKIP () << "Xvfb and xdotool are needed";
		server = std::make_unique<PrivateXServer> (640, 480);
		ASSERT_TRUE (server->isRunning ());
		// The window, xdotool and import all find the private server through DISPLAY.
		::setenv ("DISPLAY", server->getName ().c_str (), 1);
		host = XOpenDisplay (nullptr);
		ASSERT_NE (host, nullptr);
		parent = XCreateSimpleWindow (host, DefaultRootWindow (host), kParentX, kParentY, 400, 300, 0, 0, 0x000000);
		XMapWindow (host, parent);
		XSync (host, False);

		frame = new CFrame (CRect (0, 0, 200, 100), &listener);
		frame->setBackgroundColor (kBackground);
		button = new CTextButton (CRect (20, 20, 120, 60), &listener, 30, "SEND ALL");
		button->setGradient (flatFace (kFace));
		button->setGradientHighlighted (flatFace (kWhiteCColor));
		frame->addView (button);
		ASSERT_TRUE (frame->open (reinterpret_cast<void*> (parent), PlatformType::kX11EmbedWindowID, &loop));
		child = reinterpret_cast<::Window> (frame->getPlatformWindow ()->getNativeHandle ());
	}

	void TearDown () override
	{
		if (frame)
			frame->forget ();
		if (host)
		{
			if (parent)
				XDestroyWindow (host, parent);
			XCloseDisplay (host);
		}
		server.reset ();
	}

	// What the X server shows of the frame's window at (x, y).
	CColor pixelOnScreen (int x, int y)
	{
		XSync (host, False);
		auto image = XGetImage (host, child, x, y, 1, 1, AllPlanes, ZPixmap);
		if (!image)
			return {0, 0, 0, 0};
		unsigned long pixel = XGetPixel (image, 0, 0);
		XDestroyImage (image);
		return {static_cast<uint8_t> ((pixel >> 16) & 0xFF), static_cast<uint8_t> ((pixel >> 8) & 0xFF),
		        static_cast<uint8_t> (pixel & 0xFF)};
	}

	bool waitFor (const std::function<bool ()>& condition) { return loop.runUntil (condition, 5000); }

	void clickAt (int x, int y, int clicks = 1)
	{
		std::string command = "xdotool mousemove --window " + std::to_string (child) + " " + std::to_string (x) + " " +
		                      std::to_string (y) + " click --repeat " + std::to_string (clicks) + " --delay 60 1";
		ASSERT_EQ (std::system (command.c_str ()), 0);
	}

	std::unique_ptr<PrivateXServer> server;
	Display* host = nullptr;
	::Window parent = 0;
	::Window child = 0;
	PollRunLoop loop;
	HandTurnedRunLoop handTurnedLoop;
	RecordingListener listener;
	CFrame* frame = nullptr;
	CTextButton* button = nullptr;
};

TEST_F (WindowTest, FrameIsAnXEmbedChildOfTheHostWindow)
{
	::Window root, parentOfChild;
	::Window* children = nullptr;
	unsigned int count = 0;
	ASSERT_TRUE (XQueryTree (host, child, &root, &parentOfChild, &children, &count));
	if (children)
		XFree (children);
	EXPECT_EQ (parentOfChild, parent);

	Atom xembedInfo = XInternAtom (host, "_XEMBED_INFO", False);
	Atom type;
	int format;
	unsigned long items, remaining;
	unsigned char* data = nullptr;
	ASSERT_EQ (XGetWindowProperty (host, child, xembedInfo, 0, 2, False, xembedInfo, &type, &format, &items, &remaining,
	                               &data),
	           Success);
	ASSERT_EQ (items, 2u);
	auto info = reinterpret_cast<long*> (data);
	EXPECT_EQ (info[0], 0) << "XEmbed version";
	EXPECT_EQ (info[1], 1) << "XEMBED_MAPPED";
	XFree (data);
}

TEST_F (WindowTest, DrawsAndTakesARealClick)
{
	ASSERT_TRUE (waitFor ([&] { return pixelOnScreen (70, 30) == kFace; }));
	EXPECT_EQ (pixelOnScreen (5, 5), kBackground);

	// A screenshot of the whole screen, as a person would see it (kept for inspection).
	if (programExists ("import"))
	{
		loop.runFor (50);
		std::string path = ::testing::TempDir () + "zorvani_ui_window_test.png";
		ASSERT_EQ (std::system (("import -window root " + path).c_str ()), 0);
		auto shot = cairo_image_surface_create_from_png (path.c_str ());
		ASSERT_EQ (cairo_surface_status (shot), CAIRO_STATUS_SUCCESS);
		auto data = cairo_image_surface_get_data (shot);
		int stride = cairo_image_surface_get_stride (shot);
		auto at = reinterpret_cast<uint32_t*> (data + (kParentY + 30) * stride) + kParentX + 70;
		EXPECT_EQ (*at & 0xFFFFFF, 0x00C800u) << "button face at its place on the screen";
		cairo_surface_destroy (shot);
	}

	clickAt (70, 40);
	ASSERT_TRUE (waitFor ([&] { return listener.values ().size () == 2; }));
	EXPECT_EQ (listener.values (), (std::vector<std::string> {"value 30 1.00", "value 30 0.00"}));
}

TEST_F (WindowTest, ZoomResizesTheWindowAndScalesTheInput)
{
	frame->setZoom (1.5);
	XWindowAttributes attributes;
	ASSERT_TRUE (waitFor ([&] {
		XGetWindowAttributes (host, child, &attributes);
		return attributes.width == 300 && attributes.height == 150;
	}));
	// The button (20..120 x 20..60) now covers pixels 30..180 x 30..90.
	ASSERT_TRUE (waitFor ([&] { return pixelOnScreen (175, 85) == kFace; }));
	EXPECT_EQ (pixelOnScreen (185, 85), kBackground);

	clickAt (175, 85); // (116.7, 56.7) in content units: inside the button only when zoomed
	ASSERT_TRUE (waitFor ([&] { return listener.values ().size () == 2; }));
}

// A host that opens the editor, or changes its content scale, waits for the window. Xlib may read
// the window's first expose, or the resize's own events, into its queue while it sends requests,
// where they wake no descriptor: the window is drawn all the same, and without waiting for the
// redraws gathered for a frame.
TEST_F (WindowTest, ANewWindowAndANewSizeAreDrawnAtTheLoopsNextPass)
{
	frame->close ();
	frame->setRunLoop (&handTurnedLoop);
	ASSERT_TRUE (frame->open (reinterpret_cast<void*> (parent)));
	child = reinterpret_cast<::Window> (frame->getPlatformWindow ()->getNativeHandle ());
	Display* windowConnection = static_cast<X11Window*> (frame->getPlatformWindow ())->getDisplay ();
	XSync (windowConnection, False);
	handTurnedLoop.letPass (X11Window::kRedrawDelayMs - 1);
	ASSERT_EQ (pixelOnScreen (70, 30), kFace) << "the first paint";
	// Black, so that only a new paint shows the frame.
	GC gc = XCreateGC (host, child, 0, nullptr);
	XSetForeground (host, gc, 0);
	XFillRectangle (host, child, gc, 0, 0, 200, 100);
	XFreeGC (host, gc);
	XSync (host, False);

	frame->setZoom (0.5);
	XSync (windowConnection, False);
	handTurnedLoop.letPass (X11Window::kRedrawDelayMs - 1);
	// The button (20..120 x 20..60) covers pixels 10..60 x 10..30 now.
	EXPECT_EQ (pixelOnScreen (35, 15), kFace);
	EXPECT_EQ (pixelOnScreen (2, 2), kBackground);
	EXPECT_EQ (pixelOnScreen (97, 47), kBackground);
	frame->close ();
}

TEST_F (WindowTest, InvalidatedViewIsRedrawn)
{
	ASSERT_TRUE (waitFor ([&] { return pixelOnScreen (70, 30) == kFace; }));
	button->setGradient (flatFace (CColor (200, 0, 0)));
	EXPECT_TRUE (waitFor ([&] { return pixelOnScreen (70, 30) == CColor (200, 0, 0); }));
}

TEST_F (WindowTest, ClosingDestroysTheChildWindow)
{
	frame->close ();
	EXPECT_FALSE (frame->isOpen ());
	XSync (host, False);
	::Window root, parentOfParent;
	::Window* children = nullptr;
	unsigned int count = 0;
	ASSERT_TRUE (XQueryTree (host, parent, &root, &parentOfParent, &children, &count));
	if (children)
		XFree (children);
	EXPECT_EQ (count, 0u);
}

TEST_F (WindowTest, DoubleClickResetsAKnobToItsDefault)
{
	auto knob = new CKnob (CRect (140, 20, 180, 60), &listener, 7);
	knob->setValue (0.1f);
	knob->setDefaultValue (0.6f);
	frame->addView (knob);
	loop.runFor (50);
	clickAt (160, 40, 2);
	ASSERT_TRUE (waitFor ([&] { return !listener.values ().empty (); }));
	EXPECT_FLOAT_EQ (knob->getValue (), 0.6f);
	EXPECT_EQ (listener.values (), (std::vector<std::string> {"value 7 0.60"}));
}

TEST_F (WindowTest, DragAndWheelReachAKnob)
{
	auto knob = new CKnob (CRect (140, 20, 180, 60), &listener, 7);
	knob->setValue (0.1f);
	frame->addView (knob);
	loop.runFor (50);
	std::string window = std::to_string (child);
	// 50 pixels up is a quarter of the drag range; then one wheel step up.
	std::string command = "xdotool mousemove --window " + window + " 160 55 mousedown 1 sleep 0.1" +
	                      " mousemove --window " + window + " 160 5 sleep 0.1 mouseup 1" + " mousemove --window " +
	                      window + " 160 40 click 4";
	ASSERT_EQ (std::system (command.c_str ()), 0);
	ASSERT_TRUE (waitFor ([&] { return knob->getValue () > 0.44f; }));
	EXPECT_NEAR (knob->getValue (), 0.45f, 1e-5);
}

TEST_F (WindowTest, TypingIntoAFieldTakesTheKeyboard)
{
	auto field = new CTextEdit (CRect (130, 70, 190, 90), &listener, 9, "ab");
	frame->addView (field);
	loop.runFor (50);
	clickAt (150, 80);
	ASSERT_TRUE (waitFor ([&] { return field->isInEditMode (); }));
	loop.runFor (50); // the window asks for the keyboard focus while handling the click
	ASSERT_EQ (std::system ("xdotool type --delay 20 'c d' && xdotool key BackSpace Return"), 0);
	ASSERT_TRUE (waitFor ([&] { return !field->isInEditMode (); }));
	EXPECT_EQ (field->getText (), "abc ");
	EXPECT_EQ (listener.values (), (std::vector<std::string> {"value 9 0.00"}));
}

// Hosts may destroy their window, and the frame's with it, before they close the editor; X errors
// that follow must neither end the process nor stop the frame from closing cleanly.
TEST_F (WindowTest, SurvivesTheHostDestroyingItsWindowFirst)
{
	ASSERT_TRUE (waitFor ([&] { return pixelOnScreen (70, 30) == kFace; }));
	XDestroyWindow (host, parent);
	XSync (host, False);
	parent = 0;
	button->setGradient (flatFace (CColor (200, 0, 0))); // a redraw into the destroyed window
	frame->setZoom (2.);
	loop.runFor (100);
	frame->close ();
	EXPECT_FALSE (frame->isOpen ());
}

TEST_F (WindowTest, ReopensWithARunLoopSetBeforehand)
{
	frame->close ();
	EXPECT_FALSE (frame->open (reinterpret_cast<void*> (parent))) << "closing let go of the run loop";
	frame->setRunLoop (&loop);
	ASSERT_TRUE (frame->open (reinterpret_cast<void*> (parent)));
	child = reinterpret_cast<::Window> (frame->getPlatformWindow ()->getNativeHandle ());
	EXPECT_TRUE (waitFor ([&] { return pixelOnScreen (70, 30) == kFace; }));
}

TEST_F (WindowTest, OpeningInAWindowThatDoesNotExistFails)
{
	frame->close ();
	EXPECT_FALSE (frame->open (reinterpret_cast<void*> (0x7ffffff0ul), PlatformType::kX11EmbedWindowID, &loop));
	EXPECT_FALSE (frame->isOpen ());
}

} // namespace
} // namespace Zorvani::UI::Test
