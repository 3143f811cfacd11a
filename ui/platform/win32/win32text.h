// Text between the project's UTF-8 and the UTF-16 of Windows' W functions. Malformed input
// becomes U+FFFD rather than failing, so a bad name still reaches the call that reports it.
// Inline, so that code outside the toolkit (the host, its tests) uses it without linking it.
#pragma once

#include <windows.h>

#include <climits>
#include <string>
#include <string_view>

namespace Zorvani::UI {

inline std::wstring toWide (std::string_view utf8)
{
	if (utf8.empty () || utf8.size () > static_cast<size_t> (INT_MAX))
		return {};
	const int units = static_cast<int> (utf8.size ());
	int length = MultiByteToWideChar (CP_UTF8, 0, utf8.data (), units, nullptr, 0);
	if (length <= 0)
		return {};
	std::wstring wide (static_cast<size_t> (length), L'\0');
	MultiByteToWideChar (CP_UTF8, 0, utf8.data (), units, wide.data (), length);
	return wide;
}

inline std::string fromWide (std::wstring_view utf16)
{
	if (utf16.empty () || utf16.size () > static_cast<size_t> (INT_MAX))
		return {};
	const int units = static_cast<int> (utf16.size ());
	int length = WideCharToMultiByte (CP_UTF8, 0, utf16.data (), units, nullptr, 0, nullptr, nullptr);
	if (length <= 0)
		return {};
	std::string narrow (static_cast<size_t> (length), '\0');
	WideCharToMultiByte (CP_UTF8, 0, utf16.data (), units, narrow.data (), length, nullptr, nullptr);
	return narrow;
}

} // namespace Zorvani::UI
