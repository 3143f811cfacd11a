// The frame's Win32 window under wine, in the X display wine runs on: a host window holds it as
// a child, the screen shows what it draws, and real input from xdotool (a Unix program that wine
// starts by its path) reaches the controls. Skips where that is not possible (Windows itself, no
// xdotool or ImageMagick).
#include "testsupport.h"

#include "ui/knob.h"
#include "ui/optionmenu.h"
#include "ui/platform/win32/win32runloop.h"
#include "ui/platform/win32/win32window.h"
#include "foundation/win32windowclass.h"
#include "ui/textbutton.h"
#include "ui/textedit.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <psapi.h>
#include <string>
#include <vector>
#include <windows.h>

namespace Zorvani::UI::Test {
namespace {

constexpr CColor kBackground {28, 30, 34, 255};
constexpr CColor kFace {58, 62, 70, 255};
constexpr int kWaitMs = 20000; // generous: the machine may be busy

bool runsUnderWine () { return GetProcAddress (GetModuleHandleW (L"ntdll.dll"), "wine_get_version") != nullptr; }

bool unixProgramExists (const wchar_t* path) { return GetFileAttributesW (path) != INVALID_FILE_ATTRIBUTES; }

// Starts a shell command on the Unix side. Wine gives no handle to wait on for a Unix process:
// callers wait for what the command does.
void runUnixCommand (const std::string& command)
{
	std::wstring line = L"/bin/sh -c \"" + toWide (command) + L"\"";
	STARTUPINFOW startup {};
	startup.cb = sizeof (startup);
	PROCESS_INFORMATION process {};
	ASSERT_TRUE (
	    CreateProcessW (nullptr, line.data (), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
	    << command;
	if (process.hProcess)
		CloseHandle (process.hProcess);
	if (process.hThread)
		CloseHandle (process.hThread);
}

// Handles the thread's messages (the window's and the run loop's timers) until done() or timeout.
bool pumpUntil (const std::function<bool ()>& done, int timeoutMs = kWaitMs)
{
	auto end = GetTickCount64 () + static_cast<ULONGLONG> (timeoutMs);
	while (true)
	{
		MSG message;
		while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
		{
			TranslateMessage (&message);
			DispatchMessageW (&message);
		}
		if (done ())
			return true;
		if (GetTickCount64 () >= end)
			return false;
		MsgWaitForMultipleObjects (0, nullptr, FALSE, 10, QS_ALLINPUT);
	}
}

void pumpFor (int ms)
{
	pumpUntil ([] { return false; }, ms);
}

LRESULT CALLBACK hostProcedure (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	return DefWindowProcW (window, message, wParam, lParam);
}

class Win32WindowTest : public ::testing::Test
{
protected:
	void SetUp () override
	{
		if (!runsUnderWine () || !unixProgramExists (L"Z:\\usr\\bin\\xdotool") ||
		    !unixProgramExists (L"Z:\\usr\\bin\\import"))
			GTEST_SKIP () << "needs wine in an X display with xdotool and ImageMagick";
		WNDCLASSEXW hostClass {};
		hostClass.cbSize = sizeof (hostClass);
		hostClass.lpfnWndProc = hostProcedure;
		hostClass.hInstance = GetModuleHandleW (nullptr);
		hostClass.lpszClassName = L"ZorvaniUITestHost";
		RegisterClassExW (&hostClass);
		host = CreateWindowExW (0, L"ZorvaniUITestHost", L"host", WS_POPUP | WS_VISIBLE, 40, 40, 300, 200, nullptr,
		                        nullptr, GetModuleHandleW (nullptr), nullptr);
		ASSERT_NE (host, nullptr);
		giveHostTheXKeyboardFocus ();
		runLoop = createPlatformRunLoop ();
		ASSERT_NE (runLoop, nullptr);
		frame = makeFrame ();
		ASSERT_TRUE (frame->open (host, PlatformType::kHWND, runLoop.get ()));
		child = static_cast<HWND> (frame->getPlatformWindow ()->getNativeHandle ());
		ASSERT_TRUE (pumpUntil ([&] { return !GetUpdateRect (child, nullptr, FALSE); })) << "first paint";
	}

	void TearDown () override
	{
		if (frame)
		{
			frame->close ();
			frame->forget ();
		}
		runLoop.reset ();
		if (host)
			DestroyWindow (host);
		UnregisterClassW (L"ZorvaniUITestHost", GetModuleHandleW (nullptr));
		if (!HasFailure ())
			for (const auto& path : screenshots)
				DeleteFileW (path.c_str ());
	}

	// Without a window manager nobody gives a top-level window the X keyboard focus, which a
	// click would give it on a desktop. Wine keeps the window's X id as a property.
	void giveHostTheXKeyboardFocus ()
	{
		auto xWindow = reinterpret_cast<uintptr_t> (GetPropW (host, L"__wine_x11_whole_window"));
		ASSERT_NE (xWindow, 0u);
		xdotool ("windowfocus " + std::to_string (xWindow));
		pumpUntil ([] { return GetForegroundWindow () != nullptr; }, 1000);
		pumpFor (100);
	}

	CFrame* makeFrame ()
	{
		auto newFrame = new CFrame (CRect (0, 0, 200, 120), &listener);
		newFrame->setBackgroundColor (kBackground);
		newFrame->enableTooltips (true, 1000);
		button = new CTextButton (CRect (20, 20, 120, 60), &listener, 1, "SEND", CTextButton::kKickStyle);
		button->setGradient (flatFace (kFace));
		button->setGradientHighlighted (flatFace (kFace));
		button->setTextColor (CColor (222, 226, 232));
		newFrame->addView (button);
		return newFrame;
	}

	// Where a point of the frame's window lies on the X screen.
	POINT onScreen (int x, int y)
	{
		POINT point {x, y};
		ClientToScreen (child, &point);
		return point;
	}

	void xdotool (const std::string& arguments) { runUnixCommand ("xdotool " + arguments); }

	void clickAt (int x, int y, int clicks = 1)
	{
		auto point = onScreen (x, y);
		xdotool ("mousemove " + std::to_string (point.x) + " " + std::to_string (point.y) + " click --repeat " +
		         std::to_string (clicks) + " --delay 80 1");
	}

	// The whole X screen as a person would see it, through ImageMagick; written to a file first
	// and renamed, so a file that exists is complete.
	OffscreenImage screenshot (const std::string& name)
	{
		std::string path = "/tmp/zorvani_ui_" + name + "_" + std::to_string (GetCurrentProcessId ()) + ".png";
		std::wstring windowsPath = L"Z:" + toWide (path);
		DeleteFileW (windowsPath.c_str ());
		runUnixCommand ("import -window root png:" + path + ".part && mv " + path + ".part " + path);
		OffscreenImage image;
		pumpUntil ([&] { return (image = readImageFromPng (path)).width > 0; });
		screenshots.push_back (windowsPath);
		return image;
	}

	RecordingListener listener;
	HWND host = nullptr;
	HWND child = nullptr;
	std::unique_ptr<IPlatformRunLoop> runLoop;
	CFrame* frame = nullptr;
	CTextButton* button = nullptr;
	std::vector<std::wstring> screenshots; // removed after a passing test, kept after a failure
};

TEST_F (Win32WindowTest, OpensAsAChildThatDrawsAndTakesARealClick)
{
	EXPECT_EQ (GetParent (child), host);
	EXPECT_TRUE (GetWindowLongPtrW (child, GWL_STYLE) & WS_CHILD);
	RECT client;
	GetClientRect (child, &client);
	EXPECT_EQ (client.right, 200);
	EXPECT_EQ (client.bottom, 120);
	EXPECT_EQ (frame->getPlatformWindow ()->getScaleFactor (), 1.) << "96 dpi";

	auto image = screenshot ("win32_window");
	ASSERT_GT (image.width, 0);
	auto at = [&] (int x, int y) {
		auto point = onScreen (x, y);
		return image.getPixel (point.x, point.y);
	};
	EXPECT_EQ (at (5, 5), kBackground);
	EXPECT_EQ (at (195, 115), kBackground);
	EXPECT_EQ (at (30, 25), kFace) << "the button's face";
	int bright = 0;
	for (int y = 25; y < 55; ++y)
		for (int x = 25; x < 115; ++x)
			bright += at (x, y).red > 150 ? 1 : 0;
	EXPECT_GT (bright, 20) << "the button's title";

	clickAt (70, 40);
	ASSERT_TRUE (pumpUntil ([&] { return listener.values ().size () >= 2; }));
	pumpFor (200);
	EXPECT_EQ (listener.values (), (std::vector<std::string> {"value 1 1.00", "value 1 0.00"})) << "one click";
	EXPECT_EQ (GetCapture (), nullptr) << "the capture of the press ends with the release";
}

// Only the invalidated rectangle is painted again, bound at its own place in the window.
TEST_F (Win32WindowTest, InvalidatedViewIsRedrawnInPlace)
{
	auto box = new CViewContainer (CRect (150, 30, 170, 50));
	box->setBackgroundColor (kBackground);
	frame->addView (box);
	ASSERT_TRUE (pumpUntil ([&] { return !GetUpdateRect (child, nullptr, FALSE); }));
	constexpr CColor kGreen {0, 255, 0, 255};
	box->setBackgroundColor (kGreen);
	box->invalid ();
	ASSERT_TRUE (pumpUntil ([&] { return !GetUpdateRect (child, nullptr, FALSE); }));
	auto image = screenshot ("win32_redraw");
	auto at = [&] (int x, int y) {
		auto point = onScreen (x, y);
		return image.getPixel (point.x, point.y);
	};
	EXPECT_EQ (at (150, 30), kGreen);
	EXPECT_EQ (at (169, 49), kGreen);
	EXPECT_EQ (at (149, 40), kBackground);
	EXPECT_EQ (at (170, 40), kBackground);
	EXPECT_EQ (at (160, 50), kBackground);
	EXPECT_EQ (at (30, 25), kFace) << "the rest stays as it was";
}

TEST_F (Win32WindowTest, TypingReachesATextField)
{
	auto field = new CTextEdit (CRect (130, 70, 190, 90), &listener, 9, "ab");
	frame->addView (field);
	pumpFor (50);
	clickAt (150, 80);
	ASSERT_TRUE (pumpUntil ([&] { return field->isInEditMode (); }));
	EXPECT_EQ (GetFocus (), child);
	xdotool ("type --delay 40 'c d'");
	ASSERT_TRUE (pumpUntil ([&] { return field->getEditText () == "abc d"; })) << field->getEditText ();
	// Characters arrive as UTF-16 units, beyond the basic plane as a surrogate pair, and reach the
	// field as UTF-8. (xdotool types those only by remapping keys, which wine does not always see
	// in time.)
	for (wchar_t unit : {L'\u00E9', L'\xD83D', L'\xDE00'})
		SendMessageW (child, WM_CHAR, unit, 1);
	EXPECT_EQ (field->getEditText (), "abc d\xC3\xA9\xF0\x9F\x98\x80");
	xdotool ("key BackSpace Return");
	ASSERT_TRUE (pumpUntil ([&] { return !field->isInEditMode (); })) << field->getEditText ();
	EXPECT_EQ (field->getText (), "abc d\xC3\xA9");
	EXPECT_EQ (listener.values (), (std::vector<std::string> {"value 9 0.00"}));
}

TEST_F (Win32WindowTest, DoubleClickDragAndWheelReachAKnob)
{
	auto knob = new CKnob (CRect (140, 20, 180, 60), &listener, 7);
	knob->setValue (0.1f);
	knob->setDefaultValue (0.6f);
	frame->addView (knob);
	pumpFor (50);
	clickAt (160, 40, 2);
	ASSERT_TRUE (pumpUntil ([&] { return knob->getValue () == 0.6f; })) << "double click resets";
	knob->setValue (0.1f);

	// 50 pixels up is a quarter of the drag range, even when the pointer leaves the window on the
	// way (the capture keeps it); then one wheel step up.
	auto from = onScreen (160, 55);
	auto to = onScreen (160, 5);
	auto outside = onScreen (260, 5);
	auto over = onScreen (160, 40);
	auto at = [] (POINT p) { return std::to_string (p.x) + " " + std::to_string (p.y); };
	xdotool ("mousemove " + at (from) + " mousedown 1 sleep 0.1 mousemove " + at (outside) + " sleep 0.1 mousemove " +
	         at (to) + " sleep 0.1 mouseup 1 sleep 0.1 mousemove " + at (over) + " click 4");
	ASSERT_TRUE (pumpUntil ([&] { return knob->getValue () > 0.44f; }));
	EXPECT_NEAR (knob->getValue (), 0.45f, 1e-5);
}

TEST_F (Win32WindowTest, OptionMenuIsTheSystemsPopupMenu)
{
	auto menu = new COptionMenu (CRect (130, 70, 190, 90), &listener, 5);
	for (auto title : {"50%", "100%", "200%"})
		menu->addEntry (title);
	menu->setCurrent (1);
	frame->addView (menu);
	pumpFor (50);
	// The click opens the menu and waits in its loop; no entry is highlighted at first, so the
	// third Down reaches the third entry.
	auto point = onScreen (150, 80);
	xdotool ("mousemove " + std::to_string (point.x) + " " + std::to_string (point.y) +
	         " click 1 sleep 0.8 key Down Down Down sleep 0.1 key Return");
	ASSERT_TRUE (pumpUntil ([&] { return menu->getCurrentIndex () != 1; }));
	EXPECT_EQ (menu->getCurrentIndex (), 2);
	EXPECT_EQ (frame->getModalView (), nullptr) << "not the toolkit's own list";
	EXPECT_EQ (listener.values (), (std::vector<std::string> {"value 5 2.00"}));
}

TEST_F (Win32WindowTest, HundredOpensAndClosesLeaveNothingBehind)
{
	frame->close ();
	frame->forget ();
	frame = nullptr;
	auto loop = static_cast<Win32RunLoop*> (runLoop.get ());
	auto gdiObjects = [] { return GetGuiResources (GetCurrentProcess (), GR_GDIOBJECTS); };
	auto userObjects = [] { return GetGuiResources (GetCurrentProcess (), GR_USEROBJECTS); };
	auto workingSet = [] {
		PROCESS_MEMORY_COUNTERS counters {};
		GetProcessMemoryInfo (GetCurrentProcess (), &counters, sizeof (counters));
		return counters.WorkingSetSize;
	};
	auto cycle = [&] {
		auto cycled = makeFrame ();
		ASSERT_TRUE (cycled->open (host, PlatformType::kHWND, runLoop.get ()));
		auto window = static_cast<HWND> (cycled->getPlatformWindow ()->getNativeHandle ());
		EXPECT_TRUE (pumpUntil ([&] { return !GetUpdateRect (window, nullptr, FALSE); })) << "painted";
		cycled->close ();
		cycled->forget ();
		EXPECT_FALSE (IsWindow (window));
	};
	// Caches that fill once (fonts, Direct2D's own) are filled before counting.
	cycle ();
	auto gdiBefore = gdiObjects ();
	auto userBefore = userObjects ();
	auto memoryBefore = workingSet ();
	for (int i = 0; i < 100 && !HasFatalFailure (); ++i)
		cycle ();

	EXPECT_EQ (GetWindow (host, GW_CHILD), nullptr) << "no child window left";
	EXPECT_EQ (loop->getTimerCount (), 0u);
	WNDCLASSEXW windowClass {};
	windowClass.cbSize = sizeof (windowClass);
	EXPECT_FALSE (GetClassInfoExW (Win32::WindowClass::moduleHandle (), L"ZorvaniUIFrameWindow", &windowClass))
	    << "the window class goes with its last window";
	// GetGuiResources counts on Windows; wine answers 0 for both.
	EXPECT_LE (gdiObjects (), gdiBefore);
	EXPECT_LE (userObjects (), userBefore);
	// A render target that stayed behind would hold a window-sized bitmap each time: 100 of them
	// are 50 MB and more.
	EXPECT_LT (workingSet (), memoryBefore + (20u << 20));
}

// Timers run from the thread's message loop; a callback may unregister its own timer.
TEST (Win32RunLoopTest, TimersRunFromTheMessageLoopUntilUnregistered)
{
	Win32RunLoop loop;
	ASSERT_TRUE (loop.isValid ());
	int fast = 0;
	int selfEnding = 0;
	auto fastTimer = loop.registerTimer (10, [&] { ++fast; });
	IPlatformRunLoop::Handle selfEndingTimer = IPlatformRunLoop::kInvalidHandle;
	selfEndingTimer = loop.registerTimer (10, [&] {
		if (++selfEnding == 2)
			loop.unregisterTimer (selfEndingTimer);
	});
	EXPECT_EQ (loop.getTimerCount (), 2u);
	EXPECT_TRUE (pumpUntil ([&] { return fast >= 5; }));
	EXPECT_EQ (selfEnding, 2);
	loop.unregisterTimer (fastTimer);
	EXPECT_EQ (loop.getTimerCount (), 0u);
	int firedBefore = fast;
	pumpFor (100);
	EXPECT_EQ (fast, firedBefore);
	EXPECT_EQ (loop.registerFileDescriptor (0, [] {}), IPlatformRunLoop::kInvalidHandle);
}

} // namespace
} // namespace Zorvani::UI::Test
