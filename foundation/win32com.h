// COM for every layer on Windows: WRL's ComPtr, which releases its object when it goes, and the
// thread's apartment for as long as a scope lasts.
#pragma once

#include <objbase.h>
#include <wrl/client.h>

namespace Zorvani::Win32 {

using Microsoft::WRL::ComPtr;

/** COM for the calling thread while this lives, of the kind flags ask for (COINIT_...). A thread
    that has COM already keeps it as it is: CoInitializeEx answers S_FALSE there, which is undone
    as S_OK is, or RPC_E_CHANGED_MODE when the thread's apartment is of another kind, which took
    nothing and is left alone. */
class ComApartment
{
public:
	explicit ComApartment (DWORD flags);
	~ComApartment ();
	ComApartment (const ComApartment&) = delete;
	ComApartment& operator= (const ComApartment&) = delete;

	bool isEntered () const { return SUCCEEDED (result); }

private:
	HRESULT result;
};

} // namespace Zorvani::Win32
