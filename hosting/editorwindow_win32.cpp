// The host's window on Windows: a top-level Win32 window whose client area is
// the plug-in view's parent (kPlatformTypeHWND), and its screenshots through
// the Windows Imaging Component.
#include "hosting/editorwindow.h"
#include "hosting/win32toplevel.h"

#include "foundation/utf.h"
#include "foundation/win32com.h"
#include "foundation/win32dpi.h"
#include "foundation/win32windowclass.h"

#include <windows.h>
#include <wincodec.h>

namespace Zorvani {
namespace Host {

using namespace Steinberg;

namespace {

constexpr wchar_t kWindowClassName[] = L"ZorvaniHostWindow";
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

class Win32HostWindow : public NativeWindow, private IWin32TopLevelOwner
{
public:
	Win32HostWindow () = default;
	~Win32HostWindow () override { destroy (); }

	FIDString platformType () const override { return kPlatformTypeHWND; }

	bool create (int width, int height, const std::string& title) override
	{
		if (!registerTopLevelClass (kWindowClassName, nullptr))
			return false;
		// The window's own density is known once it exists: setClientSize measures anew.
		RECT frame = windowRectFor (width, height, Win32::systemDpi ());
		window = CreateWindowExW (0, kWindowClassName, toWide (title).c_str (), kWindowStyle, CW_USEDEFAULT,
		                          CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
		                          Win32::WindowClass::moduleHandle (), static_cast<IWin32TopLevelOwner*> (this));
		if (!window)
			return false;
		wantsClose = false;
		ShowWindow (window, SW_SHOWNORMAL);
		UpdateWindow (window);
		return true;
	}

	void destroy () override
	{
		if (!window)
			return;
		HWND closing = window;
		window = nullptr;
		DestroyWindow (closing);
	}

	void* parentHandle () const override { return window; }

	void setClientSize (int width, int height) override
	{
		RECT frame = windowRectFor (width, height, Win32::dpiOfWindow (window));
		SetWindowPos (window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
		              SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
	}

	ViewRect clientSize () const override
	{
		RECT client {};
		GetClientRect (window, &client);
		return ViewRect (0, 0, client.right - client.left, client.bottom - client.top);
	}

	bool closeRequested () const override { return wantsClose; }

	bool saveScreenshot (const std::string& path) const override;

	double scaleFactor () const override
	{
		return static_cast<double> (Win32::dpiOfWindow (window)) / Win32::kDefaultDpi;
	}

	void setScaleChangedCallback (std::function<void (double)> callback) override
	{
		scaleChanged = std::move (callback);
	}

private:
	static RECT windowRectFor (int width, int height, UINT dpi)
	{
		return Win32::windowRectForClient (RECT {0, 0, width, height}, kWindowStyle, 0, dpi);
	}

	void onCloseRequest () override { wantsClose = true; }

	// The window moved to a screen of another density (or that screen's scale was changed): it
	// takes the rectangle Windows suggests, which keeps it where the user put it, and the view
	// learns its new scale, whereupon it asks for its size there (resizeView).
	void onDensityChange (UINT dpi, const RECT& suggested) override
	{
		if (!window)
			return;
		takeSuggestedRect (window, suggested);
		if (scaleChanged)
			scaleChanged (static_cast<double> (dpi) / Win32::kDefaultDpi);
	}

	HWND window = nullptr;
	bool wantsClose = false;
	std::function<void (double)> scaleChanged;
	// COM for the imaging component; a host's main thread is a single-threaded apartment.
	// Declared last, so that the thread leaves it first, once the window is destroyed.
	Win32::ComApartment apartment {COINIT_APARTMENTTHREADED};
};

bool Win32HostWindow::saveScreenshot (const std::string& path) const
{
	ViewRect size = clientSize ();
	const int width = size.getWidth ();
	const int height = size.getHeight ();
	if (width <= 0 || height <= 0)
		return false;

	// Copy the client area, the plug-in's child window included, into top-down 32-bit pixels.
	BITMAPINFO info {};
	info.bmiHeader.biSize = sizeof (info.bmiHeader);
	info.bmiHeader.biWidth = width;
	info.bmiHeader.biHeight = -height;
	info.bmiHeader.biPlanes = 1;
	info.bmiHeader.biBitCount = 32;
	info.bmiHeader.biCompression = BI_RGB;
	void* pixels = nullptr;
	HDC windowDc = GetDC (window);
	HDC memoryDc = CreateCompatibleDC (windowDc);
	HBITMAP bitmap = CreateDIBSection (windowDc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
	bool copied = false;
	if (memoryDc && bitmap)
	{
		HGDIOBJ previous = SelectObject (memoryDc, bitmap);
		copied = BitBlt (memoryDc, 0, 0, width, height, windowDc, 0, 0, SRCCOPY) != FALSE;
		GdiFlush ();
		SelectObject (memoryDc, previous);
	}

	bool written = false;
	if (copied)
	{
		Win32::ComPtr<IWICImagingFactory> factory;
		Win32::ComPtr<IWICStream> stream;
		Win32::ComPtr<IWICBitmapEncoder> encoder;
		Win32::ComPtr<IWICBitmapFrameEncode> frame;
		WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGR;
		UINT stride = static_cast<UINT> (width) * 4;
		written = SUCCEEDED (CoCreateInstance (CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
		                                       IID_PPV_ARGS (&factory))) &&
		          SUCCEEDED (factory->CreateStream (&stream)) &&
		          SUCCEEDED (stream->InitializeFromFilename (toWide (path).c_str (), GENERIC_WRITE)) &&
		          SUCCEEDED (factory->CreateEncoder (GUID_ContainerFormatPng, nullptr, &encoder)) &&
		          SUCCEEDED (encoder->Initialize (stream.Get (), WICBitmapEncoderNoCache)) &&
		          SUCCEEDED (encoder->CreateNewFrame (&frame, nullptr)) && SUCCEEDED (frame->Initialize (nullptr)) &&
		          SUCCEEDED (frame->SetSize (static_cast<UINT> (width), static_cast<UINT> (height))) &&
		          SUCCEEDED (frame->SetPixelFormat (&format)) && format == GUID_WICPixelFormat32bppBGR &&
		          SUCCEEDED (frame->WritePixels (static_cast<UINT> (height), stride,
		                                         stride * static_cast<UINT> (height), static_cast<BYTE*> (pixels))) &&
		          SUCCEEDED (frame->Commit ()) && SUCCEEDED (encoder->Commit ());
	}
	if (bitmap)
		DeleteObject (bitmap);
	if (memoryDc)
		DeleteDC (memoryDc);
	ReleaseDC (window, windowDc);
	return written;
}

} // namespace

std::unique_ptr<NativeWindow> createNativeWindow (const std::string&, RunLoop&)
{
	return std::make_unique<Win32HostWindow> ();
}

} // namespace Host
} // namespace Zorvani
