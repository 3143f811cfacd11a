// Files that must never be found half written: the application's state and
// settings, and the presets the editor, the application and the build save. A
// new file is written beside the old one under a temporary name of its own,
// flushed to the disk and renamed over it, so a crash or a power loss leaves
// either the old file or the new one, whole, and two writers of one file (two
// editors saving one preset name) never share a temporary file. Paths are UTF-8;
// on Windows they become UTF-16 at each call. One source per platform:
// atomicwrite_posix.cpp, atomicwrite_win32.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Zorvani {

/** Writes bytes to path atomically (a temporary file beside it, fsync, rename, fsync of the folder),
    creating its folder. A symbolic link stays: the file it leads to is replaced, in its own folder.
    The file keeps its mode; a new one gets the mode the umask leaves. On Windows the temporary file
    is written through and flushed, then ReplaceFileW puts it in place (the old file's attributes and
    security stay), or MoveFileExW with write-through when there is no old file. False, with the
    reason in error, when the old file is left as it was. */
bool writeFileAtomically (const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

/** Removes the temporary files of writes to path that a crash interrupted: never complete, never
    read. Only where no other process writes path, whose writes in progress look alike. */
void removeUnfinishedWrites (const std::string& path);

/** The folder a path lies in ("." for a bare name). */
std::string folderOf (const std::string& path);

/** Makes a folder and those above it; on Linux the folders it makes are private to the user.
    False, with errno telling why, when it cannot. */
bool makeFolders (const std::string& folder);

} // namespace Zorvani
