/*
 * Runs the JACK-side test fixtures on Linux: a jackd child under a name unique to this process,
 * probe clients that record and send MIDI on that server, and other programs as children whose
 * output lands in temporary files. Every child comes from spawn, which forks, sets extra
 * environment and output descriptors, then execs; exitCode turns each wait status into one
 * integer. A probe's process callback and the test thread share the received and outgoing lists
 * under one mutex, while the cycle count is atomic. The server's constructor sets
 * JACK_DEFAULT_SERVER before starting, so clients opened later connect to it.
 */
#include "support/jackserver.h"

#include <jack/midiport.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace Zorvani {
namespace TestSupport {

namespace {

// Builds the argv array execvp needs: each entry points into the strings' own buffers, so strings
// must outlive the result, and the trailing nullptr ends the list.
std::vector<char*> pointers (std::vector<std::string>& strings)
{
	std::vector<char*> result;
	for (std::string& s : strings)
		result.push_back (s.data ());
	result.push_back (nullptr);
	return result;
}

/** fork + exec with extra environment; stdout and stderr to the given descriptors (-1: keep). */
pid_t spawn (std::vector<std::string> arguments, const std::vector<std::string>& environment, int outFd, int errFd)
{
	// The parent gets the child's pid, or -1 when fork fails, unchanged; only the child, which
	// sees 0, goes on to set itself up.
	pid_t child = ::fork ();
	if (child != 0)
		return child;
	::prctl (PR_SET_PDEATHSIG, SIGKILL); // nothing outlives a test program that aborted
	// putenv keeps the pointer rather than copying, which holds here because the child's copy of
	// environment lives until exec replaces the process.
	for (const std::string& assignment : environment)
		::putenv (const_cast<char*> (assignment.c_str ()));
	// Redirecting before exec makes the program inherit the descriptors; a negative one leaves
	// this process's stream in place.
	if (outFd >= 0)
		::dup2 (outFd, STDOUT_FILENO);
	if (errFd >= 0)
		::dup2 (errFd, STDERR_FILENO);
	// If execvp returns, the program could not be started: the child leaves with 127 through
	// _exit, so no atexit handlers or stdio buffers inherited from the parent run a second time.
	std::vector<char*> argv = pointers (arguments);
	::execvp (argv[0], argv.data ());
	::_exit (127);
}

// A file that cannot be opened yields an empty string.
std::string readFileText (const std::string& path)
{
	std::ifstream in (path);
	std::stringstream text;
	text << in.rdbuf ();
	return text.str ();
}

// Folds a waitpid status into one code as a shell does: a normal exit gives its code, death by a
// signal gives 128 plus the signal (SIGKILL, 9, gives 137), and anything else gives -1.
int exitCode (int status)
{
	if (WIFEXITED (status))
		return WEXITSTATUS (status);
	if (WIFSIGNALED (status))
		return 128 + WTERMSIG (status);
	return -1;
}

} // namespace

//------------------------------------------------------------------------
PrivateJackServer::PrivateJackServer (int sampleRate, int period) : sampleRate (sampleRate), period (period)
{
	jack_set_error_function ([] (const char*) {}); // a server that is still starting is no error
	jack_set_info_function ([] (const char*) {});
	// The pid keeps names apart across processes and the counter within one, e.g. the second
	// server of process 4242 is zorvani-test-4242-1.
	static std::atomic<int> counter {0};
	name = "zorvani-test-" + std::to_string (::getpid ()) + "-" + std::to_string (counter++);
	::setenv ("JACK_DEFAULT_SERVER", name.c_str (), 1);
	// The result of start is not kept; callers check isRunning.
	start ();
}

bool PrivateJackServer::start ()
{
	// A call while the server is up does nothing.
	if (pid > 0)
		return true;
	// O_CLOEXEC closes this descriptor at exec, so jackd keeps only the dup2 copies on its stdout
	// and stderr.
	const int devNull = ::open ("/dev/null", O_WRONLY | O_CLOEXEC);
	// Without -t the server waits two periods (2.7 ms at 64 frames) for its clients; a client
	// held up longer by a busy machine makes the cycle time out, and what it wrote in that
	// cycle may not reach the port it is connected to. 200 ms covers a loaded machine's
	// scheduling; far longer would stall every cycle for as long when a test kills a client.
	pid = spawn ({"jackd", "-S", "-t", "200", "-n", name, "-d", "dummy", "-r", std::to_string (sampleRate), "-p",
	              std::to_string (period)},
	             {}, devNull, devNull);
	::close (devNull);
	// Ready once a client can connect.
	for (int attempt = 0; attempt < 100; ++attempt)
	{
		// Polls up to 100 times at 50 ms, about five seconds, opening a throwaway client that may
		// not start a server of its own; one that opens means jackd takes clients.
		jack_status_t status {};
		if (jack_client_t* client = jack_client_open ("ready", JackNoStartServer, &status))
		{
			jack_client_close (client);
			return true;
		}
		// A jackd that has already exited ends the wait early; WNOHANG keeps the check from
		// blocking while it runs.
		if (::waitpid (pid, nullptr, WNOHANG) == pid)
			break;
		std::this_thread::sleep_for (std::chrono::milliseconds (50));
	}
	::kill (pid, SIGKILL);
	::waitpid (pid, nullptr, 0);
	// On timeout or early exit the child is killed and reaped so no zombie remains, and pid -1
	// makes isRunning false.
	pid = -1;
	return false;
}

void PrivateJackServer::stop ()
{
	// Calling stop twice, or after a failed start, does nothing.
	if (pid <= 0)
		return;
	::kill (pid, SIGTERM);
	::waitpid (pid, nullptr, 0);
	pid = -1;
}

PrivateJackServer::~PrivateJackServer () { stop (); }

//------------------------------------------------------------------------
ProbeClient::ProbeClient () : ProbeClient ("probe", false) {}

ProbeClient::ProbeClient (const std::string& clientName, bool physical, const std::string& alias)
{
	jack_set_error_function ([] (const char*) {});
	jack_set_info_function ([] (const char*) {});
	jack_status_t status {};
	client = jack_client_open (clientName.c_str (), JackNoStartServer, &status);
	// On failure the client stays null and isOpen reports false.
	if (!client)
		return;
	const unsigned long extra = physical ? JackPortIsPhysical : 0;
	in = jack_port_register (client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput | extra, 0);
	out = jack_port_register (client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput | extra, 0);
	if (in && out && !alias.empty ())
	{
		jack_port_set_alias (in, alias.c_str ());
		jack_port_set_alias (out, (alias + " (out)").c_str ());
	}
	// Reserving 65536 entries lets the callback append without growing the list in the usual case.
	messages.reserve (1 << 16);
	// The callback is set before jack_activate, from which point JACK calls it on its own thread.
	jack_set_process_callback (client, &ProbeClient::process, this);
	// Any missing port or failed activation closes the client, so an open probe has both ports and
	// a running callback.
	if (!in || !out || jack_activate (client) != 0)
	{
		jack_client_close (client);
		client = nullptr;
	}
}

ProbeClient::~ProbeClient ()
{
	if (client)
	{
		// Deactivating first stops the callback before the client and the members it uses go away.
		jack_deactivate (client);
		jack_client_close (client);
	}
}

std::string ProbeClient::inputName () const { return jack_port_name (in); }
std::string ProbeClient::outputName () const { return jack_port_name (out); }

// Runs once per cycle: the cycle number is read before the work and bumped after, so all messages
// of one cycle share one number, starting at 0.
int ProbeClient::process (jack_nframes_t frames, void* self)
{
	auto* probe = static_cast<ProbeClient*> (self);
	const unsigned long long cycle = probe->cycleCount.load ();
	void* inBuffer = jack_port_get_buffer (probe->in, frames);
	void* outBuffer = jack_port_get_buffer (probe->out, frames);
	// A JACK MIDI output buffer has to be cleared each cycle before events are written to it.
	jack_midi_clear_buffer (outBuffer);
	{
		std::lock_guard<std::mutex> guard (probe->mutex);
		const uint32_t count = jack_midi_get_event_count (inBuffer);
		for (uint32_t i = 0; i < count; ++i)
		{
			jack_midi_event_t event {};
			// An event that cannot be read is skipped rather than recorded.
			if (jack_midi_event_get (&event, inBuffer, i) == 0)
				probe->messages.push_back (
				    {std::vector<unsigned char> (event.buffer, event.buffer + event.size), cycle, event.time});
		}
		// Queued messages go out in the order sent, all at frame 0 of this cycle.
		for (const auto& bytes : probe->outgoing)
			jack_midi_event_write (outBuffer, 0, bytes.data (), bytes.size ());
		probe->outgoing.clear ();
	}
	probe->cycleCount.fetch_add (1);
	return 0;
}

std::vector<ReceivedMessage> ProbeClient::received ()
{
	std::lock_guard<std::mutex> guard (mutex);
	// Returns a copy so the caller reads it without holding the lock while the callback appends.
	return messages;
}

size_t ProbeClient::receivedCount ()
{
	std::lock_guard<std::mutex> guard (mutex);
	return messages.size ();
}

void ProbeClient::send (const std::vector<unsigned char>& bytes)
{
	std::lock_guard<std::mutex> guard (mutex);
	outgoing.push_back (bytes);
}

bool ProbeClient::waitForMessages (size_t count, int timeoutMs, int quietMs)
{
	using Clock = std::chrono::steady_clock;
	// True only once count is reached and the count then stays unchanged for quietMs, e.g. with
	// quietMs 200 a message arriving 100 ms after the last restarts the quiet period; polls every
	// 5 ms.
	const auto end = Clock::now () + std::chrono::milliseconds (timeoutMs);
	size_t last = receivedCount ();
	auto lastChange = Clock::now ();
	while (Clock::now () < end)
	{
		const size_t now = receivedCount ();
		if (now != last)
		{
			last = now;
			lastChange = Clock::now ();
		}
		if (now >= count && Clock::now () - lastChange >= std::chrono::milliseconds (quietMs))
			return true;
		std::this_thread::sleep_for (std::chrono::milliseconds (5));
	}
	return false;
}

//------------------------------------------------------------------------
ChildProgram::ChildProgram (const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
	// mkstemp fills in the XXXXXX in place and creates the file, so pattern then holds the path
	// read by errorOutput and removed by the destructor.
	char pattern[] = "/tmp/zorvani-child-XXXXXX";
	const int fd = ::mkstemp (pattern);
	errorFile = pattern;
	pid = spawn (arguments, environment, -1, fd);
	::close (fd);
}

ChildProgram::~ChildProgram ()
{
	if (isRunning ())
		stop (SIGKILL);
	::unlink (errorFile.c_str ());
}

bool ChildProgram::isRunning ()
{
	// status stays -1 until the child is reaped; after that waitpid is not called again for a pid
	// already collected.
	if (pid <= 0 || status != -1)
		return false;
	int childStatus = 0;
	if (::waitpid (pid, &childStatus, WNOHANG) == pid)
	{
		status = childStatus;
		return false;
	}
	return true;
}

int ChildProgram::stop (int signal)
{
	if (isRunning ())
	{
		::kill (pid, signal);
		::waitpid (pid, &status, 0);
	}
	return exitCode (status);
}

int ChildProgram::wait (int timeoutMs)
{
	const auto end = std::chrono::steady_clock::now () + std::chrono::milliseconds (timeoutMs);
	while (isRunning ())
	{
		if (std::chrono::steady_clock::now () >= end)
			return -1;
		std::this_thread::sleep_for (std::chrono::milliseconds (10));
	}
	return exitCode (status);
}

std::string ChildProgram::errorOutput () const { return readFileText (errorFile); }

// Unlike ChildProgram this blocks until the program ends, then reads both files before removing
// them.
int runProgram (const std::vector<std::string>& arguments, std::string& output, std::string& errors,
                const std::vector<std::string>& environment)
{
	char outPattern[] = "/tmp/zorvani-out-XXXXXX";
	char errPattern[] = "/tmp/zorvani-err-XXXXXX";
	const int outFd = ::mkstemp (outPattern);
	const int errFd = ::mkstemp (errPattern);
	const pid_t child = spawn (arguments, environment, outFd, errFd);
	::close (outFd);
	::close (errFd);
	int status = 0;
	::waitpid (child, &status, 0);
	output = readFileText (outPattern);
	errors = readFileText (errPattern);
	::unlink (outPattern);
	::unlink (errPattern);
	return exitCode (status);
}

//------------------------------------------------------------------------
TemporaryFolder::TemporaryFolder ()
{
	char pattern[] = "/tmp/zorvani-test-XXXXXX";
	// When mkdtemp fails, folder stays empty and the destructor removes nothing.
	if (::mkdtemp (pattern))
		folder = pattern;
}

TemporaryFolder::~TemporaryFolder ()
{
	if (!folder.empty ())
		std::system (("rm -rf '" + folder + "'").c_str ());
}

} // namespace TestSupport
} // namespace Zorvani
