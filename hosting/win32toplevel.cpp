#include "hosting/win32toplevel.h"

#include "foundation/win32windowclass.h"

namespace Zorvani {
namespace Host {
namespace {

LRESULT CALLBACK topLevelProcedure (HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
	if (message == WM_NCCREATE)
	{
		auto* create = reinterpret_cast<CREATESTRUCTW*> (lParam);
		SetWindowLongPtrW (hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR> (create->lpCreateParams));
	}
	auto* owner = reinterpret_cast<IWin32TopLevelOwner*> (GetWindowLongPtrW (hwnd, GWLP_USERDATA));
	if (message == WM_CLOSE && owner)
	{
		owner->onCloseRequest ();
		return 0;
	}
	// The new density in both words of wParam (x and y are always the same), the suggested
	// window rectangle in lParam.
	if (message == WM_DPICHANGED && owner && HIWORD (wParam) != 0)
	{
		owner->onDensityChange (HIWORD (wParam), *reinterpret_cast<const RECT*> (lParam));
		return 0;
	}
	return DefWindowProcW (hwnd, message, wParam, lParam);
}

} // namespace

bool registerTopLevelClass (const wchar_t* className, HICON icon)
{
	const Win32::WindowClass windowClass (className, &topLevelProcedure, 0, icon,
	                                      static_cast<HBRUSH> (GetStockObject (BLACK_BRUSH)));
	return windowClass.keep ();
}

void takeSuggestedRect (HWND window, const RECT& suggested)
{
	SetWindowPos (window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
	              suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace Host
} // namespace Zorvani
