// Text parameters of the toolkit: UTF-8, given as std::string, as a string literal or as null
// (which means no text), so calls written for C-string interfaces work unchanged.
#pragma once

#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

/** The lines a multi-line text is drawn as: no text is one empty line, a final newline adds none. */
inline std::vector<std::string> splitLines (const std::string& text)
{
	std::vector<std::string> lines;
	std::istringstream stream (text);
	std::string line;
	while (std::getline (stream, line))
		lines.push_back (line);
	if (lines.empty ())
		lines.emplace_back ();
	return lines;
}

} // namespace Zorvani::UI
