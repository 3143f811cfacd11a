#include "foundation/atomicwrite.h"
#include "foundation/errortext.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zorvani {

namespace {

constexpr const char* kTemporaryMark = ".tmp-";

bool writeAll (int fd, const std::vector<uint8_t>& bytes)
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

/** A new file beside target under a name no other write uses, which removeUnfinishedWrites finds.
    It is created with the old file's permissions, or with 0666 for the kernel to narrow by the
    umask as it does for any new file: the umask is never read, since the only call that reads it
    sets it too, for every thread of the process at once. Never wider than the file it replaces. */
int createTemporary (const std::string& target, std::string& temporary, mode_t& oldMode)
{
	struct stat info
	{};
	const bool replacing = stat (target.c_str (), &info) == 0;
	oldMode = replacing ? info.st_mode & 07777 : 0;
	const mode_t mode = replacing ? oldMode & 0777 : 0666;
	static std::atomic<unsigned> counter {0};
	for (int attempt = 0; attempt < 100; ++attempt)
	{
		temporary = target + kTemporaryMark + std::to_string (getpid ()) + "-" + std::to_string (counter++);
		const int fd = ::open (temporary.c_str (), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
		if (fd >= 0 || errno != EEXIST)
			return fd;
	}
	return -1;
}

} // namespace

std::string folderOf (const std::string& path)
{
	const size_t slash = path.rfind ('/');
	if (slash == std::string::npos)
		return ".";
	return slash == 0 ? "/" : path.substr (0, slash);
}

bool makeFolders (const std::string& folder)
{
	if (folder.empty () || folder == "/" || folder == ".")
		return true;
	struct stat info
	{};
	if (stat (folder.c_str (), &info) == 0)
	{
		if (S_ISDIR (info.st_mode))
			return true;
		errno = ENOTDIR;
		return false;
	}
	if (!makeFolders (folderOf (folder)))
		return false;
	return mkdir (folder.c_str (), 0700) == 0 || errno == EEXIST;
}

void removeUnfinishedWrites (const std::string& path)
{
	const std::string folder = folderOf (path);
	const std::string prefix = path.substr (path.rfind ('/') + 1) + kTemporaryMark;
	DIR* directory = opendir (folder.c_str ());
	if (!directory)
		return;
	while (const dirent* entry = readdir (directory))
		if (std::strncmp (entry->d_name, prefix.c_str (), prefix.size ()) == 0)
			unlinkat (dirfd (directory), entry->d_name, 0);
	closedir (directory);
}

bool writeFileAtomically (const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
	const std::string target = followLinks (path);
	const std::string folder = folderOf (target);
	if (!makeFolders (folder))
	{
		error = "cannot create the folder " + folder + ": " + fileErrorText (errno);
		return false;
	}
	std::string temporary;
	mode_t oldMode = 0;
	const int fd = createTemporary (target, temporary, oldMode);
	if (fd < 0)
	{
		error = "cannot write in " + folder + ": " + fileErrorText (errno);
		return false;
	}
	if (oldMode != 0)
		fchmod (fd, oldMode); // what the umask took away from the old file's mode, and its special bits
	bool written = writeAll (fd, bytes) && fsync (fd) == 0;
	const int writeErrno = errno;
	written = (::close (fd) == 0) && written;
	if (!written || rename (temporary.c_str (), target.c_str ()) != 0)
	{
		error = "cannot write " + path + ": " + fileErrorText (written ? errno : writeErrno);
		unlink (temporary.c_str ());
		return false;
	}
	// The rename itself reaches the disk with the folder.
	const int folderFd = ::open (folder.c_str (), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (folderFd >= 0)
	{
		fsync (folderFd);
		::close (folderFd);
	}
	return true;
}

} // namespace Zorvani
