#include "support/xserver.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Zorvani {
namespace TestSupport {
namespace {

/** The display number Xvfb writes to fd once it listens ("140\n"); empty when it ends first or
    says nothing within the time limit. */
std::string readDisplayNumber (int fd, int timeoutMs)
{
	std::string number;
	char c = 0;
	for (;;)
	{
		pollfd ready {fd, POLLIN, 0};
		const int polled = ::poll (&ready, 1, timeoutMs);
		if (polled < 0 && errno == EINTR)
			continue;
		if (polled <= 0 || ::read (fd, &c, 1) != 1)
			return {};
		if (c == '\n')
			return number;
		number += c;
	}
}

} // namespace

bool programExists (const std::string& name)
{
	return std::system (("command -v " + name + " >/dev/null 2>&1").c_str ()) == 0;
}

PrivateXServer::PrivateXServer (int width, int height)
{
	start (std::to_string (width) + "x" + std::to_string (height) + "x24");
}

PrivateXServer::~PrivateXServer ()
{
	if (pid <= 0)
		return;
	::kill (pid, SIGTERM);
	::waitpid (pid, nullptr, 0);
}

bool PrivateXServer::start (const std::string& screen)
{
	// The server picks a free display number itself and tells it through a pipe: choosing one
	// here and starting the server after would race with another test doing the same, and the
	// loser's readiness check would find the winner's server and take it for its own.
	int numberPipe[2];
	if (::pipe2 (numberPipe, O_CLOEXEC) != 0)
		return false;
	pid_t child = ::fork ();
	if (child == 0)
	{
		// The server goes with the test program, even one that a failed check aborts.
		::prctl (PR_SET_PDEATHSIG, SIGTERM);
		const int writeEnd = ::dup (numberPipe[1]); // without close-on-exec, for the server
		const std::string fd = std::to_string (writeEnd);
		// -noreset: without it the server resets whenever its last client leaves, and refuses
		// clients meanwhile, which a test that opens and closes windows would run into.
		::execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str (), "-screen", "0", screen.c_str (), "-noreset", "-nolisten",
		          "tcp", static_cast<char*> (nullptr));
		::_exit (127);
	}
	::close (numberPipe[1]);
	const std::string number = child > 0 ? readDisplayNumber (numberPipe[0], 20000) : std::string ();
	::close (numberPipe[0]);
	if (child < 0)
		return false;
	if (number.empty ())
	{
		::kill (child, SIGTERM);
		::waitpid (child, nullptr, 0);
		return false;
	}
	const std::string display = ":" + number;
	// Listening already; ready once a client is served.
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
