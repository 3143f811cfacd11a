#include "foundation/win32windowclass.h"

namespace Zorvani::Win32 {

WindowClass::WindowClass (const wchar_t* className, WNDPROC windowProcedure, UINT classStyle, HICON classIcon,
                          HBRUSH backgroundBrush)
: name (className), procedure (windowProcedure), style (classStyle), icon (classIcon), background (backgroundBrush)
{}

HINSTANCE WindowClass::moduleHandle ()
{
	HMODULE module = nullptr;
	GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
	                    reinterpret_cast<LPCWSTR> (&WindowClass::moduleHandle), &module);
	return module;
}

bool WindowClass::registerClass () const
{
	WNDCLASSEXW windowClass {};
	windowClass.cbSize = sizeof (windowClass);
	windowClass.style = style;
	windowClass.lpfnWndProc = procedure;
	windowClass.hInstance = moduleHandle ();
	windowClass.hIcon = icon;
	windowClass.hCursor = LoadCursorW (nullptr, reinterpret_cast<LPCWSTR> (IDC_ARROW));
	windowClass.hbrBackground = background;
	windowClass.lpszClassName = name;
	return RegisterClassExW (&windowClass) != 0;
}

bool WindowClass::acquire ()
{
	if (users == 0 && !registerClass ())
		return false;
	++users;
	return true;
}

void WindowClass::release ()
{
	if (users > 0 && --users == 0)
		UnregisterClassW (name, moduleHandle ());
}

bool WindowClass::keep () const
{
	WNDCLASSEXW registered {};
	registered.cbSize = sizeof (registered);
	return GetClassInfoExW (moduleHandle (), name, &registered) || registerClass ();
}

} // namespace Zorvani::Win32
