#include "ui/platform/win32/win32window.h"

#include "ui/d2d/d2ddrawcontext.h"
#include "ui/frame.h"
#include "ui/platform/win32/win32runloop.h"

#include "foundation/win32dpi.h"

#include <windowsx.h>

namespace Zorvani::UI {
namespace {

int32_t modifiersFromKeyboard ()
{
	int32_t buttons = 0;
	if (GetKeyState (VK_SHIFT) < 0)
		buttons |= kShift;
	if (GetKeyState (VK_CONTROL) < 0)
		buttons |= kControl;
	if (GetKeyState (VK_MENU) < 0)
		buttons |= kAlt;
	return buttons;
}

int32_t buttonsFromWParam (WPARAM wParam)
{
	int32_t buttons = modifiersFromKeyboard ();
	if (wParam & MK_LBUTTON)
		buttons |= kLButton;
	if (wParam & MK_MBUTTON)
		buttons |= kMButton;
	if (wParam & MK_RBUTTON)
		buttons |= kRButton;
	return buttons;
}

int32_t buttonOfMessage (UINT message)
{
	switch (message)
	{
		case WM_LBUTTONDOWN:
		case WM_LBUTTONDBLCLK:
		case WM_LBUTTONUP: return kLButton;
		case WM_MBUTTONDOWN:
		case WM_MBUTTONDBLCLK:
		case WM_MBUTTONUP: return kMButton;
		default: return kRButton;
	}
}

int32_t keyModifiers ()
{
	int32_t modifiers = 0;
	if (GetKeyState (VK_SHIFT) < 0)
		modifiers |= kModifierShift;
	if (GetKeyState (VK_CONTROL) < 0)
		modifiers |= kModifierControl;
	if (GetKeyState (VK_MENU) < 0)
		modifiers |= kModifierAlternate;
	return modifiers;
}

// Ctrl with a letter, a digit, plus or minus is a command (Ctrl+Z, Ctrl+plus), for which no
// WM_CHAR brings a printable character. Ctrl+Alt is AltGr, which types characters instead.
char32_t commandCharacter (WPARAM key, int32_t modifiers)
{
	if ((modifiers & kModifierControl) == 0 || (modifiers & kModifierAlternate) != 0)
		return 0;
	if (key >= 'A' && key <= 'Z')
		return static_cast<char32_t> (U'a' + (key - 'A'));
	if (key >= '0' && key <= '9')
		return static_cast<char32_t> (key);
	if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)
		return static_cast<char32_t> (U'0' + (key - VK_NUMPAD0));
	switch (key)
	{
		case VK_OEM_PLUS:
		case VK_ADD: return U'+';
		case VK_OEM_MINUS:
		case VK_SUBTRACT: return U'-';
		default: return 0;
	}
}

VirtualKey virtualKeyFromWindows (WPARAM key, LPARAM lParam)
{
	constexpr LPARAM kExtendedKey = 1 << 24; // Enter of the numeric keypad
	switch (key)
	{
		case VK_BACK: return kVirtualKeyBack;
		case VK_TAB: return kVirtualKeyTab;
		case VK_PRIOR: return kVirtualKeyPageUp;
		case VK_NEXT: return kVirtualKeyPageDown;
		case VK_RETURN: return (lParam & kExtendedKey) ? kVirtualKeyEnter : kVirtualKeyReturn;
		case VK_ESCAPE: return kVirtualKeyEscape;
		case VK_SPACE: return kVirtualKeySpace;
		case VK_END: return kVirtualKeyEnd;
		case VK_HOME: return kVirtualKeyHome;
		case VK_LEFT: return kVirtualKeyLeft;
		case VK_UP: return kVirtualKeyUp;
		case VK_RIGHT: return kVirtualKeyRight;
		case VK_DOWN: return kVirtualKeyDown;
		case VK_DELETE: return kVirtualKeyDelete;
		default: return kVirtualKeyNone;
	}
}

CPoint pointFromLParam (LPARAM lParam) { return CPoint (GET_X_LPARAM (lParam), GET_Y_LPARAM (lParam)); }

} // namespace

// Double clicks arrive as WM_xBUTTONDBLCLK only for classes with CS_DBLCLKS.
Win32::WindowClass& Win32Window::frameWindowClass ()
{
	static Win32::WindowClass windowClass (L"ZorvaniUIFrameWindow", &Win32Window::windowProcedure, CS_DBLCLKS);
	return windowClass;
}

