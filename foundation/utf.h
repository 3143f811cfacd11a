// Text between UTF-8 (everything the project draws, prints, parses and names
// files with) and UTF-16 (a host's strings; Windows' W functions). Header only
// and free of the SDK and the toolkit, so that every layer includes it. A
// UTF-16 unit is whatever 16-bit type the caller has: char16_t, or wchar_t where
// the SDK and Windows use it. Tolerant: malformed input becomes U+FFFD instead
// of failing or throwing, because these run inside host callbacks where nothing
// may throw, and a bad file name still reaches the call that reports it.
#pragma once

#include <cstddef>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

namespace Zorvani {

constexpr char32_t kReplacementCharacter = 0xFFFD;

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

namespace TextDetail {

inline bool isHighSurrogate (char32_t c) { return c >= 0xD800 && c < 0xDC00; }
inline bool isLowSurrogate (char32_t c) { return c >= 0xDC00 && c < 0xE000; }

template <typename Unit>
char32_t unitAt (const Unit* text, size_t i)
{
	static_assert (sizeof (Unit) == 2, "a UTF-16 unit has 16 bits");
	return static_cast<char16_t> (text[i]);
}

/** The code point at text[i] (a pair counts as one, a lone surrogate is U+FFFD); i moves past it. */
template <typename Unit>
char32_t nextCodePoint (const Unit* text, size_t size, size_t& i)
{
	char32_t c = unitAt (text, i++);
	if (isHighSurrogate (c) && i < size && isLowSurrogate (unitAt (text, i)))
		return 0x10000 + ((c - 0xD800) << 10) + (unitAt (text, i++) - 0xDC00);
	return isHighSurrogate (c) || isLowSurrogate (c) ? kReplacementCharacter : c;
}

/** The code point at bytes[i] (a malformed sequence is U+FFFD for its first byte); i moves past it. */
inline char32_t nextCodePoint (std::string_view bytes, size_t& i)
{
	char32_t c = static_cast<unsigned char> (bytes[i++]);
	const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : c >= 0x80 ? -1 : 0;
	if (extra == 0)
		return c;
	if (extra < 0 || i + static_cast<size_t> (extra) > bytes.size ())
		return kReplacementCharacter;
	for (int k = 0; k < extra; ++k)
		if ((static_cast<unsigned char> (bytes[i + static_cast<size_t> (k)]) & 0xC0) != 0x80)
			return kReplacementCharacter;
	c &= 0x3Fu >> extra;
	for (int k = 0; k < extra; ++k)
		c = (c << 6) | (static_cast<unsigned char> (bytes[i++]) & 0x3Fu);
	return c;
}

/** Appends c as one or two units; false (nothing written) when room is less than that. */
template <typename Unit>
bool putUtf16 (char32_t c, Unit* out, size_t& n, size_t room)
{
	if (c >= 0x10000)
	{
		if (n + 2 > room)
			return false;
		c -= 0x10000;
		out[n++] = static_cast<Unit> (0xD800 + (c >> 10));
		out[n++] = static_cast<Unit> (0xDC00 + (c & 0x3FF));
		return true;
	}
	if (n + 1 > room)
		return false;
	out[n++] = static_cast<Unit> (c);
	return true;
}

template <typename Unit>
size_t length (const Unit* text)
{
	size_t n = 0;
	while (text && text[n])
		++n;
	return n;
}

} // namespace TextDetail

/** UTF-16 units as UTF-8. */
template <typename Unit>
std::string utf16ToUtf8 (std::basic_string_view<Unit> text)
{
	std::string out;
	for (size_t i = 0; i < text.size ();)
		appendUtf8 (out, TextDetail::nextCodePoint (text.data (), text.size (), i));
	return out;
}

/** A zero-terminated UTF-16 text as UTF-8; null gives an empty text. */
template <typename Unit>
std::string utf16ToUtf8 (const Unit* text)
{
	return utf16ToUtf8 (std::basic_string_view<Unit> (text, TextDetail::length (text)));
}

/** True when a zero-terminated UTF-16 text pairs every surrogate (null is not valid). */
template <typename Unit>
bool isValidUtf16 (const Unit* text)
{
	if (!text)
		return false;
	const size_t size = TextDetail::length (text);
	for (size_t i = 0; i < size;)
	{
		const char32_t unit = TextDetail::unitAt (text, i);
		if (TextDetail::nextCodePoint (text, size, i) == kReplacementCharacter && unit != kReplacementCharacter)
			return false;
	}
	return true;
}

/** UTF-8 as UTF-16 units of the caller's type. */
template <typename Unit = char16_t>
std::basic_string<Unit> utf8ToUtf16 (std::string_view text)
{
	std::basic_string<Unit> out (text.size (), Unit {});
	size_t n = 0;
	for (size_t i = 0; i < text.size ();)
		TextDetail::putUtf16 (TextDetail::nextCodePoint (text, i), out.data (), n, out.size ());
	out.resize (n);
	return out;
}

/** A zero-terminated UTF-8 text into a UTF-16 buffer of capacity units, always terminated; what
    does not fit is left off, a pair of units whole or not at all. */
template <typename Unit>
void utf8ToUtf16 (const char* text, Unit* out, size_t capacity)
{
	if (!out || capacity == 0)
		return;
	const std::string_view bytes (text ? text : "");
	size_t n = 0;
	for (size_t i = 0; i < bytes.size ();)
		if (!TextDetail::putUtf16 (TextDetail::nextCodePoint (bytes, i), out, n, capacity - 1))
			break;
	out[n] = 0;
}

#if WCHAR_MAX == 0xFFFF
// Where wchar_t holds UTF-16 (Windows): the text of the W functions. Windows' own
// MultiByteToWideChar is not needed: it would only replace malformed input differently.
inline std::wstring toWide (std::string_view utf8) { return utf8ToUtf16<wchar_t> (utf8); }
inline std::string fromWide (std::wstring_view utf16) { return utf16ToUtf8 (utf16); }

/** A program's arguments as wmain has them, made UTF-8 as the rest of a program takes them:
    argv () ends with a null pointer, as main's does. */
class Utf8Arguments
{
public:
	Utf8Arguments (int argc, wchar_t** wideArgv)
	{
		for (int i = 0; i < argc; ++i)
			texts.push_back (fromWide (wideArgv[i]));
		for (std::string& text : texts)
			pointers.push_back (text.data ());
		pointers.push_back (nullptr);
	}
	Utf8Arguments (const Utf8Arguments&) = delete;
	Utf8Arguments& operator= (const Utf8Arguments&) = delete;

	char** argv () { return pointers.data (); }

private:
	std::vector<std::string> texts;
	std::vector<char*> pointers;
};
#endif

} // namespace Zorvani
