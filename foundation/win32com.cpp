#include "foundation/win32com.h"

namespace Zorvani::Win32 {

ComApartment::ComApartment (DWORD flags) : result (CoInitializeEx (nullptr, flags)) {}

ComApartment::~ComApartment ()
{
	if (isEntered ())
		CoUninitialize ();
}

} // namespace Zorvani::Win32
