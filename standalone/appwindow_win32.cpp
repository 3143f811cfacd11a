// The application's window on Windows: a top-level Win32 window whose client
// area holds the editor's view (kPlatformTypeHWND) and the strip below it. The
// program is per-monitor DPI aware by its manifest: the view is told the
// scale of the screen the window is on, before it is attached and whenever
// the window moves to a screen of another density.
#include "standalone/appwindow.h"

#include "hosting/win32toplevel.h"

#include "foundation/utf.h"
#include "foundation/win32com.h"
#include "foundation/win32dpi.h"
#include "foundation/win32windowclass.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <windows.h>

#include <cmath>
#include <optional>

namespace Zorvani {

using namespace Steinberg;

namespace {

constexpr wchar_t kWindowClassName[] = L"ZorvaniApplicationWindow";
// The editor decides the size (its page and zoom): the user does not drag the frame.
constexpr DWORD kWindowStyle = (WS_OVERLAPPEDWINDOW & ~(WS_THICKFRAME | WS_MAXIMIZEBOX)) | WS_CLIPCHILDREN;

class Win32AppWindow : public AppWindow, private Host::IWin32TopLevelOwner
{
public:
	Win32AppWindow () = default;
	~Win32AppWindow () override
	{
		close ();
		runLoop.beforeDispatch = nullptr;
	}
	Win32AppWindow (const Win32AppWindow&) = delete;
	Win32AppWindow& operator= (const Win32AppWindow&) = delete;

