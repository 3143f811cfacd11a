// Zorvani.exe's window as a user meets it, under wine in an X display: the program started with
// no command beside the stand-in winmm.dll (winmmstandin/), real clicks and keys from xdotool
// on its windows, and what reaches the stand-in's ports, the window's strip and the files.
#include "support/editorprobe.h"
#include "device/devicestate.h"
#include "presets/presetfile.h"
#include "standalone/application.h"
#include "standalone/plugininstance.h"

#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace Zorvani {
namespace {

using namespace Steinberg;
using Bytes = std::vector<uint8>;
namespace fs = std::filesystem;

constexpr int kWaitMs = 30000; // generous: the machine may be busy
constexpr int kStripHeight = 52;
constexpr int kListRowHeight = 22;

fs::path scratch (const char* name)
{
	return fs::temp_directory_path () /
	       fs::u8path ("zorvani-appwindow-" + std::to_string (GetCurrentProcessId ()) + "-" + name);
}

fs::path programFolder ()
{
	wchar_t path[MAX_PATH] = {};
	GetModuleFileNameW (nullptr, path, MAX_PATH);
	return fs::path (path).parent_path ();
}

fs::path roamingFolder ()
{
	PWSTR path = nullptr;
	fs::path folder;
	if (SUCCEEDED (SHGetKnownFolderPath (FOLDERID_RoamingAppData, 0, nullptr, &path)))
		folder = fs::path (path) / L"Zorvani";
	CoTaskMemFree (path);
	return folder;
}

Bytes readBytes (const fs::path& path)
{
	std::ifstream in (path, std::ios::binary);
	return Bytes (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char> ());
}

std::string readText (const fs::path& path)
{
	const Bytes bytes = readBytes (path);
	return std::string (bytes.begin (), bytes.end ());
}

bool waitFor (const std::function<bool ()>& condition, int timeoutMs = kWaitMs)
{
	const auto end = std::chrono::steady_clock::now () + std::chrono::milliseconds (timeoutMs);
	while (!condition ())
	{
		if (std::chrono::steady_clock::now () > end)
			return false;
		Sleep (20);
	}
	return true;
}

/** A shell command on the Unix side; wine gives no handle to wait on, callers wait for its effect. */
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

/** Zorvani.exe with these arguments; its output into a file (not a pipe, which a process wine
    starts beside it may inherit and keep open). Waits for its end unless told not to. */
struct Program
{
	PROCESS_INFORMATION process {};
	fs::path outputPath;

