// Text parameters of the toolkit: UTF-8, given as std::string, as a string literal or as null
// (which means no text), so calls written for C-string interfaces work unchanged.
#pragma once

#include <string>
#include <utility>

namespace Zorvani::UI {

class UTF8Text
{
public:
	UTF8Text (const char* value = nullptr) : text (value ? value : "") {}
	UTF8Text (std::string value) : text (std::move (value)) {}

	const std::string& str () const { return text; }
	operator const std::string& () const { return text; }

private:
	std::string text;
};

} // namespace Zorvani::UI
