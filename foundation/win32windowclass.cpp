#include "foundation/win32windowclass.h"

namespace Zorvani::UI {

Win32WindowClass::Win32WindowClass (const wchar_t* className, WNDPROC windowProcedure, UINT classStyle)
: name (className), procedure (windowProcedure), style (classStyle)
{}

HINSTANCE Win32WindowClass::moduleHandle ()
{
	HMODULE module = nullptr;
	GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
	                    reinterpret_cast<LPCWSTR> (&Win32WindowClass::moduleHandle), &module);
	return module;
}

bool Win32WindowClass::acquire ()
{
	if (users == 0)
	{
		WNDCLASSEXW windowClass {};
		windowClass.cbSize = sizeof (windowClass);
		windowClass.style = style;
		windowClass.lpfnWndProc = procedure;
		windowClass.hInstance = moduleHandle ();
		windowClass.hCursor = LoadCursorW (nullptr, reinterpret_cast<LPCWSTR> (IDC_ARROW));
		windowClass.lpszClassName = name;
		if (!RegisterClassExW (&windowClass))
			return false;
	}
	++users;
	return true;
}

void Win32WindowClass::release ()
{
	if (users > 0 && --users == 0)
		UnregisterClassW (name, moduleHandle ());
}

} // namespace Zorvani::UI
