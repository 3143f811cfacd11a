// A private JACK server for tests (jackd with the dummy driver under a name
// of its own, so that tests run side by side), a probe client that records
// what reaches its input port and sends what a test queues on its output
// port, and the application under test as a child process.
#pragma once

#include <jack/jack.h>

#include <atomic>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Zorvani {
namespace TestSupport {

class PrivateJackServer
{
public:
	/** Starts jackd -d dummy at this rate and period under a fresh name and points
	    JACK_DEFAULT_SERVER of this process (and so of its children) at it. The server runs
	    synchronously (-S): a cycle that overruns on a busy machine delays the next one instead
	    of cutting short what one client hands the next. */
	PrivateJackServer (int sampleRate = 48000, int period = 64);
	~PrivateJackServer ();
	PrivateJackServer (const PrivateJackServer&) = delete;
	PrivateJackServer& operator= (const PrivateJackServer&) = delete;

	bool isRunning () const { return pid > 0; }
	const std::string& getName () const { return name; }

	/** Stops the server as its user would (SIGTERM) and waits for its end; its clients lose it. */
	void stop ();
	/** Starts it again under the same name; false when it does not take clients in time. */
	bool start ();

private:
	int sampleRate = 48000;
	int period = 64;
	pid_t pid = -1;
	std::string name;
};

/** One MIDI message as the probe received it. */
struct ReceivedMessage
{
	std::vector<unsigned char> bytes;
	unsigned long long cycle = 0;
	unsigned frame = 0;
};

class ProbeClient
{
public:
	/** A client "probe" with ports "in" and "out" on the current server. */
	ProbeClient ();
	/** A client of this name with ports "in" and "out"; physical ones (JackPortIsPhysical) stand
	    for a hardware interface, and an alias (on "in"; "out" gets it with " (out)") for the
	    name its driver gives it. */
	ProbeClient (const std::string& clientName, bool physical, const std::string& alias = {});
	~ProbeClient ();
	ProbeClient (const ProbeClient&) = delete;
	ProbeClient& operator= (const ProbeClient&) = delete;

	bool isOpen () const { return client != nullptr; }
	jack_client_t* getClient () const { return client; }
	std::string inputName () const;
	std::string outputName () const;

	/** Everything received so far, in order. */
	std::vector<ReceivedMessage> received ();
	size_t receivedCount ();
	/** Sends bytes as one message at the start of the next cycle. */
	void send (const std::vector<unsigned char>& bytes);
	/** Waits until at least count messages have arrived and then none for quietMs. */
	bool waitForMessages (size_t count, int timeoutMs, int quietMs = 200);

	unsigned long long cycles () const { return cycleCount.load (); }

private:
	static int process (jack_nframes_t frames, void* self);

	jack_client_t* client = nullptr;
	jack_port_t* in = nullptr;
	jack_port_t* out = nullptr;
	std::mutex mutex; // a test client: its callback may wait a moment
	std::vector<ReceivedMessage> messages;
	std::vector<std::vector<unsigned char>> outgoing;
	std::atomic<unsigned long long> cycleCount {0};
};

/** A program run as a child process with its standard error collected in a file. */
class ChildProgram
{
public:
	ChildProgram (const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {});
	~ChildProgram ();
	ChildProgram (const ChildProgram&) = delete;
	ChildProgram& operator= (const ChildProgram&) = delete;

	bool isRunning ();
	/** Sends signal and waits; the exit code, or 128 + signal when a signal ended it. */
	int stop (int signal);
	/** Waits up to timeoutMs for the end; the exit code, or -1 when it still runs. */
	int wait (int timeoutMs);
	std::string errorOutput () const;
	pid_t getPid () const { return pid; }

private:
	pid_t pid = -1;
	int status = -1;
	std::string errorFile;
};

/** Runs a program to its end; its exit code, standard output and standard error. */
int runProgram (const std::vector<std::string>& arguments, std::string& output, std::string& errors,
                const std::vector<std::string>& environment = {});

/** A fresh empty folder under the temporary folder, removed with the object. */
class TemporaryFolder
{
public:
	TemporaryFolder ();
	~TemporaryFolder ();
	const std::string& path () const { return folder; }

private:
	std::string folder;
};

} // namespace TestSupport
} // namespace Zorvani
