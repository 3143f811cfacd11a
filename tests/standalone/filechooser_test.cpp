// The desktop's file chooser as a child process: stand-ins for zenity that
// behave as a real one may (a helper that keeps its output open, an output
// closed early, a chooser that hangs or ignores SIGTERM), run for real and
// watched from a run loop as the application watches them.
#include "standalone/filechooser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace Zorvani;

namespace {

// A fresh folder under /tmp for each case, so scripts and pid files never meet between cases; the
// destructor removes it with everything written into it.
class Folder
{
public:
	Folder ()
	{
		char pattern[] = "/tmp/zorvani-chooser-XXXXXX";
		path = mkdtemp (pattern);
	}
	~Folder () { std::system (("rm -rf '" + path + "'").c_str ()); }
	std::string path;
};

// Writes body after a shell line into a file named chooser in the folder and makes it executable
// (0755), so FileChooser can start it as its program.
std::string writeScript (const std::string& folder, const std::string& body)
{
	const std::string script = folder + "/chooser";
	std::ofstream (script) << "#!/bin/sh\n" << body << "\n";
	::chmod (script.c_str (), 0755);
	return script;
}

// Reads the pid a script wrote; a missing or unreadable file gives 0, which the caller takes to
// mean no process was recorded.
pid_t pidIn (const std::string& path)
{
	pid_t pid = 0;
	std::ifstream (path) >> pid;
	return pid;
}

TEST (FileChooser, FinishesWhenTheChooserEndsWhateverItsOutputDoesAndNeverWaitsLongerThanItsLimit)
{
	struct Case
	{
		const char* name;
		FileChooser::Mode mode;
		const char* script; // PIDFILE is replaced by a file for the chooser's pid
		const char* expected;
		bool timesOut;
	};
	const Case cases[] = {
	    {"a choice", FileChooser::Mode::kOpen, "echo /presets/live.vstpreset", "/presets/live.vstpreset", false},
	    {"a cancel", FileChooser::Mode::kSave, "exit 1", "", false},
	    {"a helper keeps the output open after the choice", FileChooser::Mode::kSave,
	     "echo /presets/kept.vstpreset; sleep 20 2>/dev/null & echo $! > PIDFILE; exit 0", "/presets/kept.vstpreset",
	     false},
	    {"the output closed early, the answer a moment later", FileChooser::Mode::kOpen,
	     "exec >&-; sleep 1; exit 0", "", false},
	    {"yes to the question", FileChooser::Mode::kReplace, "exit 0", "/presets/old.vstpreset", false},
	    {"no to the question", FileChooser::Mode::kReplace, "exit 1", "", false},
	    {"a chooser that hangs", FileChooser::Mode::kOpen, "echo $$ > PIDFILE; exec sleep 20", "", true},
	    {"a chooser that ignores SIGTERM", FileChooser::Mode::kOpen,
	     "trap '' TERM; echo $$ > PIDFILE; while :; do sleep 0.1; done", "", true},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		Folder folder;
		const std::string pidFile = folder.path + "/pid";
		std::string body = c.script;
		// Only the first PIDFILE is replaced, 7 being its length; no script uses it twice.
		if (const size_t at = body.find ("PIDFILE"); at != std::string::npos)
			body.replace (at, 7, pidFile);
		Host::RunLoop runLoop;
		FileChooser chooser (runLoop);
		chooser.program = writeScript (folder.path, body);
		// With a 1.5 second limit, the hanging cases must end well before the loop's 8 second
		// bound and the 4 second check below.
		chooser.timeLimit = std::chrono::milliseconds (1500);
		bool done = false;
		std::string result = "(none)";
		const auto start = std::chrono::steady_clock::now ();
		chooser.choose (c.mode, "/presets/old.vstpreset", [&] (const std::string& path) {
			done = true;
			result = path;
		});
		// Each turn waits up to 10 ms in the run loop, then polls the chooser, as the application
		// does, until the callback has run.
		while (!done && std::chrono::steady_clock::now () - start < std::chrono::seconds (8))
		{
			runLoop.runOnce (10);
			chooser.poll ();
		}
		const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now () - start).count ();
		ASSERT_TRUE (done);
		EXPECT_EQ (result, c.expected);
		EXPECT_EQ (chooser.hasTimedOut (), c.timesOut);
		EXPECT_FALSE (chooser.isBusy ());
		EXPECT_LT (seconds, 4.0);
		// After a timeout the chooser's own pid must be gone: kill with signal 0 fails only once
		// the process was ended and reaped.
		if (c.timesOut)
		{
			const pid_t pid = pidIn (pidFile);
			ASSERT_GT (pid, 0);
			EXPECT_NE (::kill (pid, 0), 0) << "the chooser still runs (or is left unreaped)";
		}
		else if (const pid_t helper = pidIn (pidFile); helper > 0)
			::kill (helper, SIGTERM);
	}
}

TEST (FileChooser, TheReplaceQuestionNamesTheFileWithoutMarkup)
{
	// Markup is off, so the file's base name appears as written, with its folder named after it.
	const auto arguments = FileChooser::zenityArguments (FileChooser::Mode::kReplace, "/home/me/a <b> & c.vstpreset");
	const std::vector<std::string> expected {
	    "--question", "--no-markup", "--title=Replace the Zorvani preset?",
	    "--text=A file named \"a <b> & c.vstpreset\" already exists in /home/me. Replace it?"};
	EXPECT_EQ (arguments, expected);
}

} // namespace
