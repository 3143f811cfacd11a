// UTF-16 (the host's strings) to UTF-8 (everything the project draws, prints
// and parses) and back. Tolerant: malformed input becomes U+FFFD instead of
// throwing, because these run inside host callbacks where nothing may throw.
#pragma once

#include "pluginterfaces/base/ftypes.h"

#include <cstddef>
#include <string>

namespace Zorvani {

inline void appendUtf8 (std::string& out, char32_t c)
{
	if (c < 0x80)
		out += static_cast<char> (c);
	else if (c < 0x800)
	{
		out += static_cast<char> (0xC0 | (c >> 6));
		out += static_cast<char> (0x80 | (c & 0x3F));
	}
	else if (c < 0x10000)
	{
		out += static_cast<char> (0xE0 | (c >> 12));
		out += static_cast<char> (0x80 | ((c >> 6) & 0x3F));
		out += static_cast<char> (0x80 | (c & 0x3F));
	}
	else
	{
		out += static_cast<char> (0xF0 | (c >> 18));
		out += static_cast<char> (0x80 | ((c >> 12) & 0x3F));
		out += static_cast<char> (0x80 | ((c >> 6) & 0x3F));
		out += static_cast<char> (0x80 | (c & 0x3F));
	}
}

/** True when a zero-terminated UTF-16 text pairs every surrogate (null is not valid). */
inline bool isValidUtf16 (const Steinberg::char16* text)
{
	if (!text)
		return false;
	for (; *text; ++text)
	{
		char32_t c = static_cast<char16_t> (*text);
		if (c >= 0xD800 && c < 0xDC00)
		{
			char32_t next = static_cast<char16_t> (text[1]);
			if (next < 0xDC00 || next >= 0xE000)
				return false;
			++text;
		}
		else if (c >= 0xDC00 && c < 0xE000)
			return false;
	}
	return true;
}

/** A zero-terminated UTF-16 text as UTF-8; null gives an empty text. */
inline std::string utf16ToUtf8 (const Steinberg::char16* text)
{
	std::string out;
	for (; text && *text; ++text)
	{
		char32_t c = static_cast<char16_t> (*text);
		char32_t next = static_cast<char16_t> (text[1]);
		if (c >= 0xD800 && c < 0xDC00 && next >= 0xDC00 && next < 0xE000)
		{
			c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
			++text;
		}
		else if (c >= 0xD800 && c < 0xE000)
			c = 0xFFFD;
		appendUtf8 (out, c);
	}
	return out;
}

/** A zero-terminated UTF-8 text into a UTF-16 buffer of capacity units, always terminated. */
inline void utf8ToUtf16 (const char* text, Steinberg::char16* out, size_t capacity)
{
	if (!out || capacity == 0)
		return;
	size_t n = 0;
	auto bytes = reinterpret_cast<const unsigned char*> (text ? text : "");
	auto continuation = [&bytes] (int count) {
		for (int i = 0; i < count; ++i)
			if ((bytes[i] & 0xC0) != 0x80)
				return false;
		return true;
	};
	while (*bytes && n + 1 < capacity)
	{
		char32_t c = *bytes++;
		int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : c >= 0x80 ? -1 : 0;
		if (extra < 0 || !continuation (extra))
			c = 0xFFFD;
		else if (extra > 0)
		{
			c &= 0x3Fu >> extra;
			for (int i = 0; i < extra; ++i)
				c = (c << 6) | (*bytes++ & 0x3Fu);
		}
		if (c >= 0x10000)
		{
			if (n + 2 >= capacity)
				break;
			c -= 0x10000;
			out[n++] = static_cast<Steinberg::char16> (0xD800 + (c >> 10));
			c = 0xDC00 + (c & 0x3FF);
		}
		out[n++] = static_cast<Steinberg::char16> (c);
	}
	out[n] = 0;
}

} // namespace Zorvani
