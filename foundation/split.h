// A list kept in one text: the parts between separators, empty parts left out
// (a list that starts, ends or doubles a separator names nothing there).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Zorvani {

inline std::vector<std::string> splitNonEmpty (std::string_view text, char separator)
{
	std::vector<std::string> parts;
	size_t start = 0;
	while (start < text.size ())
	{
		size_t end = text.find (separator, start);
		if (end == std::string_view::npos)
			end = text.size ();
		if (end > start)
			parts.emplace_back (text.substr (start, end - start));
		start = end + 1;
	}
	return parts;
}

} // namespace Zorvani
