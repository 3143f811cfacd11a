// A window class of the module that holds this code (a DLL or a program), in one of two ways.
// A DLL's classes stay registered after the DLL is unloaded, with a window procedure that no
// longer exists: such a class is registered while windows of it exist, and the last window
// unregisters it (acquire, release). A program's classes go with its process: such a class is
// registered when it is first needed and kept (keep).
#pragma once

#include <windows.h>

namespace Zorvani::Win32 {

class WindowClass
{
public:
	WindowClass (const wchar_t* name, WNDPROC procedure, UINT style, HICON icon = nullptr, HBRUSH background = nullptr);
	WindowClass (const WindowClass&) = delete;
	WindowClass& operator= (const WindowClass&) = delete;

	// Registers the class for the first user; false when that fails.
	bool acquire ();
	void release ();
	// Registers the class unless it is registered already, for the rest of the process; false
	// when that fails.
	bool keep () const;

	const wchar_t* getName () const { return name; }
	// The module (DLL or program) that holds this code.
	static HINSTANCE moduleHandle ();

private:
	bool registerClass () const;

	const wchar_t* name;
	WNDPROC procedure;
	UINT style;
	HICON icon;
	HBRUSH background;
	int users = 0;
};

} // namespace Zorvani::Win32