	bool start (const std::string& arguments)
	{
		outputPath = scratch ("output.txt");
		SECURITY_ATTRIBUTES inheritable {sizeof (SECURITY_ATTRIBUTES), nullptr, TRUE};
		HANDLE output = CreateFileW (outputPath.c_str (), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
		                             &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
		if (output == INVALID_HANDLE_VALUE)
			return false;
		STARTUPINFOW startup {};
		startup.cb = sizeof (startup);
		startup.dwFlags = STARTF_USESTDHANDLES;
		startup.hStdInput = GetStdHandle (STD_INPUT_HANDLE);
		startup.hStdOutput = output;
		startup.hStdError = output;
		std::wstring line =
		    L"\"" + (programFolder () / L"Zorvani.exe").wstring () + L"\" " + fs::u8path (arguments).wstring ();
		const bool started =
		    CreateProcessW (nullptr, line.data (), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
		CloseHandle (output);
		return started;
	}

	/** The exit code once it ended within timeoutMs; -1 when it did not (it is ended then). */
	int wait (int timeoutMs = kWaitMs)
	{
		if (!process.hProcess)
			return -1;
		DWORD code = DWORD (-1);
		if (WaitForSingleObject (process.hProcess, static_cast<DWORD> (timeoutMs)) != WAIT_OBJECT_0)
			TerminateProcess (process.hProcess, DWORD (-1));
		else
			GetExitCodeProcess (process.hProcess, &code);
		WaitForSingleObject (process.hProcess, 5000);
		CloseHandle (process.hThread);
		CloseHandle (process.hProcess);
		process = {};
		return static_cast<int> (code);
	}

	std::string output () const { return readText (outputPath); }

	~Program ()
	{
		wait (0);
		fs::remove (outputPath);
	}
};

/** The bytes that reached the stand-in's output ports, in order. */
Bytes receivedBytes (const fs::path& log)
{
	std::ifstream file (log);
	Bytes bytes;
	for (std::string line; std::getline (file, line);)
	{
		std::istringstream fields (line);
		std::string kind, hex;
		int port = 0;
		long long micros = 0;
		if (!(fields >> kind >> port >> micros >> hex) || kind != "out")
			continue;
		for (size_t i = 0; i + 1 < hex.size (); i += 2)
			bytes.push_back (static_cast<uint8> (std::stoul (hex.substr (i, 2), nullptr, 16)));
	}
	return bytes;
}

/** A preset far from the defaults, as the application saves one. */
PresetContents farPreset ()
{
	DeviceState state;
	state.voices[2].noteChannel = 9;
	state.gates[3] = {1, 2, 3, 4, 5, 6, 7};
	state.chips[1].switches[4] = true;
	IPtr<MemoryStream> stream = owned (new MemoryStream);
	EXPECT_TRUE (state.writeTo (stream));
	PluginInstance instance (false);
	PresetContents contents = instance.capture ();
	contents.componentState.assign (stream->getData (), stream->getData () + stream->getSize ());
	return contents;
}

std::wstring windowText (HWND window)
{
	wchar_t text[1024] = {};
	GetWindowTextW (window, text, 1024);
	return text;
}

/** The top-level window of class that process shows; null when it has none. */
HWND windowOfProcess (DWORD processId, const wchar_t* className)
{
	struct Search
	{
		DWORD processId;
		const wchar_t* className;
		HWND found;
	} search {processId, className, nullptr};
	EnumWindows (
	    [] (HWND window, LPARAM parameter) {
		    auto& s = *reinterpret_cast<Search*> (parameter);
		    DWORD owner = 0;
		    wchar_t name[64] = {};
		    GetWindowThreadProcessId (window, &owner);
		    GetClassNameW (window, name, 64);
		    if (owner == s.processId && std::wstring (name) == s.className && IsWindowVisible (window))
		    {
			    s.found = window;
			    return FALSE;
		    }
		    return TRUE;
	    },
	    reinterpret_cast<LPARAM> (&search));
	return search.found;
}

/** A real click at a point of window, through the X server. */
void click (HWND window, POINT at)
{
	ClientToScreen (window, &at);
	runUnixCommand ("xdotool mousemove " + std::to_string (at.x) + " " + std::to_string (at.y) + " click 1");
}

class AppWindowTest : public ::testing::Test
{
protected:
	void SetUp () override
	{
		ASSERT_NE (GetProcAddress (GetModuleHandleW (L"ntdll.dll"), "wine_get_version"), nullptr)
		    << "runs under wine, in an X display, with xdotool";
		ASSERT_NE (GetFileAttributesW (L"Z:\\usr\\bin\\xdotool"), INVALID_FILE_ATTRIBUTES);
		roaming = roamingFolder ();
		ASSERT_FALSE (roaming.empty ());
		removeAppFiles ();
		SetEnvironmentVariableW (L"ZORVANI_WINMM_LOG", log.c_str ());
		SetEnvironmentVariableW (L"ZORVANI_WINMM_BUSY", L"Zorvani Test Port B");
		const Bytes bytes = presetBytes (preset);
		std::ofstream (presetPath, std::ios::binary)
		    .write (reinterpret_cast<const char*> (bytes.data ()), static_cast<std::streamsize> (bytes.size ()));
	}

	void TearDown () override
	{
		for (const wchar_t* name : {L"ZORVANI_WINMM_LOG", L"ZORVANI_WINMM_BUSY", L"ZORVANI_WINMM_PORTS_FILE"})
			SetEnvironmentVariableW (name, nullptr);
		app.wait (0);
		removeAppFiles ();
		for (const fs::path& path : {log, presetPath, syx, portsFile})
			fs::remove (path);
	}

	void removeAppFiles ()
	{
		std::error_code ignored;
		for (const wchar_t* name : {L"state.vstpreset", L"settings", L".state.vstpreset.lock"})
			fs::remove (roaming / name, ignored);
	}

	/** Opens the list of the strip's menu at x and clicks its row; the list's window goes again. */
	void chooseInMenu (int menuX, const wchar_t* listName, int row)
	{
		click (strip, {menuX, 15});
		HWND list = nullptr;
		ASSERT_TRUE (waitFor ([&] { return (list = FindWindowW (L"ZorvaniPortStrip", listName)) != nullptr; }))
		    << "the list did not open";
		RECT place {};
		GetWindowRect (list, &place);
		// Until the rows are drawn, a click may find no window of the toolkit's yet.
		Sleep (500);
		runUnixCommand ("xdotool mousemove " + std::to_string (place.left + 40) + " " +
		                std::to_string (place.top + 1 + row * kListRowHeight + kListRowHeight / 2) + " click 1");
		ASSERT_TRUE (waitFor ([&] { return FindWindowW (L"ZorvaniPortStrip", listName) == nullptr; }))
		    << "the list stayed open";
	}

	/** What Zorvani.exe export writes for the preset. */
	Bytes exported ()
	{
		Program exporter;
		EXPECT_TRUE (
		    exporter.start ("export --preset \"" + presetPath.u8string () + "\" --syx \"" + syx.u8string () + "\""));
		EXPECT_EQ (exporter.wait (), 0) << exporter.output ();
		const Bytes bytes = readBytes (syx);
		EXPECT_GT (bytes.size (), 1000u);
		return bytes;
	}

	/** The application with the preset loaded, once its window and strip are there. */
	void startWithThePreset () { startWith ("--preset \"" + presetPath.u8string () + "\""); }

	/** The application with these arguments, once its window and strip are there. */
	void startWith (const std::string& arguments)
	{
		ASSERT_TRUE (app.start (arguments));
		ASSERT_TRUE (waitFor ([&] {
			return (window = windowOfProcess (app.process.dwProcessId, L"ZorvaniApplicationWindow")) != nullptr;
		})) << app.output ();
		ASSERT_TRUE (waitFor ([&] {
			return (strip = FindWindowExW (window, nullptr, L"ZorvaniPortStrip", nullptr)) != nullptr;
		})) << "the window has no strip";
	}

	/** Ctrl+Q with the window holding the keyboard; the exit code. */
	int quitWithCtrlQ ()
	{
		const auto xWindow = reinterpret_cast<uintptr_t> (GetPropW (window, L"__wine_x11_whole_window"));
		EXPECT_NE (xWindow, 0u);
		runUnixCommand ("xdotool windowfocus " + std::to_string (xWindow) + " && sleep 0.3 && xdotool key ctrl+q");
		return app.wait ();
	}

	std::wstring presetTitle () const
	{
		return L"zorvani-appwindow-" + std::to_wstring (GetCurrentProcessId ()) + L"-far - Zorvani";
	}

	bool statusShows (const std::wstring& text)
	{
		return waitFor ([&] { return windowText (strip).find (text) != std::wstring::npos; });
	}

	PresetContents preset = farPreset ();
	fs::path roaming;
	const fs::path log = scratch ("winmm.log");
	const fs::path presetPath = scratch ("far.vstpreset");
	const fs::path syx = scratch ("far.syx");
	const fs::path portsFile = scratch ("ports.txt");
	Program app;
	HWND window = nullptr;
	HWND strip = nullptr;
};

TEST_F (AppWindowTest, PortsChosenByClicksSendAllMatchesTheExportAndCtrlQSavesTheState)
{
	const Bytes expected = exported ();
	ASSERT_FALSE (HasFatalFailure ());
	startWithThePreset ();
	ASSERT_FALSE (HasFatalFailure ());
	// The title names the preset; the menus hold the ports from then on.
	const std::wstring title = L"zorvani-appwindow-" + std::to_wstring (GetCurrentProcessId ()) + L"-far - Zorvani";
	EXPECT_TRUE (waitFor ([&] { return windowText (window) == title; })) << fs::path (windowText (window)).u8string ();

	// The editor's size (its synth page at 100 %) and the strip below it.
	RECT client {}, stripPlace {};
	GetClientRect (window, &client);
	EXPECT_EQ (client.right, 752);
	EXPECT_EQ (client.bottom, 616 + kStripHeight);
	GetWindowRect (strip, &stripPlace);
	MapWindowPoints (nullptr, window, reinterpret_cast<POINT*> (&stripPlace), 2);
	EXPECT_EQ (stripPlace.top, 616);
	EXPECT_EQ (stripPlace.right - stripPlace.left, 752);

	// MIDI Out lists None and the two ports; the one another program holds says so.
	constexpr int kMidiOutMenu = 100;
	chooseInMenu (kMidiOutMenu, L"Zorvani: MIDI Out ports", 2);
	ASSERT_FALSE (HasFatalFailure ());
	EXPECT_TRUE (waitFor ([&] {
		return windowText (strip).find (
		           L"cannot open the MIDI port 'Zorvani Test Port B': port in use by another program") !=
		       std::wstring::npos;
	})) << fs::path (windowText (strip)).u8string ();

	// A port that opens gets the configuration in full, byte for byte the export of the same state
	// (once the start's own full send, to no port, has left the paced output: the status stops
	// counting it, and claims no full send for it).
	EXPECT_TRUE (waitFor ([&] { return windowText (strip).find (L"Sending ") == std::wstring::npos; }))
	    << fs::path (windowText (strip)).u8string ();
	EXPECT_EQ (windowText (strip).find (L"Last full send"), std::wstring::npos)
	    << fs::path (windowText (strip)).u8string ();
	chooseInMenu (kMidiOutMenu, L"Zorvani: MIDI Out ports", 1);
	ASSERT_FALSE (HasFatalFailure ());
	ASSERT_TRUE (waitFor ([&] { return receivedBytes (log).size () >= expected.size (); }))
	    << receivedBytes (log).size () << " of " << expected.size () << " bytes";
	Sleep (300); // nothing more comes
	EXPECT_TRUE (receivedBytes (log) == expected) << "the port got " << receivedBytes (log).size () << " bytes";
	EXPECT_NE (readText (roaming / L"settings").find ("midi-out=Zorvani Test Port A"), std::string::npos);
	EXPECT_TRUE (waitFor ([&] { return windowText (strip).find (L"Connected to Zorvani Test Port A") == 0; }))
	    << fs::path (windowText (strip)).u8string ();

	// SEND ALL in the editor: the same full send again, through the paced output.
	HWND editor = FindWindowExW (window, nullptr, L"ZorvaniUIFrameWindow", nullptr);
	ASSERT_NE (editor, nullptr);
	click (editor, {EditorProbe::kSendAll.x, EditorProbe::kSendAll.y});
	ASSERT_TRUE (waitFor ([&] { return receivedBytes (log).size () >= 2 * expected.size (); }))
	    << receivedBytes (log).size () << " of " << 2 * expected.size () << " bytes";
	Sleep (300);
	const Bytes received = receivedBytes (log);
	ASSERT_EQ (received.size (), 2 * expected.size ());
	EXPECT_TRUE (Bytes (received.begin () + static_cast<long> (expected.size ()), received.end ()) == expected);
	std::ifstream record (log);
	for (std::string line; std::getline (record, line);)
		EXPECT_NE (line.rfind ("FAULT", 0), 0u) << line;

	// Ctrl+Q with the window holding the keyboard: it ends, and the state written holds the preset.
	const auto xWindow = reinterpret_cast<uintptr_t> (GetPropW (window, L"__wine_x11_whole_window"));
	ASSERT_NE (xWindow, 0u);
	runUnixCommand ("xdotool windowfocus " + std::to_string (xWindow) + " && sleep 0.3 && xdotool key ctrl+q");
	EXPECT_EQ (app.wait (), 0) << app.output ();
	PresetContents saved;
	ASSERT_TRUE (readPresetBytes (readBytes (roaming / L"state.vstpreset"), saved)) << app.output ();
	EXPECT_TRUE (saved.componentState == preset.componentState);
}

TEST_F (AppWindowTest, ARememberedPortThatComesBackIsOpenedByItsNameAndGetsTheFullSend)
{
	const Bytes expected = exported ();
	ASSERT_FALSE (HasFatalFailure ());
	SetEnvironmentVariableW (L"ZORVANI_WINMM_BUSY", nullptr);
	// Port B was chosen in an earlier run; its device is unplugged now.
	fs::create_directories (roaming);
	std::ofstream (roaming / L"settings") << "midi-out=Zorvani Test Port B\n";
	std::ofstream (portsFile) << "1\n";
	SetEnvironmentVariableW (L"ZORVANI_WINMM_PORTS_FILE", portsFile.c_str ());
	startWithThePreset ();
	ASSERT_FALSE (HasFatalFailure ());
	EXPECT_TRUE (statusShows (L"Waiting for Zorvani Test Port B (not connected)"))
	    << fs::path (windowText (strip)).u8string ();
	// The start's own full send has left, to no port: no full send is claimed for it.
	EXPECT_TRUE (waitFor ([&] { return windowText (strip).find (L"Sending ") == std::wstring::npos; }))
	    << fs::path (windowText (strip)).u8string ();
	EXPECT_EQ (windowText (strip).find (L"Last full send"), std::wstring::npos)
	    << fs::path (windowText (strip)).u8string ();
	EXPECT_TRUE (receivedBytes (log).empty ());

	std::ofstream (portsFile) << "2\n"; // plugged in again
	ASSERT_TRUE (waitFor ([&] { return receivedBytes (log).size () >= expected.size (); }))
	    << receivedBytes (log).size () << " of " << expected.size () << " bytes";
	Sleep (300); // nothing more comes
	EXPECT_TRUE (receivedBytes (log) == expected) << "the port got " << receivedBytes (log).size () << " bytes";
	EXPECT_TRUE (statusShows (L"Connected to Zorvani Test Port B")) << fs::path (windowText (strip)).u8string ();

	// Closed as a window manager closes it.
	PostMessageW (window, WM_CLOSE, 0, 0);
	EXPECT_EQ (app.wait (), 0) << app.output ();
}

TEST_F (AppWindowTest, ASecondInstanceLeavesTheFirstOnesPortAloneAndSaysWhenThePortIsHeld)
{
	const Bytes expected = exported ();
	ASSERT_FALSE (HasFatalFailure ());
	SetEnvironmentVariableW (L"ZORVANI_WINMM_BUSY", nullptr);
	fs::create_directories (roaming);
	std::ofstream (roaming / L"settings") << "midi-out=Zorvani Test Port A\n";
	startWithThePreset ();
	ASSERT_FALSE (HasFatalFailure ());
	ASSERT_TRUE (waitFor ([&] { return receivedBytes (log).size () >= expected.size (); }))
	    << receivedBytes (log).size () << " of " << expected.size () << " bytes";

	// The second instance finds the state held; WinMM gives the port to one program at a time.
	SetEnvironmentVariableW (L"ZORVANI_WINMM_BUSY", L"Zorvani Test Port A");
	Program second;
	ASSERT_TRUE (second.start (""));
	HWND secondWindow = nullptr, secondStrip = nullptr;
	ASSERT_TRUE (waitFor ([&] {
		return (secondWindow = windowOfProcess (second.process.dwProcessId, L"ZorvaniApplicationWindow")) != nullptr;
	})) << second.output ();
	ASSERT_TRUE (waitFor ([&] {
		return (secondStrip = FindWindowExW (secondWindow, nullptr, L"ZorvaniPortStrip", nullptr)) != nullptr;
	}));
	EXPECT_TRUE (waitFor ([&] {
		const std::wstring text = windowText (secondStrip);
		return text.find (L"Second instance") == 0 && text.find (L"MIDI Out not connected") != std::wstring::npos &&
		       text.find (L"another Zorvani drives Zorvani Test Port A") != std::wstring::npos;
	})) << fs::path (windowText (secondStrip)).u8string ();

	// Picked in its strip, the port the first one holds is refused, and said so.
	strip = secondStrip;
	chooseInMenu (100, L"Zorvani: MIDI Out ports", 1);
	ASSERT_FALSE (HasFatalFailure ());
	EXPECT_TRUE (waitFor ([&] {
		return windowText (secondStrip).find (L"'Zorvani Test Port A': port in use by another program") !=
		       std::wstring::npos;
	})) << fs::path (windowText (secondStrip)).u8string ();
	Sleep (500);
	EXPECT_EQ (receivedBytes (log).size (), expected.size ()) << "the second instance reached the first one's port";
	EXPECT_NE (readText (roaming / L"settings").find ("midi-out=Zorvani Test Port A"), std::string::npos);
	PostMessageW (secondWindow, WM_CLOSE, 0, 0);
	EXPECT_EQ (second.wait (), 0) << second.output ();
	PostMessageW (window, WM_CLOSE, 0, 0);
	EXPECT_EQ (app.wait (), 0) << app.output ();
}

/** The client area's size of window, and where the strip lies in it. */
struct Layout
{
	RECT client {};
	RECT strip {};
};

Layout layoutOf (HWND window, HWND strip)
{
	Layout layout;
	GetClientRect (window, &layout.client);
	GetWindowRect (strip, &layout.strip);
	MapWindowPoints (nullptr, window, reinterpret_cast<POINT*> (&layout.strip), 2);
	return layout;
}

TEST (AppWindowDpi, TheEditorAndTheStripFollowTheScreensDensity)
{
	// The application in this process, its loop stepped here; wine never changes the density, so
	// the window is sent WM_DPICHANGED as Windows sends it, with a suggested rectangle.
	AppOptions options;
	options.statePath = scratch ("dpi-state.vstpreset").u8string ();
	options.settingsPath = scratch ("dpi-settings").u8string ();
	{
		Application app (options);
		ASSERT_TRUE (app.setUp ());
		const HWND window = windowOfProcess (GetCurrentProcessId (), L"ZorvaniApplicationWindow");
		ASSERT_NE (window, nullptr);
		const HWND strip = FindWindowExW (window, nullptr, L"ZorvaniPortStrip", nullptr);
		ASSERT_NE (strip, nullptr);
		auto stepFor = [&app] (int milliseconds) {
			const auto end = std::chrono::steady_clock::now () + std::chrono::milliseconds (milliseconds);
			while (std::chrono::steady_clock::now () < end)
				ASSERT_TRUE (app.step ());
		};
		struct Case
		{
			UINT dpi;
			int editorWidth, editorHeight, stripHeight;
		};
		const Case cases[] = {
		    {96, 752, 616, kStripHeight}, {120, 940, 770, 65}, {72, 564, 462, 39}, {96, 752, 616, kStripHeight}};
		UINT from = 96;
		for (const Case& test : cases)
		{
			RECT now {};
			GetWindowRect (window, &now);
			RECT suggested {now.left, now.top, now.left + MulDiv (now.right - now.left, test.dpi, from),
			                now.top + MulDiv (now.bottom - now.top, test.dpi, from)};
			if (test.dpi != from)
				SendMessageW (window, WM_DPICHANGED, MAKEWPARAM (test.dpi, test.dpi),
				              reinterpret_cast<LPARAM> (&suggested));
			from = test.dpi;
			stepFor (300);
			const Layout layout = layoutOf (window, strip);
			EXPECT_EQ (layout.client.right, test.editorWidth) << test.dpi << " dpi";
			EXPECT_EQ (layout.client.bottom, test.editorHeight + test.stripHeight) << test.dpi << " dpi";
			EXPECT_EQ (layout.strip.top, test.editorHeight) << test.dpi << " dpi";
			EXPECT_EQ (layout.strip.bottom - layout.strip.top, test.stripHeight) << test.dpi << " dpi";
			EXPECT_EQ (layout.strip.right - layout.strip.left, test.editorWidth) << test.dpi << " dpi";
		}
		EXPECT_EQ (app.shutDown (), 0);
	}
	std::error_code ignored;
	const fs::path state = fs::u8path (options.statePath);
	for (const fs::path& path : {state, fs::u8path (options.settingsPath),
	                             state.parent_path () / ("." + state.filename ().u8string () + ".lock")})
		fs::remove (path, ignored);
}

TEST_F (AppWindowTest, APresetThatDoesNotOpenIsNamedInTheWindowAndOneThatDidIsNamedAgainAfterARestart)
{
	// "Open with" on a file that is not there: the window opens and says so.
	const fs::path missing = scratch ("missing.vstpreset");
	startWith ("--preset \"" + missing.u8string () + "\"");
	ASSERT_FALSE (HasFatalFailure ());
	EXPECT_TRUE (statusShows (L"cannot open")) << fs::path (windowText (strip)).u8string ();
	EXPECT_EQ (quitWithCtrlQ (), 0) << app.output ();

	// A preset that opened is the current one at the next start, too.
	startWithThePreset ();
	ASSERT_FALSE (HasFatalFailure ());
	EXPECT_TRUE (waitFor ([&] { return windowText (window) == presetTitle (); }));
	EXPECT_EQ (quitWithCtrlQ (), 0) << app.output ();
	startWith ("");
	ASSERT_FALSE (HasFatalFailure ());
	EXPECT_TRUE (waitFor ([&] { return windowText (window) == presetTitle (); }))
	    << fs::path (windowText (window)).u8string ();
	EXPECT_EQ (quitWithCtrlQ (), 0) << app.output ();
}

} // namespace
} // namespace Zorvani
