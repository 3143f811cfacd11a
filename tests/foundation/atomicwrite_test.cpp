// The atomic write among other threads that create files: it gives a new file the
// mode the umask leaves without ever changing the umask, which the whole process
// shares. Run under ASan and under TSan (label tsan).
#include "foundation/atomicwrite.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zorvani {
namespace {

namespace fs = std::filesystem;

TEST (AtomicWrite, ConcurrentWritersOfNewFilesNeverMakeAFileGroupOrWorldWritable)
{
	// In memory where there is a tmpfs: without a disk's fsync the writes come fast enough to meet
	// the other threads' files often.
	const fs::path folder = (fs::is_directory ("/dev/shm") ? fs::path ("/dev/shm") : fs::path (::testing::TempDir ())) /
	                        ("zorvani-atomic-umask-" + std::to_string (::getpid ()));
	fs::remove_all (folder);
	fs::create_directories (folder);
	const mode_t before = ::umask (022);
	constexpr int kWriters = 4, kFilesEach = 1000, kCreators = 2;

	std::vector<std::string> errors (kWriters);
	std::vector<std::thread> writers;
	for (int w = 0; w < kWriters; ++w)
		writers.emplace_back ([&, w] {
			for (int i = 0; i < kFilesEach; ++i)
			{
				const std::string path = (folder / ("new-" + std::to_string (w) + "-" + std::to_string (i))).string ();
				if (!writeFileAtomically (path, {1, 2, 3}, errors[w]))
					return;
			}
		});
	// Meanwhile threads that create files as any code does, with the umask they find, each file
	// looked at and removed at once.
	std::atomic<bool> writing {true};
	std::atomic<int> created {0}, createdWritable {0};
	std::vector<std::thread> creators;
	for (int c = 0; c < kCreators; ++c)
		creators.emplace_back ([&, c] {
			const std::string path = (folder / ("plain-" + std::to_string (c))).string ();
			while (writing)
			{
				const int fd = ::open (path.c_str (), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
				if (fd < 0)
					continue;
				struct stat info
				{};
				if (::fstat (fd, &info) == 0 && (info.st_mode & 022) != 0)
					++createdWritable;
				::close (fd);
				::unlink (path.c_str ());
				++created;
			}
		});
	for (std::thread& thread : writers)
		thread.join ();
	writing = false;
	for (std::thread& thread : creators)
		thread.join ();
	const mode_t after = ::umask (before);

	EXPECT_EQ (after, 022) << "the umask was changed";
	for (const std::string& error : errors)
		EXPECT_EQ (error, "");
	EXPECT_GT (created, 0);
	EXPECT_EQ (createdWritable, 0) << "of " << created << " files the other threads created";
	int files = 0;
	std::vector<std::string> writable;
	for (const auto& entry : fs::directory_iterator (folder))
	{
		struct stat info
		{};
		ASSERT_EQ (::stat (entry.path ().c_str (), &info), 0);
		++files;
		if ((info.st_mode & 022) != 0)
			writable.push_back (entry.path ().filename ().string ());
	}
	EXPECT_EQ (files, kWriters * kFilesEach);
	EXPECT_TRUE (writable.empty ()) << writable.size () << " written group or world writable, the first "
	                                << writable.front ();
	fs::remove_all (folder);
}

} // namespace
} // namespace Zorvani