std::unique_ptr<Win32Window> Win32Window::create (CFrame& frame, HWND parent)
{
	std::unique_ptr<Win32Window> window (new Win32Window (frame));
	if (!window->openWindow (parent))
		return nullptr;
	return window;
}

Win32Window::Win32Window (CFrame& owner) : frame (owner) {}

Win32Window::~Win32Window ()
{
	if (window)
	{
		if (GetCapture () == window)
			ReleaseCapture ();
		// The host may have destroyed its window, and ours with it, already (WM_NCDESTROY then
		// cleared window).
		SetWindowLongPtrW (window, GWLP_USERDATA, 0);
		DestroyWindow (window);
	}
	renderTarget.Reset ();
	if (classAcquired)
		frameWindowClass ().release ();
}

bool Win32Window::openWindow (HWND parent)
{
	if (!parent || !IsWindow (parent))
		return false;
	resources = Direct2DResources::acquire ();
	if (!resources)
		return false;
	classAcquired = frameWindowClass ().acquire ();
	if (!classAcquired)
		return false;
	auto size = frame.getViewSize ();
	int width = std::max (1, static_cast<int> (size.getWidth ()));
	int height = std::max (1, static_cast<int> (size.getHeight ()));
	window = CreateWindowExW (0, frameWindowClass ().getName (), L"",
	                          WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, width, height, parent,
	                          nullptr, Win32::WindowClass::moduleHandle (), this);
	if (!window)
		return false;
	lastScale = getScaleFactor ();
	return true;
}

LRESULT CALLBACK Win32Window::windowProcedure (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	if (message == WM_NCCREATE)
	{
		auto create = reinterpret_cast<CREATESTRUCTW*> (lParam);
		SetWindowLongPtrW (window, GWLP_USERDATA, reinterpret_cast<LONG_PTR> (create->lpCreateParams));
	}
	auto self = reinterpret_cast<Win32Window*> (GetWindowLongPtrW (window, GWLP_USERDATA));
	if (message == WM_NCDESTROY && self)
	{
		SetWindowLongPtrW (window, GWLP_USERDATA, 0);
		self->window = nullptr;
		self->renderTarget.Reset ();
	}
	if (!self || !self->window)
		return DefWindowProcW (window, message, wParam, lParam);
	return self->handleMessage (message, wParam, lParam);
}

LRESULT Win32Window::handleMessage (UINT message, WPARAM wParam, LPARAM lParam)
{
	switch (message)
	{
		case WM_PAINT: paint (); return 0;
		case WM_ERASEBKGND: return 1; // every pixel is painted in WM_PAINT: no flicker
		case WM_LBUTTONDOWN:
		case WM_MBUTTONDOWN:
		case WM_RBUTTONDOWN:
		case WM_LBUTTONDBLCLK:
		case WM_MBUTTONDBLCLK:
		case WM_RBUTTONDBLCLK: onButtonDown (message, wParam, lParam); return 0;
		case WM_LBUTTONUP:
		case WM_MBUTTONUP:
		case WM_RBUTTONUP: onButtonUp (message, wParam, lParam); return 0;
		case WM_MOUSEMOVE: onMouseMove (wParam, lParam); return 0;
		case WM_MOUSELEAVE:
			trackingMouse = false;
			frame.onMouseExited ();
			return 0;
		case WM_CAPTURECHANGED: dragging = false; return 0;
		case WM_MOUSEWHEEL:
		case WM_MOUSEHWHEEL: onWheel (message, wParam, lParam); return 0;
		case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DLGC_WANTCHARS; // Tab and Enter too, in dialogs
		case WM_KEYDOWN:
			if (onKeyDown (wParam, lParam))
				return 0;
			break;
		case WM_CHAR:
			if (onCharacter (wParam))
				return 0;
			break;
		// A child window (the frame's always is one) gets only the second, once its top-level
		// window has taken the new density.
		case WM_DPICHANGED:
		case WM_DPICHANGED_AFTERPARENT: onScaleChanged (); break;
		default: break;
	}
	return DefWindowProcW (window, message, wParam, lParam);
}

void Win32Window::invalidRect (const CRect& rect)
{
	RECT bounds {static_cast<LONG> (rect.left), static_cast<LONG> (rect.top), static_cast<LONG> (rect.right),
	             static_cast<LONG> (rect.bottom)};
	InvalidateRect (window, &bounds, FALSE);
}

