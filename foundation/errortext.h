// A failed file call worded for the user, alike on Linux and Windows: the C library's own words
// are a programmer's ("No such file or directory", "Permission denied") and differ between the
// platforms' libraries.
#pragma once

#include <cerrno>
#include <cstring>
#include <string>

namespace Zorvani {

inline std::string fileErrorText (int error)
{
	switch (error)
	{
		case ENOENT: return "there is no such file or folder";
		case EACCES:
		case EPERM: return "access is denied (the file is read-only, in use or not yours)";
		case ENOSPC: return "the disk is full";
		case EEXIST: return "it exists already";
		case ENOTDIR: return "a part of the path is a file, not a folder";
		case EISDIR: return "it is a folder, not a file";
		case EROFS: return "the disk is read-only";
		case ENAMETOOLONG: return "the path is too long";
		case EINVAL: return "the name is not usable here";
		default: return std::strerror (error);
	}
}

} // namespace Zorvani