	bool connect () override
	{
		// The system's file dialogs and the toolkit's imaging are COM; this is the user interface's thread.
		if (!apartment || !apartment->isEntered ())
			apartment.emplace (COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
		runLoop.beforeDispatch = [this] (const MSG& message) { return takeShortcut (message); };
		return Host::registerTopLevelClass (kWindowClassName, LoadIconW (nullptr, reinterpret_cast<LPCWSTR> (IDI_APPLICATION)));
	}

	bool open (IPlugView* plugView, const std::string& title) override;
	void setTitle (const std::string& title) override
	{
		if (window && title != currentTitle)
			SetWindowTextW (window, toWide (title).c_str ());
		currentTitle = title;
	}
	bool screenSize (int& width, int& height) const override;
	void close () override;
	bool isOpen () const override { return window != nullptr; }
	void* nativeHandle () const override { return window; }
	double scaleFactor () const override { return static_cast<double> (density ()) / Win32::kDefaultDpi; }
	void processEvents () override {} // the run loop dispatches the window's messages

	//---IPlugFrame---
	tresult PLUGIN_API resizeView (IPlugView* requester, ViewRect* newSize) override;

private:
	// The application decides when the window goes: it saves and detaches the view first.
	void onCloseRequest () override { wantsClose = true; }
	void onDensityChange (UINT newDpi, const RECT& suggested) override;
	bool takeShortcut (const MSG& message);
	int stripPixels () const { return static_cast<int> (std::lround (stripHeight * scaleFactor ())); }
	void setClientSize (int width, int height);
	void applyContentScale (double scale);
	UINT density () const { return dpi ? dpi : window ? Win32::dpiOfWindow (window) : Win32::systemDpi (); }

	HWND window = nullptr;
	/** The density WM_DPICHANGED told last; until then the window's own. */
	UINT dpi = 0;
	std::string currentTitle;
	// Declared last, so that the thread leaves it first, once the window is closed.
	std::optional<Win32::ComApartment> apartment;
};

bool Win32AppWindow::takeShortcut (const MSG& message)
{
	// Ctrl with S, O or Q, whichever of the window's children has the keys (the editor's); Ctrl+Alt
	// is AltGr, which types characters.
	if (message.message != WM_KEYDOWN || !window || (message.hwnd != window && !IsChild (window, message.hwnd)))
		return false;
	if (GetKeyState (VK_CONTROL) >= 0 || GetKeyState (VK_MENU) < 0)
		return false;
	if (message.wParam != 'S' && message.wParam != 'O' && message.wParam != 'Q')
		return false;
	onShortcut (static_cast<char> (message.wParam - 'A' + 'a'));
	return true;
}

bool Win32AppWindow::open (IPlugView* plugView, const std::string& title)
{
	if (!plugView || window || plugView->isPlatformTypeSupported (kPlatformTypeHWND) != kResultTrue)
		return false;
	ViewRect size {};
	plugView->getSize (&size);
	const int width = size.getWidth () > 0 ? size.getWidth () : 400;
	const int height = size.getHeight () > 0 ? size.getHeight () : 300;
	const RECT frame =
	    Win32::windowRectForClient (RECT {0, 0, width, height + stripHeight}, kWindowStyle, 0, Win32::systemDpi ());
	window = CreateWindowExW (0, kWindowClassName, toWide (title).c_str (), kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
	                          frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
	                          Win32::WindowClass::moduleHandle (), static_cast<Host::IWin32TopLevelOwner*> (this));
	if (!window)
		return false;
	currentTitle = title;
	wantsClose = false;
	adoptView (plugView);
	// Before the view is attached, so that it opens at the screen's scale; it answers with resizeView.
	if (scaleFactor () != 1.)
		applyContentScale (scaleFactor ());
	if (view->attached (window, kPlatformTypeHWND) != kResultOk)
	{
		releaseView (false);
		DestroyWindow (window);
		window = nullptr;
		return false;
	}
	view->getSize (&size);
	setClientSize (size.getWidth (), size.getHeight ());
	ShowWindow (window, SW_SHOWNORMAL);
	UpdateWindow (window);
	return true;
}

void Win32AppWindow::close ()
{
	releaseView (true);
	if (window)
	{
		HWND closing = window;
		window = nullptr;
		DestroyWindow (closing);
	}
	dpi = 0;
}

bool Win32AppWindow::screenSize (int& width, int& height) const
{
	// The work area (the screen without the task bar) of the screen the window opens on, in
	// layout pixels: the editor's zooms are measured in those.
	RECT area {};
	if (!SystemParametersInfoW (SPI_GETWORKAREA, 0, &area, 0))
		return false;
	const double scale = scaleFactor ();
	width = static_cast<int> ((area.right - area.left) / scale);
	height = static_cast<int> ((area.bottom - area.top) / scale);
	return true;
}

void Win32AppWindow::setClientSize (int width, int height)
{
	// The frame as the window system draws it for this window.
	const RECT frame = Win32::windowRectForClient (RECT {0, 0, width, height + stripPixels ()}, kWindowStyle, 0,
	                                               Win32::dpiOfWindow (window));
	SetWindowPos (window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
	              SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

tresult PLUGIN_API Win32AppWindow::resizeView (IPlugView* requester, ViewRect* newSize)
{
	if (!requester || !newSize || newSize->getWidth () <= 0 || newSize->getHeight () <= 0)
		return kInvalidArgument;
	if (window)
		setClientSize (newSize->getWidth (), newSize->getHeight ());
	const tresult result = requester->onSize (newSize);
	if (onEditorResized)
		onEditorResized (newSize->getWidth (), newSize->getHeight ());
	return result;
}

void Win32AppWindow::applyContentScale (double scale)
{
	FUnknownPtr<IPlugViewContentScaleSupport> scaling (view);
	if (scaling)
		scaling->setContentScaleFactor (static_cast<IPlugViewContentScaleSupport::ScaleFactor> (scale));
}

// The window moved to a screen of another density: it takes the place Windows suggests, and the
// view learns its new scale, whereupon it asks for its size there (resizeView), the strip with it.
void Win32AppWindow::onDensityChange (UINT newDpi, const RECT& suggested)
{
	if (!window)
		return;
	dpi = newDpi;
	Host::takeSuggestedRect (window, suggested);
	if (view)
		applyContentScale (scaleFactor ());
}

} // namespace

std::unique_ptr<AppWindow> createAppWindow () { return std::make_unique<Win32AppWindow> (); }

} // namespace Zorvani
