// The Windows module entry as a host meets it: DllMain records the handle and
// the folder when the library is loaded; InitDll and ExitDll are counted, the
// first InitDll runs the initialisers and the ExitDll that brings the count back
// to zero runs the terminators.
#include "foundation/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace {

using EntryFunction = bool (*) ();
using CountFunction = int (*) ();
using HandleFunction = void* (*)();
using TextFunction = const char* (*)();

/** Separators and letter case as Windows compares paths. */
std::string normalisedPath (std::string path)
{
	std::replace (path.begin (), path.end (), '/', '\\');
	std::transform (path.begin (), path.end (), path.begin (),
	                [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });
	return path;
}

class ModuleEntry : public ::testing::Test
{
protected:
	void SetUp () override
	{
		library = LoadLibraryW (Zorvani::toWide (ZORVANI_PROBE_PATH).c_str ());
		ASSERT_NE (library, nullptr) << "cannot load " << ZORVANI_PROBE_PATH;
		initDll = symbol<EntryFunction> ("InitDll");
		exitDll = symbol<EntryFunction> ("ExitDll");
		initializerRuns = symbol<CountFunction> ("probeInitializerRuns");
		terminatorRuns = symbol<CountFunction> ("probeTerminatorRuns");
		ASSERT_TRUE (initDll && exitDll && initializerRuns && terminatorRuns);
	}
	void TearDown () override
	{
		if (library)
			FreeLibrary (library);
	}

	template <typename Function>
	Function symbol (const char* name) const
	{
		return reinterpret_cast<Function> (reinterpret_cast<void*> (GetProcAddress (library, name)));
	}

	HMODULE library = nullptr;
	EntryFunction initDll = nullptr;
	EntryFunction exitDll = nullptr;
	CountFunction initializerRuns = nullptr;
	CountFunction terminatorRuns = nullptr;
};

TEST_F (ModuleEntry, LoadingRecordsTheHandleAndTheFolderBeforeAnyEntry)
{
	auto handle = symbol<HandleFunction> ("probeModuleHandle");
	auto folder = symbol<TextFunction> ("probeModuleFolder");
	ASSERT_TRUE (handle && folder);
	EXPECT_EQ (handle (), static_cast<void*> (library));
	std::string expected = ZORVANI_PROBE_PATH;
	expected.erase (expected.find_last_of ('/'));
	EXPECT_EQ (normalisedPath (folder ()), normalisedPath (expected));
	EXPECT_EQ (initializerRuns (), 0);
}

TEST_F (ModuleEntry, InitialisersRunOnTheFirstEntryTerminatorsOnTheLastExit)
{
	EXPECT_FALSE (exitDll ()) << "an exit without an entry";
	EXPECT_EQ (terminatorRuns (), 0);

	EXPECT_TRUE (initDll ());
	EXPECT_TRUE (initDll ());
	EXPECT_EQ (initializerRuns (), 1);

	EXPECT_TRUE (exitDll ());
	EXPECT_EQ (terminatorRuns (), 0) << "one entry is still open";
	EXPECT_TRUE (exitDll ());
	EXPECT_EQ (terminatorRuns (), 1);
	EXPECT_FALSE (exitDll ());
	EXPECT_EQ (terminatorRuns (), 1);

	// A host that enters again after the last exit starts the module again.
	EXPECT_TRUE (initDll ());
	EXPECT_EQ (initializerRuns (), 2);
	EXPECT_TRUE (exitDll ());
	EXPECT_EQ (terminatorRuns (), 2);
}

} // namespace
