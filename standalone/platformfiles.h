// The few file operations the state file and the settings need that differ
// between Linux and Windows. Paths are UTF-8 everywhere in the application; on
// Windows they become UTF-16 at each call, so that a user folder in any letters
// works. Failures leave errno set, so that the shared code words them alike.
// A path's folder, making folders and the atomic write are the ground floor's
// (foundation/atomicwrite.h), shared with the presets.
#pragma once

#include <string>

namespace Zorvani {
namespace PlatformFiles {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

/** The last part of a path. */
std::string nameOf (const std::string& path);
bool exists (const std::string& path);
/** Renames a file within its folder; never replaces another file. */
bool renameFile (const std::string& from, const std::string& to);
/** The local time now in a strftime format: "%Y%m%d-%H%M%S" names files set aside, "%H:%M:%S"
    tells when a send ended. */
std::string localTimeText (const char* format);

} // namespace PlatformFiles
} // namespace Zorvani
