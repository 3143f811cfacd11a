#include "standalone/statefile.h"

#include "standalone/platformfiles.h"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zorvani {

using namespace Steinberg;

namespace PlatformFiles {

std::string folderOf (const std::string& path)
{
	const size_t slash = path.rfind ('/');
	if (slash == std::string::npos)
		return ".";
	return slash == 0 ? "/" : path.substr (0, slash);
}

/** mkdir -p, private to the user for the folders it makes. */
bool makeFolders (const std::string& folder)
{
	if (folder.empty () || folder == "/" || folder == ".")
		return true;
	struct stat info
	{};
	if (stat (folder.c_str (), &info) == 0)
		return S_ISDIR (info.st_mode);
	if (!makeFolders (folderOf (folder)))
		return false;
	return mkdir (folder.c_str (), 0700) == 0 || errno == EEXIST;
}

std::string nameOf (const std::string& path) { return path.substr (path.rfind ('/') + 1); }

bool exists (const std::string& path)
{
	struct stat info
	{};
	return lstat (path.c_str (), &info) == 0;
}

/** Temporary files of writes that a crash interrupted: never complete, never read. */
void removeLeftovers (const std::string& path)
{
	const std::string folder = folderOf (path);
	const std::string prefix = path.substr (path.rfind ('/') + 1) + ".tmp-";
	DIR* directory = opendir (folder.c_str ());
	if (!directory)
		return;
	while (const dirent* entry = readdir (directory))
		if (std::strncmp (entry->d_name, prefix.c_str (), prefix.size ()) == 0)
			unlinkat (dirfd (directory), entry->d_name, 0);
	closedir (directory);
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

namespace {

using PlatformFiles::folderOf;
using PlatformFiles::makeFolders;

bool writeAll (int fd, const std::vector<uint8>& bytes)
{
	size_t done = 0;
	while (done < bytes.size ())
	{
		ssize_t n = ::write (fd, bytes.data () + done, bytes.size () - done);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return false;
		done += static_cast<size_t> (n);
	}
	return true;
}

/** The file a write to path replaces: the one its symbolic links lead to, so that a user's link
    to a file kept elsewhere stays a link. */
std::string followLinks (const std::string& path)
{
	std::string target = path;
	for (int depth = 0; depth < 40; ++depth) // as deep as the kernel follows
	{
		struct stat info
		{};
		if (lstat (target.c_str (), &info) != 0 || !S_ISLNK (info.st_mode))
			return target;
		char link[PATH_MAX];
		const ssize_t length = readlink (target.c_str (), link, sizeof (link) - 1);
		if (length <= 0)
			return target;
		const std::string next (link, static_cast<size_t> (length));
		target = next[0] == '/' ? next : folderOf (target) + "/" + next;
	}
	return target;
}

/** The mode the new file gets: the old file's, or what a newly created file gets from the umask. */
mode_t modeFor (const std::string& target)
{
	struct stat info
	{};
	if (stat (target.c_str (), &info) == 0)
		return info.st_mode & 07777;
	const mode_t mask = umask (0); // the only way to read it; set back at once
	umask (mask);
	return 0666 & ~mask;
}

} // namespace

bool writeFileAtomically (const std::string& path, const std::vector<uint8>& bytes, std::string& error)
{
	const std::string target = followLinks (path);
	const std::string folder = folderOf (target);
	if (!makeFolders (folder))
	{
		error = "cannot create the folder " + folder + ": " + std::strerror (errno);
		return false;
	}
	std::string temporary = target + ".tmp-XXXXXX";
	int fd = mkstemp (temporary.data ());
	if (fd < 0)
	{
		error = "cannot write in " + folder + ": " + std::strerror (errno);
		return false;
	}
	fchmod (fd, modeFor (target));
	bool written = writeAll (fd, bytes) && fsync (fd) == 0;
	const int writeErrno = errno;
	written = (::close (fd) == 0) && written;
	if (!written || rename (temporary.c_str (), target.c_str ()) != 0)
	{
		error = "cannot write " + path + ": " + std::strerror (written ? errno : writeErrno);
		unlink (temporary.c_str ());
		return false;
	}
	// The rename itself reaches the disk with the folder.
	int folderFd = ::open (folder.c_str (), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (folderFd >= 0)
	{
		fsync (folderFd);
		::close (folderFd);
	}
	return true;
}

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
