#include "support/xserver.h"

#include <X11/Xlib.h>

#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Zorvani {
namespace TestSupport {
namespace {

bool pathExists (const std::string& path)
{
	struct stat info
	{};
	return ::stat (path.c_str (), &info) == 0;
}

// Display numbers well above those people and other test programs start at.
constexpr int kFirstDisplay = 140;
constexpr int kLastDisplay = 400;

} // namespace

bool programExists (const std::string& name)
{
	return std::system (("command -v " + name + " >/dev/null 2>&1").c_str ()) == 0;
}

PrivateXServer::PrivateXServer (int width, int height)
{
	const std::string screen = std::to_string (width) + "x" + std::to_string (height) + "x24";
	for (int n = kFirstDisplay; n < kLastDisplay && pid <= 0; ++n)
	{
		const std::string number = std::to_string (n);
		// A lock file or socket means the number is taken, by a server of someone else's.
		if (pathExists ("/tmp/.X" + number + "-lock") || pathExists ("/tmp/.X11-unix/X" + number))
			continue;
		start (n, screen);
	}
}

PrivateXServer::~PrivateXServer ()
{
	if (pid <= 0)
		return;
	::kill (pid, SIGTERM);
	::waitpid (pid, nullptr, 0);
}

bool PrivateXServer::start (int number, const std::string& screen)
{
	const std::string display = ":" + std::to_string (number);
	pid_t child = ::fork ();
	if (child == 0)
	{
		// The server goes with the test program, even one that a failed check aborts.
		::prctl (PR_SET_PDEATHSIG, SIGTERM);
		// -noreset: without it the server resets whenever its last client leaves, and refuses
		// clients meanwhile, which a test that opens and closes windows would run into.
		::execlp ("Xvfb", "Xvfb", display.c_str (), "-screen", "0", screen.c_str (), "-noreset", "-nolisten", "tcp",
		          static_cast<char*> (nullptr));
		::_exit (127);
	}
	if (child < 0)
		return false;
	// Ready once a client can connect; a server that lost a race for the number exits.
	for (int attempt = 0; attempt < 200; ++attempt)
	{
		if (::waitpid (child, nullptr, WNOHANG) == child)
			return false;
		if (Display* connection = XOpenDisplay (display.c_str ()))
		{
			XCloseDisplay (connection);
			pid = child;
			name = display;
			return true;
		}
		::usleep (50 * 1000);
	}
	::kill (child, SIGTERM);
	::waitpid (child, nullptr, 0);
	return false;
}

} // namespace TestSupport
} // namespace Zorvani
