// The editor as a Windows host shows it, under wine in an X display: the built bundle loaded
// (LoadLibraryExW, InitDll, GetPluginFactory), processor and controller set up, the controller's
// editor attached to a top-level host window (kPlatformTypeHWND), and real pointer and keyboard
// input from xdotool, a Unix program that wine starts by its path. Checked where a user or a host
// sees it: the pixels of the window, the sizes the view asks for, the edits that reach the host
// and what the processor then sends, and what an editor leaves behind when it goes: windows,
// window classes, timers, GDI objects and Direct2D objects.
#include "support/bundle.h"
#include "support/editorprobe.h"
#include "device/devicemessages.h"
#include "device/paramids.h"
#include "hosting/componenthandler.h"
#include "hosting/controllersession.h"
#include "hosting/editorwindow.h"
#include "hosting/hostsession.h"
#include "hosting/processharness.h"

#include "base/source/fstreamer.h"
#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <d2d1.h>
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Zorvani {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using Host::RecordingComponentHandler;
using Kind = RecordingComponentHandler::Kind;
using namespace EditorProbe;

constexpr int kWaitMs = 20000; // generous: the machine may be busy

//------------------------------------------------------------------------
// What the module asks Windows for, seen from outside: its import of D2D1CreateFactory is
// redirected here, and every factory it makes gets one reference of ours. Every Direct2D object
// (render target, brush, geometry) holds its factory, so a factory's count of references minus
// ours is the plug-in's live Direct2D objects plus its own hold on the factory.

using CreateFactoryFunction = HRESULT (WINAPI*) (D2D1_FACTORY_TYPE, REFIID, const D2D1_FACTORY_OPTIONS*, void**);
CreateFactoryFunction realCreateFactory = nullptr;
std::vector<ID2D1Factory*> madeFactories;

HRESULT WINAPI recordingCreateFactory (D2D1_FACTORY_TYPE type, REFIID iid, const D2D1_FACTORY_OPTIONS* options,
                                       void** factory)
{
	HRESULT result = realCreateFactory (type, iid, options, factory);
	if (SUCCEEDED (result) && factory && *factory)
	{
		auto made = static_cast<ID2D1Factory*> (*factory);
		made->AddRef ();
		madeFactories.push_back (made);
	}
	return result;
}

/** References to factory besides the test's own. */
ULONG referencesBesidesOurs (ID2D1Factory* factory)
{
	factory->AddRef ();
	return factory->Release () - 1;
}

/** Points the module's import of function from dll at replacement; the import it had, or null. */
void* replaceImport (HMODULE module, const char* dll, const char* function, void* replacement)
{
	auto base = reinterpret_cast<BYTE*> (module);
	auto dos = reinterpret_cast<IMAGE_DOS_HEADER*> (base);
	auto nt = reinterpret_cast<IMAGE_NT_HEADERS*> (base + dos->e_lfanew);
	const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
	if (imports.VirtualAddress == 0)
		return nullptr;
	for (auto entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*> (base + imports.VirtualAddress); entry->Name; ++entry)
	{
		if (_stricmp (reinterpret_cast<const char*> (base + entry->Name), dll) != 0 || !entry->OriginalFirstThunk)
			continue;
		auto names = reinterpret_cast<IMAGE_THUNK_DATA*> (base + entry->OriginalFirstThunk);
		auto slots = reinterpret_cast<IMAGE_THUNK_DATA*> (base + entry->FirstThunk);
		for (; names->u1.AddressOfData; ++names, ++slots)
		{
			if (IMAGE_SNAP_BY_ORDINAL (names->u1.Ordinal))
				continue;
			auto byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*> (base + names->u1.AddressOfData);
			if (std::strcmp (reinterpret_cast<const char*> (byName->Name), function) != 0)
				continue;
			DWORD protection = 0;
			if (!VirtualProtect (&slots->u1.Function, sizeof (slots->u1.Function), PAGE_READWRITE, &protection))
				return nullptr;
			auto previous = reinterpret_cast<void*> (slots->u1.Function);
			slots->u1.Function = reinterpret_cast<ULONG_PTR> (replacement);
			VirtualProtect (&slots->u1.Function, sizeof (slots->u1.Function), protection, &protection);
			return previous;
		}
	}
	return nullptr;
}

//------------------------------------------------------------------------

bool runsUnderWine () { return GetProcAddress (GetModuleHandleW (L"ntdll.dll"), "wine_get_version") != nullptr; }

// Starts a shell command on the Unix side. Wine gives no handle to wait on for a Unix process:
// callers wait for what the command does.
void runUnixCommand (const std::string& command)
{
	std::wstring line = L"/bin/sh -c \"" + std::wstring (command.begin (), command.end ()) + L"\"";
	STARTUPINFOW startup {};
	startup.cb = sizeof (startup);
	PROCESS_INFORMATION process {};
	ASSERT_TRUE (
	    CreateProcessW (nullptr, line.data (), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
	    << command;
	CloseHandle (process.hProcess);
	CloseHandle (process.hThread);
}

/** The pixels of a window's client area, read back through GDI. */
class WindowPixels
{
public:
	explicit WindowPixels (HWND window)
	{
		RECT client {};
		GetClientRect (window, &client);
		width = client.right;
		height = client.bottom;
		if (width <= 0 || height <= 0)
			return;
		BITMAPINFO info {};
		info.bmiHeader.biSize = sizeof (info.bmiHeader);
		info.bmiHeader.biWidth = width;
		info.bmiHeader.biHeight = -height; // top-down
		info.bmiHeader.biPlanes = 1;
		info.bmiHeader.biBitCount = 32;
		info.bmiHeader.biCompression = BI_RGB;
		HDC windowDc = GetDC (window);
		HDC memoryDc = CreateCompatibleDC (windowDc);
		void* bits = nullptr;
		HBITMAP bitmap = CreateDIBSection (windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
		if (memoryDc && bitmap)
		{
			HGDIOBJ previous = SelectObject (memoryDc, bitmap);
			if (BitBlt (memoryDc, 0, 0, width, height, windowDc, 0, 0, SRCCOPY))
			{
				GdiFlush ();
				auto words = static_cast<const uint32_t*> (bits);
				pixels.assign (words, words + static_cast<size_t> (width) * height);
			}
			SelectObject (memoryDc, previous);
		}
		if (bitmap)
			DeleteObject (bitmap);
		if (memoryDc)
			DeleteDC (memoryDc);
		ReleaseDC (window, windowDc);
	}

	Rgb at (int x, int y) const
	{
		if (pixels.empty () || x < 0 || y < 0 || x >= width || y >= height)
			return {-1, -1, -1};
		uint32_t word = pixels[static_cast<size_t> (y) * width + x];
		return {static_cast<int> ((word >> 16) & 0xFF), static_cast<int> ((word >> 8) & 0xFF),
		        static_cast<int> (word & 0xFF)};
	}

private:
	int width = 0;
	int height = 0;
	std::vector<uint32_t> pixels;
};

int threadWindowCount ()
{
	int count = 0;
	EnumThreadWindows (
	    GetCurrentThreadId (),
	    [] (HWND, LPARAM counter) {
		    ++*reinterpret_cast<int*> (counter);
		    return TRUE;
	    },
	    reinterpret_cast<LPARAM> (&count));
	return count;
}

int childWindowCount (HWND parent)
{
	int count = 0;
	EnumChildWindows (
	    parent,
	    [] (HWND, LPARAM counter) {
		    ++*reinterpret_cast<int*> (counter);
		    return TRUE;
	    },
	    reinterpret_cast<LPARAM> (&count));
	return count;
}

// The toolkit's window classes: the editor's window and the hidden window its timers run on.
constexpr const wchar_t* kToolkitClasses[] = {L"ZorvaniUIFrameWindow", L"ZorvaniUITimerWindow"};

class EditorWindowTest : public ::testing::Test
{
protected:
	void SetUp () override
	{
		ASSERT_TRUE (runsUnderWine ()) << "runs under wine, in an X display, with xdotool";
		ASSERT_NE (GetFileAttributesW (L"Z:\\usr\\bin\\xdotool"), INVALID_FILE_ATTRIBUTES)
		    << "xdotool is needed (scripts/install-deps.sh installs it)";
		// Kept loaded for the factories the test holds: unloading the module would unload it too.
		static const HMODULE direct2D = LoadLibraryW (L"d2d1.dll");
		ASSERT_NE (direct2D, nullptr);
		loadModule ();
		ASSERT_FALSE (HasFatalFailure ());
		PClassInfo processorClass {};
		ASSERT_TRUE (Host::findAudioModuleClass (module->getFactory (), processorClass));
		processor = std::make_unique<Host::ProcessorSession> (*module, processorClass.cid);
		ASSERT_TRUE (processor->isValid ());
		session = std::make_unique<Host::ControllerSession> (*module, *processor);
		ASSERT_TRUE (session->isValid ());
		controller ()->setComponentHandler (&handler);
		window = std::make_unique<Host::EditorWindow> ();
	}

	void TearDown () override
	{
		closeEditor ();
		window.reset ();
		if (session && session->getController ())
			controller ()->setComponentHandler (nullptr);
		session.reset ();
		processor.reset ();
		module.reset ();
		for (ID2D1Factory* factory : madeFactories)
			factory->Release ();
		madeFactories.clear ();
	}

	/** Loads the bundle as a host does and watches the factories its module makes. */
	void loadModule ()
	{
		std::string error;
		module = Host::Module::load (TestSupport::bundlePath (), error);
		ASSERT_NE (module, nullptr) << error;
		library = nullptr;
		ASSERT_TRUE (
		    GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
		                        static_cast<LPCWSTR> (module->getSymbol ("GetPluginFactory")), &library));
		void* previous =
		    replaceImport (library, "d2d1.dll", "D2D1CreateFactory", reinterpret_cast<void*> (&recordingCreateFactory));
		ASSERT_NE (previous, nullptr) << "the module imports D2D1CreateFactory";
		if (previous != reinterpret_cast<void*> (&recordingCreateFactory))
			realCreateFactory = reinterpret_cast<CreateFactoryFunction> (previous);
	}

	IEditController* controller () const { return session->getController (); }

	/** A new editor of the controller in the host window, drawn. */
	void openEditor ()
	{
		view = controller ()->createView (ViewType::kEditor);
		ASSERT_NE (view, nullptr);
		ASSERT_TRUE (window->open (view, "Zorvani"));
		host = reinterpret_cast<HWND> (window->getWindowId ());
		child = GetWindow (host, GW_CHILD);
		ASSERT_NE (child, nullptr) << "the editor made no window in the host's";
		giveHostTheXKeyboardFocus ();
		ASSERT_TRUE (waitFor ([this] { return !GetUpdateRect (child, nullptr, FALSE) && pixel (4, 4) == kBackground; }))
		    << "the editor never drew";
	}

	void closeEditor ()
	{
		window->close ();
		if (view)
			view->release ();
		view = nullptr;
		host = child = nullptr;
	}

	// Without a window manager nobody gives a top-level window the X keyboard focus, which a
	// click would give it on a desktop. Wine keeps the window's X id as a property.
	void giveHostTheXKeyboardFocus ()
	{
		auto xWindow = reinterpret_cast<uintptr_t> (GetPropW (host, L"__wine_x11_whole_window"));
		ASSERT_NE (xWindow, 0u);
		xdotool ("windowfocus " + std::to_string (xWindow));
		waitFor ([] { return GetForegroundWindow () != nullptr; }, 1000);
	}

	bool waitFor (const std::function<bool ()>& condition, int timeoutMs = kWaitMs)
	{
		return window->getRunLoop ().runUntil (condition, timeoutMs);
	}

	Rgb pixel (int x, int y) const { return WindowPixels (child).at (x, y); }

	void xdotool (const std::string& arguments) { runUnixCommand ("xdotool " + arguments); }

	/** A real click at a point of the editor, through the X server. */
	void click (Point p)
	{
		POINT onScreen {p.x, p.y};
		ClientToScreen (child, &onScreen);
		xdotool ("mousemove " + std::to_string (onScreen.x) + " " + std::to_string (onScreen.y) + " click 1");
	}

	bool waitForEdits (ParamID id, size_t count)
	{
		return waitFor ([this, id, count] { return handler.hasFinishedEdits (id, count); });
	}

	std::unique_ptr<Host::Module> module;
	HMODULE library = nullptr; // the module's, once loaded
	std::unique_ptr<Host::ProcessorSession> processor;
	std::unique_ptr<Host::ControllerSession> session;
	RecordingComponentHandler handler;
	std::unique_ptr<Host::EditorWindow> window;
	IPlugView* view = nullptr;
	HWND host = nullptr;
	HWND child = nullptr;
};

struct Probe
{
	const char* what;
	Point where;
	Rgb color;
};

TEST_F (EditorWindowTest, OpensAsAChildDrawsTheHeaderAndTheGatesTabSwitchesPage)
{
	openEditor ();
	EXPECT_EQ (GetParent (child), host);
	EXPECT_TRUE (GetWindowLongPtrW (child, GWL_STYLE) & WS_CHILD);
	EXPECT_EQ (childWindowCount (host), 1);
	RECT client {};
	GetClientRect (child, &client);
	EXPECT_EQ (client.right, 752);
	EXPECT_EQ (client.bottom, 616);

	// Points in the middle of areas: wine draws shapes without antialiasing, its edges may differ.
	const Probe synthPage[] = {
	    {"frame background", {4, 4}, kBackground},
	    {"background between the tabs and the preset bar", {303, 23}, kBackground},
	    {"preset menu back", {330, 16}, kPanel},
	    {"selected synth tab face", {186, 16}, kAccent},
	    {"unselected gates tab face", {246, 16}, kPanel},
	    {"SEND ALL face", {576, 16}, kPanel},
	    {"zoom menu back", {680, 16}, kPanel},
	    {"wordmark Z, top bar", {20, 14}, kChip2},
	    {"chip 1 accent bar", {200, 59}, kChip1},
	    {"chip 2 accent bar", {560, 59}, kChip2},
	    {"chip 1 panel", {200, 179}, kPanel},
	    {"voice 1A strip accent bar", {40, 354}, kChip1},
	};
	WindowPixels shown (child);
	for (const Probe& probe : synthPage)
		EXPECT_EQ (shown.at (probe.where.x, probe.where.y), probe.color) << probe.what;

	click (kGatesTab);
	ASSERT_TRUE (waitFor ([this] { return window->lastResizeRequestIs (752, 633) && pixel (246, 16) == kAccent; }))
	    << "the GATES tab did not switch the page";
	EXPECT_EQ (window->getWindowSize ().getHeight (), 633) << "the host window grew";
	ASSERT_TRUE (waitFor ([this] {
		RECT size {};
		GetClientRect (child, &size);
		return size.bottom == 633 && !GetUpdateRect (child, nullptr, FALSE);
	})) << "the editor's window follows the host's";
	const Probe gatesPage[] = {
	    {"synth tab unselected", {186, 16}, kPanel},
	    {"gates tab selected", {246, 16}, kAccent},
	    {"gate strip 1A accent bar", {40, 96}, kChip1},
	    {"background below the strips", {4, 629}, kBackground},
	};
	WindowPixels gates (child);
	for (const Probe& probe : gatesPage)
		EXPECT_EQ (gates.at (probe.where.x, probe.where.y), probe.color) << probe.what;
	for (const auto& edit : handler.edits ())
		EXPECT_NE (edit.kind, Kind::kPerform) << "a tab click is no parameter edit: perform on " << edit.id;
}

TEST_F (EditorWindowTest, PixelsBeyondTheEditorInALargerWindowShowTheBackground)
{
	// At 50 % the editor asks for 376 x 308; a host with a minimum width of 392 sizes the editor's
	// window to its own.
	MemoryStream own;
	{
		IBStreamer streamer (&own, kLittleEndian);
		ASSERT_TRUE (streamer.writeInt32 (1) && streamer.writeDouble (0.5) && streamer.writeInt32 (0));
	}
	own.seek (0, IBStream::kIBSeekSet, nullptr);
	ASSERT_EQ (controller ()->setState (&own), kResultOk);
	openEditor ();
	ASSERT_TRUE (window->lastResizeRequestIs (376, 308));
	SetWindowPos (host, nullptr, 0, 0, 600, 500, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
	SetWindowPos (child, nullptr, 0, 0, 392, 308, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
	auto backgroundBeyond = [this] {
		WindowPixels shown (child);
		int count = 0;
		for (int y = 0; y < 308; ++y)
			for (int x = 376; x < 392; ++x)
				count += shown.at (x, y) == kBackground ? 1 : 0;
		return count;
	};
	EXPECT_TRUE (waitFor ([&] { return !GetUpdateRect (child, nullptr, FALSE) && backgroundBeyond () == 16 * 308; }))
	    << "only " << backgroundBeyond () << " of " << 16 * 308 << " pixels beyond the editor show its background";
}

/** Delivers a value of the send trigger in the processor's next block, as a host does, and counts
    the configuration messages the processor sends until it is quiet again. */
size_t configurationsAfter (Host::ProcessHarness& harness, ParamValue sendConfig)
{
	harness.inputChanges.add (kSendConfigId, sendConfig);
	size_t configurations = 0;
	for (int call = 0; call < 1000; ++call)
	{
		harness.run ();
		const auto& events = harness.outputEvents.all ();
		if (events.empty ())
			break;
		for (const Event& e : events)
			configurations += e.type == Event::kDataEvent && e.data.size == kConfigSysexSize ? 1 : 0;
	}
	return configurations;
}

TEST_F (EditorWindowTest, SendAllClickMakesTheProcessorSendOnce)
{
	Host::ProcessHarness harness (processor->getComponent (), processor->getProcessor ());
	ASSERT_TRUE (harness.isActive ());
	configurationsAfter (harness, 0.0); // past the full send of the activation
	// What one press of the trigger sends: its two edges in two blocks.
	const size_t onePress = configurationsAfter (harness, 1.0) + configurationsAfter (harness, 0.0);
	ASSERT_GT (onePress, 0u);

	std::vector<ParamValue> delivered;
	handler.onPerform = [&] (ParamID id, ParamValue value) {
		if (id == kSendConfigId)
			delivered.push_back (value);
	};
	openEditor ();
	click (kSendAll);
	ASSERT_TRUE (waitForEdits (kSendConfigId, 1));
	window->getRunLoop ().runFor (300); // a second action would come now
	EXPECT_EQ (handler.describedEdits (kSendConfigId),
	           (std::vector<std::string> {"begin", "begin", "perform 1.000000", "end", "begin", "perform 0.000000",
	                                      "end", "end"}));
	size_t configurations = 0;
	for (ParamValue value : delivered)
		configurations += configurationsAfter (harness, value);
	EXPECT_EQ (configurations, onePress) << "one click, one full send";
	EXPECT_EQ (controller ()->getParamNormalized (kSendConfigId), 0.0);
}

TEST_F (EditorWindowTest, PresetBarStepsThroughTheFactoryLibraryAndSaves)
{
	// The bar's folders: the build's factory presets and a user folder of the test's own.
	const std::filesystem::path userPresets = std::filesystem::temp_directory_path () / "zorvani-user-presets";
	std::filesystem::remove_all (userPresets);
	_putenv_s ("ZORVANI_USER_PRESETS", userPresets.u8string ().c_str ());
	_putenv_s ("ZORVANI_FACTORY_PRESETS", ZORVANI_FACTORY_PRESETS);
	openEditor ();
	const ParamID voice2A = voiceParamId (3, kVoiceNoteChannel);
	const ParamID gateMode = gateParamId (0, kGateMode);

	// Next from no preset is the first of the menu, "Chip Per Channel": chip 2 on channel 2.
	click (kNextPreset);
	ASSERT_TRUE (waitForEdits (voice2A, 1));
	EXPECT_EQ (handler.performedValues (voice2A).back (), 1.0 / 11.0);
	// Then "Clock Dividers", and back.
	click (kNextPreset);
	ASSERT_TRUE (waitForEdits (gateMode, 1));
	EXPECT_EQ (handler.performedValues (gateMode).back (), 0.5);
	EXPECT_EQ (handler.performedValues (voice2A).back (), 0.0);
	click (kPreviousPreset);
	ASSERT_TRUE (waitForEdits (gateMode, 2));
	EXPECT_EQ (handler.performedValues (gateMode).back (), 0.0);

	click (kPresetName);
	ASSERT_TRUE (waitFor ([this] { return GetFocus () == child; })) << "the field took the keyboard";
	// The field holds the name of the preset applied last, "Chip Per Channel": taken back first,
	// a few keys at a time with the window's messages handled in between (wine drops keys that
	// pile up while nobody reads them).
	for (int i = 0; i < 5; ++i)
	{
		runUnixCommand ("xdotool key --delay 40 BackSpace BackSpace BackSpace BackSpace");
		window->getRunLoop ().runFor (200);
	}
	runUnixCommand ("xdotool type --delay 40 Mine && xdotool key Return");
	window->getRunLoop ().runFor (300);
	click (kSavePreset);
	const std::filesystem::path saved = userPresets / "Mine.vstpreset";
	EXPECT_TRUE (waitFor ([&] { return std::filesystem::exists (saved); })) << "nothing saved" << [&] {
		std::string found;
		std::error_code error;
		for (const auto& entry : std::filesystem::directory_iterator (userPresets, error))
			found += " " + entry.path ().filename ().u8string ();
		return " (the folder holds:" + found + ")";
	}();
	closeEditor ();
	std::filesystem::remove_all (userPresets);
}

TEST_F (EditorWindowTest, TypedValueReachesTheParameter)
{
	openEditor ();
	const ParamID volume = chipParamId (0, kVolume);
	click (kVolumeField);
	ASSERT_TRUE (waitFor ([this] { return GetFocus () == child; })) << "the field took the keyboard";
	// One after the other: separate commands would run side by side (nothing waits for them).
	runUnixCommand ("xdotool key --delay 40 BackSpace BackSpace BackSpace && xdotool type --delay 40 50 && "
	                "xdotool key Return");
	ASSERT_TRUE (waitForEdits (volume, 1));
	EXPECT_EQ (handler.performedValues (volume), (std::vector<ParamValue> {0.5}));
	EXPECT_EQ (controller ()->getParamNormalized (volume), 0.5);
	EXPECT_EQ (Host::valueText (controller (), volume, 0.5), "50");
}

TEST_F (EditorWindowTest, TabAndAnArrowKeyReachTheFocusedKnob)
{
	openEditor ();
	const ParamID detune = voiceParamId (kNumVoices - 1, kDetune);
	click ({303, 23}); // the header's background
	ASSERT_TRUE (waitFor ([this] { return GetFocus () == child; })) << "the click did not take the keyboard";
	// Shift+Tab from nowhere: the page's last control, voice 4C's Detune knob, ringed at x 683..684.
	xdotool ("key --delay 40 shift+Tab");
	ASSERT_TRUE (waitFor ([this] { return pixel (684, 544) == kAccent; })) << "no ring around voice 4C's Detune";
	xdotool ("key --delay 40 Up");
	ASSERT_TRUE (waitForEdits (detune, 1));
	EXPECT_EQ (handler.performedValues (detune).size (), 1u);
	EXPECT_TRUE (handler.editsAreBracketed (detune));
	// Tab goes on from the last control to the first, SYNTH, ringed above at row 11.
	xdotool ("key --delay 40 Tab");
	EXPECT_TRUE (waitFor ([this] { return pixel (211, 11) == kAccent && !(pixel (684, 544) == kAccent); }));
}

TEST_F (EditorWindowTest, KeysTheHostPassesThroughOnKeyDownReachTheEditor)
{
	openEditor ();
	constexpr int16 kCommandModifier = 1 << 2; // KeyModifier::kCommandKey, Ctrl on Windows
	constexpr int16 kTabKey = 2;               // VirtualKeyCodes::KEY_TAB
	EXPECT_EQ (view->onKeyDown (u'+', 0, kCommandModifier), kResultTrue);
	EXPECT_TRUE (waitFor ([this] { return window->lastResizeRequestIs (940, 770); })) << "Ctrl+plus zooms to 125 %";
	EXPECT_EQ (view->onKeyDown (0, kTabKey, 0), kResultTrue);
	EXPECT_TRUE (waitFor ([this] { return pixel (264, 14) == kAccent; })) << "Tab rings SYNTH, zoomed";
	// Ctrl+Z and Ctrl+Y with nothing to take back or do again: the host keeps them.
	EXPECT_EQ (view->onKeyDown (u'z', 0, kCommandModifier), kResultFalse);
	EXPECT_EQ (view->onKeyDown (u'y', 0, kCommandModifier), kResultFalse);
}

TEST_F (EditorWindowTest, HundredOpensAndClosesLeaveNothingBehind)
{
	// One host window for every round, as a host keeps its window while editors come and go (wine
	// also takes two seconds to destroy a top-level window on a display without a window manager).
	WNDCLASSEXW hostClass {};
	hostClass.cbSize = sizeof (hostClass);
	hostClass.lpfnWndProc = DefWindowProcW;
	hostClass.hInstance = GetModuleHandleW (nullptr);
	hostClass.lpszClassName = L"ZorvaniTestHostWindow";
	ASSERT_TRUE (RegisterClassExW (&hostClass));
	HWND parent =
	    CreateWindowExW (0, hostClass.lpszClassName, L"Zorvani", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0,
	                     0, 800, 700, nullptr, nullptr, hostClass.hInstance, nullptr);
	ASSERT_NE (parent, nullptr);
	IPlugView* editor = nullptr;
	int threadWindows = -1;
	UINT gdiObjects = 0, userObjects = 0;
	for (int round = 0; round < 100 && !HasFatalFailure (); ++round)
	{
		// Every editor is opened twice: a closed one builds everything anew when opened again.
		if (round % 2 == 0)
			editor = controller ()->createView (ViewType::kEditor);
		ASSERT_NE (editor, nullptr);
		ASSERT_EQ (editor->attached (parent, kPlatformTypeHWND), kResultOk) << "round " << round;
		HWND editorWindow = GetWindow (parent, GW_CHILD);
		ASSERT_NE (editorWindow, nullptr) << "round " << round;
		ASSERT_TRUE (waitFor ([&] {
			return !GetUpdateRect (editorWindow, nullptr, FALSE) &&
			       WindowPixels (editorWindow).at (4, 4) == kBackground;
		})) << "round "
		    << round;
		ASSERT_EQ (editor->removed (), kResultOk);
		if (round % 2 == 1)
		{
			ASSERT_EQ (editor->release (), 0u) << "the host held the last reference";
		}
		ASSERT_FALSE (IsWindow (editorWindow)) << "round " << round;
		ASSERT_EQ (childWindowCount (parent), 0) << "round " << round;
		if (round == 0)
		{
			// Counted after the first round, which may fill caches of wine's for good.
			threadWindows = threadWindowCount ();
			gdiObjects = GetGuiResources (GetCurrentProcess (), GR_GDIOBJECTS);
			userObjects = GetGuiResources (GetCurrentProcess (), GR_USEROBJECTS);
		}
	}
	EXPECT_EQ (threadWindowCount (), threadWindows) << "a window is left";
	DestroyWindow (parent);
	UnregisterClassW (hostClass.lpszClassName, hostClass.hInstance);
	ASSERT_EQ (madeFactories.size (), 1u) << "one shared Direct2D factory for every editor";

	for (const wchar_t* name : kToolkitClasses)
	{
		EXPECT_EQ (FindWindowExW (HWND_MESSAGE, nullptr, name, nullptr), nullptr) << "a hidden window is left";
		WNDCLASSEXW windowClass {};
		windowClass.cbSize = sizeof (windowClass);
		EXPECT_FALSE (GetClassInfoExW (library, name, &windowClass)) << "a window class is left";
	}
	// A timer left behind would post WM_TIMER to this thread.
	window->getRunLoop ().runFor (50);
	Sleep (300);
	MSG message {};
	EXPECT_FALSE (PeekMessageW (&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) << "a timer is left";
	// GetGuiResources counts a process's GDI and USER objects on Windows; wine answers 0 for both,
	// so under wine these pass whatever happens and the Direct2D count below does the work.
	EXPECT_LE (GetGuiResources (GetCurrentProcess (), GR_GDIOBJECTS), gdiObjects);
	EXPECT_LE (GetGuiResources (GetCurrentProcess (), GR_USEROBJECTS), userObjects);
	// Render targets, brushes and geometries all hold the factory: with no editor open only the
	// toolkit's shared resources hold it, once.
	EXPECT_EQ (referencesBesidesOurs (madeFactories.front ()), 1u) << "Direct2D objects are left";
}

TEST_F (EditorWindowTest, UnloadingTheModuleReleasesItsSharedFactories)
{
	openEditor ();
	closeEditor ();
	ASSERT_EQ (madeFactories.size (), 1u);
	EXPECT_EQ (referencesBesidesOurs (madeFactories.front ()), 1u) << "the shared resources hold the factory";
	// The host lets go of everything and unloads the module (ExitDll, FreeLibrary).
	controller ()->setComponentHandler (nullptr);
	session.reset ();
	processor.reset ();
	module.reset ();
	EXPECT_EQ (referencesBesidesOurs (madeFactories.front ()), 0u) << "the factory outlived the module";

	// Loaded again, the module makes its factories anew and draws as before.
	loadModule ();
	ASSERT_FALSE (HasFatalFailure ());
	PClassInfo processorClass {};
	ASSERT_TRUE (Host::findAudioModuleClass (module->getFactory (), processorClass));
	processor = std::make_unique<Host::ProcessorSession> (*module, processorClass.cid);
	session = std::make_unique<Host::ControllerSession> (*module, *processor);
	ASSERT_TRUE (session->isValid ());
	openEditor ();
	ASSERT_EQ (madeFactories.size (), 2u);
	EXPECT_EQ (pixel (186, 16), kAccent);
}

} // namespace
} // namespace Zorvani
