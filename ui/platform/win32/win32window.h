// The frame's window on Windows: a child window (WS_CHILD) of the host's window. It paints in
// WM_PAINT through a Direct2D DC render target bound to the paint DC, takes the mouse (captured
// during drags) and the keyboard, and offers the system's pop-up menus. Its timers run on the
// run loop the frame was opened with (Win32RunLoop where the host has none).
#pragma once

#include "ui/d2d/d2dresources.h"
#include "ui/platformwindow.h"

#include "foundation/win32windowclass.h"

#include <windows.h>

namespace Zorvani::UI {

class Win32Window : public IPlatformWindow
{
public:
	// Answers null when the window cannot be made (no such parent, no Direct2D).
	static std::unique_ptr<Win32Window> create (CFrame& frame, HWND parent);
	~Win32Window () override;

	void invalidRect (const CRect& rect) override;
	void setSize (int width, int height) override;
	void* getNativeHandle () const override { return window; }
	double getScaleFactor () const override;
	void setScaleFactorChangedCallback (std::function<void (double)> callback) override;
	std::optional<int32_t> showPopupMenu (const std::vector<PopupMenuEntry>& entries, const CRect& anchor,
	                                      int32_t current) override;

	HWND getWindow () const { return window; }

private:
	explicit Win32Window (CFrame& frame);
	static Win32::WindowClass& frameWindowClass ();
	bool openWindow (HWND parent);
	static LRESULT CALLBACK windowProcedure (HWND window, UINT message, WPARAM wParam, LPARAM lParam);
	LRESULT handleMessage (UINT message, WPARAM wParam, LPARAM lParam);

	void paint ();
	bool ensureRenderTarget ();
	void onButtonDown (UINT message, WPARAM wParam, LPARAM lParam);
	void onButtonUp (UINT message, WPARAM wParam, LPARAM lParam);
	void onMouseMove (WPARAM wParam, LPARAM lParam);
	void onWheel (UINT message, WPARAM wParam, LPARAM lParam);
	bool onKeyDown (WPARAM wParam, LPARAM lParam);
	bool onCharacter (WPARAM wParam);
	void onScaleChanged ();

	CFrame& frame;
	HWND window = nullptr;
	std::shared_ptr<Direct2DResources> resources;
	ComPtr<ID2D1DCRenderTarget> renderTarget;
	std::function<void (double)> scaleChanged;
	double lastScale = 1.;
	bool trackingMouse = false;
	bool dragging = false;
	wchar_t pendingHighSurrogate = 0;
	bool classAcquired = false;
};

} // namespace Zorvani::UI
