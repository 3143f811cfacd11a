// The state file's writing on its own: the file replaced whole, through a link where there is
// one, keeping its mode.
#include "filecontents.h"

#include "standalone/statefile.h"
#include "support/jackserver.h"

#include <gtest/gtest.h>

#include <ios>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace Zorvani;
using namespace Zorvani::StandaloneFixture;
using namespace Zorvani::TestSupport;

namespace {

TEST (AtomicWrite, ReplacesTheFileALinkLeadsToAndKeepsItsMode)
{
	// Each case writes through path; link decides whether path is the file itself or a symbolic
	// link to the target, and expectedMode is what the written file must have afterwards.
	struct Case
	{
		const char* name;
		const char* link;  // what the written path is: a link to this, or nullptr for the file itself
		int oldMode;       // -1: there is no file yet
		mode_t umask;
		mode_t expectedMode;
	};
	// Files that exist already must keep their old mode whatever the umask; for new files the
	// expected values are 0666 with the umask's bits cleared, for example 0666 & ~027 = 0640 and
	// 0666 & ~022 = 0644.
	const Case cases[] = {
	    {"a private file keeps its mode", nullptr, 0600, 022, 0600},
	    {"a shared file keeps its mode", nullptr, 0664, 077, 0664},
	    {"a new file takes the umask", nullptr, -1, 027, 0640},
	    {"a relative link", "../kept/target.vstpreset", 0600, 022, 0600},
	    {"an absolute link", "@/kept/target.vstpreset", 0640, 022, 0640},
	    {"a link to a link", "chain.vstpreset", 0600, 022, 0600},
	    {"a link to no file yet", "../kept/target.vstpreset", -1, 022, 0644},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		TemporaryFolder folder;
		const std::string here = folder.path () + "/config", kept = folder.path () + "/kept";
		::mkdir (here.c_str (), 0700);
		::mkdir (kept.c_str (), 0700);
		const std::string path = here + "/state.vstpreset", target = kept + "/target.vstpreset";
		// written is the file whose contents and mode are checked: the link's target when there is
		// a link, else path itself.
		const std::string written = c.link ? target : path;
		if (c.oldMode >= 0)
		{
			writeText (written, "old");
			::chmod (written.c_str (), mode_t (c.oldMode));
		}
		if (c.link)
		{
			// A leading '@' marks a link made absolute by putting the temporary folder in front;
			// other links are stored as given and resolve from config/.
			const std::string link = c.link[0] == '@' ? folder.path () + (c.link + 1) : c.link;
			// For the chain, state.vstpreset points at chain.vstpreset beside it, which points on
			// to the target, so two links lie between path and the file.
			if (link == "chain.vstpreset")
			{
				ASSERT_EQ (::symlink ("../kept/target.vstpreset", (here + "/chain.vstpreset").c_str ()), 0);
			}
			ASSERT_EQ (::symlink (link.c_str (), path.c_str ()), 0);
		}
		// The umask is changed only around the write and restored at once, so later cases and
		// tests start from the old one.
		const mode_t old = ::umask (c.umask);
		std::string error;
		const bool ok = writeFileAtomically (path, {1, 2, 3}, error);
		::umask (old);
		ASSERT_TRUE (ok) << error;

		struct stat info
		{};
		// lstat looks at path itself without following it, so a link replaced by a regular file
		// shows here.
		ASSERT_EQ (::lstat (path.c_str (), &info), 0);
		EXPECT_EQ (S_ISLNK (info.st_mode), c.link != nullptr) << "the link became a regular file";
		EXPECT_TRUE (readBytes (written) == (Bytes {1, 2, 3}));
		ASSERT_EQ (::stat (written.c_str (), &info), 0);
		// Masking with 07777 drops the file-type bits; on failure the mode is printed in octal.
		EXPECT_EQ (info.st_mode & 07777, c.expectedMode) << std::oct << (info.st_mode & 07777);
		const std::vector<std::string> inHere = filesIn (here), inKept = filesIn (kept);
		// No temporary file with '.tmp-' in its name may remain, neither beside the link nor
		// beside the target.
		for (const auto& names : {inHere, inKept})
			for (const std::string& name : names)
				EXPECT_EQ (name.find (".tmp-"), std::string::npos) << name;
	}
}

} // namespace
