// getParamValueByString, the text a user types into an automation lane, for
// every parameter identifier (and identifiers that are none) with arbitrary
// UTF-16: lone and reversed surrogates, long texts, and a full String128 with no
// terminator in it. An accepted text gives a normalised value in 0..1 whose own
// text converts back to the same text; a refused one leaves the value untouched.
// Neither changes the parameter. Words that C reads as numbers ("nan", "inf",
// "infinity") and hexadecimal are never a number to a user: such text is refused.
#include "fuzz/fuzzsupport.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <memory>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Zorvani;
using namespace Zorvani::Fuzz;

namespace {

/** Identifiers next to the parameters' blocks and at the ends of the type. */
constexpr ParamID kNotParameters[] = {0,    9,    26,   29,   34,   99,   100,  114,  499,        500,       1000,
                                      1003, 1005, 1599, 1600, 2000, 2008, 2599, 2600, 0x7FFFFFFF, 0xFFFFFFFF};

const std::vector<ParamID>& identifiers ()
{
	static const std::vector<ParamID> ids = [] {
		std::vector<ParamID> all;
		for (ParamID id = 0; id < 2600; ++id)
			if (isRegisteredParamId (id))
				all.push_back (id);
		all.insert (all.end (), std::begin (kNotParameters), std::end (kNotParameters));
		return all;
	}();
	return ids;
}

/** Whether the text, after blanks and a sign, is a word that C's number reading would take as
    NaN or infinity, or a hexadecimal number: never a value a user means. */
bool holdsNonDecimalNumber (const std::u16string& text)
{
	size_t at = 0;
	while (at < text.size () && (text[at] == u' ' || (text[at] >= u'\t' && text[at] <= u'\r')))
		++at;
	if (at < text.size () && (text[at] == u'+' || text[at] == u'-'))
		++at;
	auto startsWith = [&] (const char* word) {
		for (size_t i = 0; word[i]; ++i)
		{
			const size_t j = at + i;
			if (j >= text.size () || (text[j] | 0x20) != char16_t (word[i]))
				return false;
		}
		return true;
	};
	return startsWith ("nan") || startsWith ("inf") || startsWith ("0x");
}

std::u16string textOf (const TChar* text)
{
	std::u16string result;
	for (size_t i = 0; i < 128 && text[i]; ++i)
		result += char16_t (text[i]);
	return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	static Controller controller;
	ZorvaniController* c = controller.get ();
	FuzzedDataProvider input (data, size);
	const ParamID id = identifiers ()[input.ConsumeIntegralInRange<size_t> (0, identifiers ().size () - 1)];
	const bool unterminated = input.ConsumeBool ();

	// The rest of the input is the text, one UTF-16 unit per two bytes.
	std::vector<TChar> units;
	while (input.remaining_bytes () >= 2)
		units.push_back (TChar (input.ConsumeIntegral<uint16_t> ()));
	std::unique_ptr<TChar[]> text;
	if (unterminated)
	{
		// A host's String128 filled to its end: nothing may be read beyond it.
		text.reset (new TChar[128]);
		for (size_t i = 0; i < 128; ++i)
		{
			const TChar unit = i < units.size () ? units[i] : TChar ('7');
			text[i] = unit ? unit : TChar ('0');
		}
	}
	else
	{
		text.reset (new TChar[units.size () + 1]);
		std::copy (units.begin (), units.end (), text.get ());
		text[units.size ()] = 0;
	}

	const double parameterBefore = c->getParamNormalized (id);
	constexpr double kUntouched = -7.25;
	ParamValue value = kUntouched;
	const tresult result = c->getParamValueByString (id, text.get (), value);
	if (c->getParamNormalized (id) != parameterBefore && !std::isnan (parameterBefore))
		fail ("reading a text changed the parameter");
	if (result != kResultOk)
	{
		if (value != kUntouched)
			fail ("a refused text changed the value");
		return 0;
	}
	if (!isRegisteredParamId (id))
		fail ("a text was accepted for an identifier that is no parameter");
	if (holdsNonDecimalNumber (textOf (text.get ())))
		fail ("a text that is no decimal number was accepted");
	if (!(value >= 0.0 && value <= 1.0))
		fail ("text gave a value outside 0..1: " + std::to_string (value));

	// The value's own text is a fixed point of the conversion.
	String128 shown {};
	if (c->getParamStringByValue (id, value, shown) != kResultOk)
		fail ("an accepted value has no text");
	ParamValue again = kUntouched;
	if (c->getParamValueByString (id, shown, again) != kResultOk)
		fail ("the text of a value is refused");
	String128 shownAgain {};
	c->getParamStringByValue (id, again, shownAgain);
	if (textOf (shown) != textOf (shownAgain))
		fail ("the text of a value converts to another value's text");
	return 0;
}
