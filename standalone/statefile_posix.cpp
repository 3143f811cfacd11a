#include "standalone/statefile.h"

#include "standalone/platformfiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zorvani {

using namespace Steinberg;

namespace PlatformFiles {

std::string nameOf (const std::string& path) { return path.substr (path.rfind ('/') + 1); }

bool exists (const std::string& path)
{
	struct stat info
	{};
	return lstat (path.c_str (), &info) == 0;
}

bool renameFile (const std::string& from, const std::string& to)
{
	// Checked first: rename would replace a file of that name.
	if (exists (to))
	{
		errno = EEXIST;
		return false;
	}
	return rename (from.c_str (), to.c_str ()) == 0;
}

} // namespace PlatformFiles

bool readWholeFile (const std::string& path, std::vector<uint8>& bytes)
{
	int fd = ::open (path.c_str (), O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return false;
	std::vector<uint8> read;
	uint8 buffer[65536];
	for (;;)
	{
		ssize_t n = ::read (fd, buffer, sizeof (buffer));
		if (n < 0 && errno == EINTR)
			continue;
		if (n < 0)
		{
			::close (fd);
			return false;
		}
		if (n == 0)
			break;
		read.insert (read.end (), buffer, buffer + n);
		if (read.size () > static_cast<size_t> (16 * kMaxPresetChunkSize))
			break; // far larger than any preset of ours: the reader refuses it anyway
	}
	::close (fd);
	bytes = std::move (read);
	return true;
}

std::string defaultStatePath ()
{
	const char* config = std::getenv ("XDG_CONFIG_HOME");
	std::string base;
	if (config && *config == '/')
		base = config;
	else
	{
		const char* home = std::getenv ("HOME");
		base = std::string (home && *home ? home : ".") + "/.config";
	}
	return base + "/zorvani/state.vstpreset";
}

StateFile::~StateFile ()
{
	if (lockFd >= 0)
		::close (lockFd); // and with it the lock
}

bool StateFile::lock ()
{
	if (lockFd >= 0)
		return true;
	makeFolders (folderOf (path));
	// A lock file of its own: the state itself is replaced by every write, and a lock on a
	// replaced file would guard nothing. The kernel drops the lock when the process ends.
	const int fd = ::open (lockPath ().c_str (), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
	if (fd < 0)
		return true; // a folder that cannot be written: saving reports that on its own
	if (flock (fd, LOCK_EX | LOCK_NB) != 0)
	{
		::close (fd);
		heldElsewhere = true;
		status = "another Zorvani keeps the state in " + path + "; this one does not save it";
		return false;
	}
	lockFd = fd;
	return true;
}

} // namespace Zorvani
