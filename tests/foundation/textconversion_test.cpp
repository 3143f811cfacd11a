// Host strings (UTF-16) to UTF-8 and back, including what a host or a user may
// hand over malformed.
#include "foundation/utf.h"

#include "pluginterfaces/base/ftypes.h"

#include <gtest/gtest.h>

using namespace Zorvani;
using Steinberg::char16;

TEST (TextConversion, Utf16ToUtf8)
{
	struct Case
	{
		std::u16string utf16;
		std::string utf8;
	} cases[] = {
	    {u"Volume", "Volume"},
	    {u"\u00B5s \u2192 ms", "\xC2\xB5s \xE2\x86\x92 ms"},
	    {u"\U0001F3B9", "\xF0\x9F\x8E\xB9"},                             // a surrogate pair
	    {std::u16string (1, char16_t (0xD800)) + u"x", "\xEF\xBF\xBDx"}, // a lone high surrogate
	    {std::u16string (1, char16_t (0xDC00)), "\xEF\xBF\xBD"},         // a lone low surrogate
	    {u"", ""},
	};
	for (const Case& c : cases)
		EXPECT_EQ (utf16ToUtf8 (reinterpret_cast<const char16*> (c.utf16.c_str ())), c.utf8);
	EXPECT_EQ (utf16ToUtf8 (static_cast<const char16*> (nullptr)), "");
}

// Validity means each high surrogate is directly followed by a low one. A low surrogate that comes
// first fails, whether alone, between other characters or before a high one. An empty string is
// valid, while a null pointer is not.
TEST (TextConversion, Utf16Validity)
{
	const char16_t high = 0xD800, low = 0xDC00;
	struct Case
	{
		std::u16string utf16;
		bool valid;
	} cases[] = {
	    {u"", true},
	    {u"12.5 dB", true},
	    {u"\U0001F3B9", true},
	    {std::u16string (1, high) + u"x", false},
	    {std::u16string (1, high), false},
	    {std::u16string (1, low), false},
	    {u"1" + std::u16string (1, low) + u"2", false},
	    {std::u16string (1, low) + std::u16string (1, high), false},
	};
	for (const Case& c : cases)
		EXPECT_EQ (isValidUtf16 (reinterpret_cast<const char16*> (c.utf16.c_str ())), c.valid);
	EXPECT_FALSE (isValidUtf16 (static_cast<const char16*> (nullptr)));
}

// Each case must come out the same from the fixed 16-unit buffer and from the whole-string
// overload. A byte that cannot start a sequence yields one replacement unit. A sequence cut short
// yields one replacement unit for each byte it had.
TEST (TextConversion, Utf8ToUtf16)
{
	struct Case
	{
		const char* utf8;
		std::u16string utf16;
	} cases[] = {
	    {"50", u"50"},
	    {"\xC2\xB5s", u"\u00B5s"},
	    {"\xF0\x9F\x8E\xB9", u"\U0001F3B9"},
	    {"a\xFF"
	     "b",
	     u"a\uFFFDb"},                 // not a lead byte
	    {"\xE2\x86", u"\uFFFD\uFFFD"}, // cut short: no continuation is taken past the end
	    {nullptr, u""},
	};
	for (const Case& c : cases)
	{
		char16 out[16] = {};
		utf8ToUtf16 (c.utf8, out, 16);
		EXPECT_EQ (std::u16string (reinterpret_cast<const char16_t*> (out)), c.utf16) << (c.utf8 ? c.utf8 : "null");
		EXPECT_EQ (utf8ToUtf16 (c.utf8 ? c.utf8 : ""), c.utf16) << "as a whole string";
	}
	// Starting from 1s shows that the terminator is written. Three units hold two characters plus
	// the terminator, so "abcdef" is cut to "ab".
	char16 small[3] = {1, 1, 1};
	utf8ToUtf16 ("abcdef", small, 3);
	EXPECT_EQ (std::u16string (reinterpret_cast<const char16_t*> (small)), u"ab")
	    << "always terminated within capacity";
	// After "x" two units remain, but the pair needs both of them plus the terminator. The pair is
	// dropped whole rather than leaving a lone high surrogate.
	utf8ToUtf16 ("x\xF0\x9F\x8E\xB9", small, 3);
	EXPECT_EQ (std::u16string (reinterpret_cast<const char16_t*> (small)), u"x")
	    << "a pair that does not fit is left out";
}
