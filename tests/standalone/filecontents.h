// Files the tests of the application and of its state file write and read back whole, and what
// a folder holds.
#pragma once

#include "standalone/statefile.h"
#include "support/devicedecoder.h"

#include <dirent.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace Zorvani {
namespace StandaloneFixture {

inline void writeBytes (const std::string& path, const TestSupport::Bytes& bytes)
{
	std::ofstream (path, std::ios::binary).write (reinterpret_cast<const char*> (bytes.data ()), long (bytes.size ()));
}

inline void writeText (const std::string& path, const std::string& text)
{
	writeBytes (path, TestSupport::Bytes (text.begin (), text.end ()));
}

inline TestSupport::Bytes readBytes (const std::string& path)
{
	std::vector<Steinberg::uint8> bytes;
	readWholeFile (path, bytes);
	return bytes;
}

inline bool fileExists (const std::string& path) { return ::access (path.c_str (), F_OK) == 0; }

inline std::vector<std::string> filesIn (const std::string& folder)
{
	std::vector<std::string> names;
	if (DIR* directory = opendir (folder.c_str ()))
	{
		while (const dirent* entry = readdir (directory))
			if (entry->d_name[0] != '.')
				names.push_back (entry->d_name);
		closedir (directory);
	}
	return names;
}

} // namespace StandaloneFixture
} // namespace Zorvani