void Win32Window::setSize (int width, int height)
{
	SetWindowPos (window, nullptr, 0, 0, std::max (1, width), std::max (1, height),
	              SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

double Win32Window::getScaleFactor () const
{
	return static_cast<double> (Win32::dpiOfWindow (window)) / Win32::kDefaultDpi;
}

void Win32Window::setScaleFactorChangedCallback (std::function<void (double)> callback)
{
	scaleChanged = std::move (callback);
}

void Win32Window::onScaleChanged ()
{
	auto scale = getScaleFactor ();
	if (scale == lastScale)
		return;
	lastScale = scale;
	if (scaleChanged)
		scaleChanged (scale);
}

// One DC render target for the window's life, bound anew to each paint DC. An
// ID2D1HwndRenderTarget would be the usual choice, but on a WS_CHILD window wine shows nothing
// but black with it, while a DC render target draws there as on Windows.
bool Win32Window::ensureRenderTarget ()
{
	if (renderTarget)
		return true;
	auto properties = D2D1::RenderTargetProperties (
	    D2D1_RENDER_TARGET_TYPE_DEFAULT, D2D1::PixelFormat (DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE), 96.f,
	    96.f); // one unit one pixel: the frame's zoom does all scaling
	if (FAILED (resources->getFactory ()->CreateDCRenderTarget (&properties, &renderTarget)))
		return false;
	renderTarget->SetTextAntialiasMode (D2D1_TEXT_ANTIALIAS_MODE_CLEARTYPE);
	return true;
}

// Windows keeps the update region: every rectangle the frame invalidated went into it through
// invalidRect, so the frame's own list is only emptied here. Only the update rectangle is bound
// and drawn.
void Win32Window::paint ()
{
	PAINTSTRUCT paintStruct;
	HDC dc = BeginPaint (window, &paintStruct);
	frame.takeDirtyRegion ();
	const RECT& update = paintStruct.rcPaint;
	if (dc && update.right > update.left && update.bottom > update.top && ensureRenderTarget () &&
	    SUCCEEDED (renderTarget->BindDC (dc, &update)))
	{
		renderTarget->BeginDraw ();
		renderTarget->SetTransform (
		    D2D1::Matrix3x2F::Translation (static_cast<float> (-update.left), static_cast<float> (-update.top)));
		{
			D2DDrawContext context (renderTarget.Get (), resources);
			frame.drawRect (context, CRect (update.left, update.top, update.right, update.bottom));
		}
		renderTarget->SetTransform (D2D1::Matrix3x2F::Identity ());
		if (renderTarget->EndDraw () == static_cast<HRESULT> (D2DERR_RECREATE_TARGET))
		{
			renderTarget.Reset ();
			InvalidateRect (window, nullptr, FALSE);
		}
	}
	EndPaint (window, &paintStruct);
}

void Win32Window::onButtonDown (UINT message, WPARAM wParam, LPARAM lParam)
{
	// Keys and the wheel go to the window of the last click, as in any Windows program.
	if (GetFocus () != window)
		SetFocus (window);
	auto where = pointFromLParam (lParam);
	int32_t buttons = buttonsFromWParam (wParam) | buttonOfMessage (message);
	if (message == WM_LBUTTONDBLCLK || message == WM_MBUTTONDBLCLK || message == WM_RBUTTONDBLCLK)
		buttons |= kDoubleClick;
	auto result = frame.onMouseDown (where, buttons);
	// The view that took the press gets every move and the release, even outside the window.
	if (result == kMouseEventHandled && window && GetCapture () != window)
	{
		SetCapture (window);
		dragging = true;
	}
}

void Win32Window::onButtonUp (UINT message, WPARAM wParam, LPARAM lParam)
{
	auto where = pointFromLParam (lParam);
	frame.onMouseUp (where,
	                 (buttonsFromWParam (wParam) & ~(kLButton | kMButton | kRButton)) | buttonOfMessage (message));
	if (window && dragging && !(wParam & (MK_LBUTTON | MK_MBUTTON | MK_RBUTTON)))
		ReleaseCapture ();
}

void Win32Window::onMouseMove (WPARAM wParam, LPARAM lParam)
{
	if (!trackingMouse)
	{
		TRACKMOUSEEVENT track {sizeof (TRACKMOUSEEVENT), TME_LEAVE, window, 0};
		trackingMouse = TrackMouseEvent (&track) != FALSE;
	}
	auto where = pointFromLParam (lParam);
	frame.onMouseMoved (where, buttonsFromWParam (wParam));
}

// Wheel positions are screen coordinates. A notch is WHEEL_DELTA; the toolkit counts notches,
// positive up and, like X11's wheel buttons, positive to the left.
void Win32Window::onWheel (UINT message, WPARAM wParam, LPARAM lParam)
{
	POINT position {GET_X_LPARAM (lParam), GET_Y_LPARAM (lParam)};
	ScreenToClient (window, &position);
	float notches = static_cast<float> (GET_WHEEL_DELTA_WPARAM (wParam)) / WHEEL_DELTA;
	auto modifiers = buttonsFromWParam (GET_KEYSTATE_WPARAM (wParam)) & ~(kLButton | kMButton | kRButton);
	if (message == WM_MOUSEWHEEL)
		frame.onWheel (CPoint (position.x, position.y), kMouseWheelAxisY, notches, modifiers);
	else
		frame.onWheel (CPoint (position.x, position.y), kMouseWheelAxisX, -notches, modifiers);
}

// Keys that edit (cursor keys, Backspace, Enter...) come as WM_KEYDOWN; typed characters as
// WM_CHAR, already translated by the keyboard layout.
bool Win32Window::onKeyDown (WPARAM wParam, LPARAM lParam)
{
	VstKeyCode key;
	key.virt = virtualKeyFromWindows (wParam, lParam);
	key.modifier = keyModifiers ();
	if (key.virt == kVirtualKeyNone)
		key.character = commandCharacter (wParam, key.modifier);
	if (key.virt == kVirtualKeyNone && key.character == 0)
		return false;
	return frame.onKeyDown (key) == 1;
}

// UTF-16 units; a character outside the basic plane comes as two messages, a surrogate pair.
// Control characters (Backspace, Tab, Enter, Escape, Ctrl+letter) and the space are keys of
// onKeyDown. The modifiers are not passed on: the layout has already applied them, and AltGr
// (Ctrl+Alt) is how many layouts type '@' or '{'.
bool Win32Window::onCharacter (WPARAM wParam)
{
	auto unit = static_cast<wchar_t> (wParam);
	char32_t character = unit;
	if (unit >= 0xD800 && unit <= 0xDBFF)
	{
		pendingHighSurrogate = unit;
		return true;
	}
	if (unit >= 0xDC00 && unit <= 0xDFFF)
	{
		if (!pendingHighSurrogate)
			return true;
		character = 0x10000 + ((static_cast<char32_t> (pendingHighSurrogate) - 0xD800) << 10) + (unit - 0xDC00);
	}
	pendingHighSurrogate = 0;
	if (character <= 0x20 || character == 0x7F)
		return false;
	VstKeyCode key;
	key.character = character;
	return frame.onKeyDown (key) == 1;
}

// TrackPopupMenu runs its own message loop until the user chooses or dismisses the menu.
std::optional<int32_t> Win32Window::showPopupMenu (const std::vector<PopupMenuEntry>& entries, const CRect& anchor,
                                                   int32_t current)
{
	HMENU menu = CreatePopupMenu ();
	if (!menu)
		return std::nullopt;
	for (size_t i = 0; i < entries.size (); ++i)
	{
		if (entries[i].separator)
			AppendMenuW (menu, MF_SEPARATOR, 0, nullptr);
		else
			AppendMenuW (menu, MF_STRING | (static_cast<int32_t> (i) == current ? MF_CHECKED : 0), i + 1,
			             toWide (entries[i].title).c_str ());
	}
	POINT position {static_cast<LONG> (anchor.left), static_cast<LONG> (anchor.bottom)};
	ClientToScreen (window, &position);
	auto chosen = TrackPopupMenu (menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON,
	                              position.x, position.y, 0, window, nullptr);
	DestroyMenu (menu);
	return chosen > 0 ? static_cast<int32_t> (chosen - 1) : -1;
}

std::unique_ptr<IPlatformWindow> createPlatformWindow (CFrame& frame, void* parent, PlatformType type,
                                                       IPlatformRunLoop&)
{
	if (type != PlatformType::kHWND)
		return nullptr;
	return Win32Window::create (frame, static_cast<HWND> (parent));
}

std::unique_ptr<IPlatformRunLoop> createPlatformRunLoop ()
{
	auto loop = std::make_unique<Win32RunLoop> ();
	if (!loop->isValid ())
		return nullptr;
	return loop;
}

} // namespace Zorvani::UI
