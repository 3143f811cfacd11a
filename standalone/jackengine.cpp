/*
 * Runs the processor inside a JACK client. open registers the MIDI ports and the server callbacks,
 * activate starts the driver and then the client, and run lets the process callback drive the
 * processor once new connections have settled. Each cycle the callback clears midi_out, and only
 * while running is set and paused is clear it passes midi_in events to the driver and runs one
 * block into a JackPortSink; it then counts the cycle. Server notifications only store atomics,
 * and poll, on the owner's thread, uses the cycle count to step the driver safely onto a new
 * sample rate. The calls go in the order open, activate, any connects, run, then close.
 */
#include "standalone/jackengine.h"
#include "standalone/jackports.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace Zorvani {

using namespace Steinberg;

// largest is read from the buffer as handed over, right after the process callback cleared it, so
// it is the most a single event can take in this cycle.
JackPortSink::JackPortSink (void* buffer) : buffer (buffer), largest (jack_midi_max_event_size (buffer)) {}

WriteResult JackPortSink::write (uint32 frame, const uint8* bytes, uint32 size)
{
	// jack_midi_event_write returns 0 only when the event was placed; any other result means it
	// was not.
	if (jack_midi_event_write (buffer, frame, bytes, size) == 0)
		return WriteResult::kWritten;
	// A message larger than the empty buffer takes would hold back everything after it for ever.
	return size > largest ? WriteResult::kNeverFits : WriteResult::kBusy;
}

// The status bits are tried in a fixed order: server failure, then protocol version, then shared
// memory, then a general reason. A status with both JackServerFailed and JackShmFailure set gives
// the server message.
std::string describeJackOpenFailure (unsigned status)
{
	if (status & (JackServerFailed | JackServerError))
		return "no JACK server is running (start jackd, or a desktop with PipeWire's JACK layer)";
	if (status & JackVersionError)
		return "the JACK server speaks another protocol version";
	if (status & JackShmFailure)
		return "cannot reach the JACK server's shared memory";
	return "cannot open a JACK client";
}

JackEngine::JackEngine (Vst::IComponent* component, Vst::IAudioProcessor* processor) : driver (component, processor) {}

JackEngine::~JackEngine () { close (); }

bool JackEngine::open (const std::string& clientName, bool withInput, std::string& error)
{
	// The library's own diagnostics would bury the one line this application prints.
	jack_set_error_function ([] (const char*) {});
	jack_set_info_function ([] (const char*) {});
	jack_status_t status {};
	// Opened again after a server that stopped: the new client starts with a live server.
	shutDown.store (false, std::memory_order_release);
	// A reopened client has made no connections yet, so run waits for settling only after connect
	// is called again.
	connectionsChanged = false;
	// JackNoStartServer makes the call fail instead of starting a server; status receives the
	// failure bits that describeJackOpenFailure reads.
	client = jack_client_open (clientName.c_str (), JackNoStartServer, &status);
	if (!client)
	{
		error = describeJackOpenFailure (status);
		return false;
	}
	outputPort = jack_port_register (client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
	if (withInput)
		inputPort = jack_port_register (client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
	// close also closes the client, which takes any port already registered with it, and clears
	// both port pointers, so a failed open leaves the engine as before.
	if (!outputPort || (withInput && !inputPort))
	{
		error = "cannot register the JACK MIDI ports";
		close ();
		return false;
	}
	// Every callback gets this engine as its argument, so the engine must stay in place while the
	// client is open; the destructor calls close for that reason.
	jack_set_process_callback (client, &JackEngine::processCallback, this);
	jack_set_buffer_size_callback (client, &JackEngine::bufferSizeCallback, this);
	jack_set_sample_rate_callback (client, &JackEngine::sampleRateCallback, this);
	jack_set_xrun_callback (client, &JackEngine::xrunCallback, this);
	jack_set_port_registration_callback (client, &JackEngine::portRegistrationCallback, this);
	jack_set_port_connect_callback (client, &JackEngine::portConnectCallback, this);
	// The info shutdown callback has another signature than shutdownCallback; the captureless
	// lambda adapts it and passes self through.
	jack_on_info_shutdown (
	    client, [] (jack_status_t, const char*, void* self) { shutdownCallback (0, nullptr, self); }, this);
	// The atomics start from the server's current values; later changes arrive through the
	// callbacks registered above.
	sampleRate.store (jack_get_sample_rate (client));
	bufferSize.store (jack_get_buffer_size (client));
	return true;
}

bool JackEngine::activate (std::string& error)
{
	// The rate given to the driver is kept, so poll can tell when the server's rate has moved away
	// from it.
	activeSampleRate = sampleRate.load ();
	if (!driver.activate (activeSampleRate))
	{
		error = "cannot activate the processor";
		return false;
	}
	// The driver is activated first because the process callback may run as soon as jack_activate
	// succeeds; if the client fails, the driver is rolled back.
	if (jack_activate (client) != 0)
	{
		error = "cannot activate the JACK client";
		driver.deactivate ();
		return false;
	}
	activated = true;
	return true;
}

// Both names are empty before open and after close; otherwise jack_port_name gives the full
// "client:port" name.
std::string JackEngine::outputPortName () const { return outputPort ? jack_port_name (outputPort) : ""; }
std::string JackEngine::inputPortName () const { return inputPort ? jack_port_name (inputPort) : ""; }

// from and to are full port names in JACK's source-to-destination order, and port is the foreign
// side, which is checked first. outputSide true means midi_out is the source, so the other port
// must be a MIDI input.
bool JackEngine::connect (const std::string& from, const std::string& to, bool outputSide, const std::string& port,
                          std::string& error)
{
	jack_port_t* other = jack_port_by_name (client, port.c_str ());
	if (!other)
	{
		error = "no JACK port named '" + port + "'";
		return false;
	}
	const int flags = jack_port_flags (other);
	const char* type = jack_port_type (other);
	const bool rightDirection = outputSide ? (flags & JackPortIsInput) : (flags & JackPortIsOutput);
	if (!rightDirection || !type || std::strcmp (type, JACK_DEFAULT_MIDI_TYPE) != 0)
	{
		error = "'" + port + "' is not a MIDI " + (outputSide ? "input" : "output") + " port";
		return false;
	}
	// EEXIST means the two ports are already connected, which counts as success.
	const int result = jack_connect (client, from.c_str (), to.c_str ());
	if (result != 0 && result != EEXIST)
	{
		error = "cannot connect " + from + " to " + to;
		return false;
	}
	// Makes run wait until the server's graph holds the new connection before the processor sends
	// anything.
	connectionsChanged = true;
	return true;
}

std::vector<MidiPortInfo> JackEngine::listPorts (PortDirection direction) const
{
	return client ? listMidiPorts (client, direction) : std::vector<MidiPortInfo> ();
}

std::string JackEngine::findPort (PortDirection, const std::string& name) const
{
	// direction plays no part: the name is looked up as given. An empty name or a closed engine
	// gives an empty string.
	jack_port_t* port = client && !name.empty () ? jack_port_by_name (client, name.c_str ()) : nullptr;
	return port ? jack_port_name (port) : ""; // an alias leads to the port's own name
}

bool JackEngine::connect (PortDirection direction, const std::string& port, std::string& error)
{
	// kDeviceInputs are the ports that devices take input on, which midi_out feeds; the other
	// direction wires a port into midi_in.
	return direction == PortDirection::kDeviceInputs ? connectOutput (port, error) : connectInput (port, error);
}

void JackEngine::disconnect (PortDirection direction)
{
	if (direction == PortDirection::kDeviceInputs)
		disconnectOutput ();
	else
		disconnectInput ();
}

bool JackEngine::isConnectedTo (PortDirection direction, const std::string& port) const
{
	return direction == PortDirection::kDeviceInputs ? outputConnectedTo (port) : inputConnectedTo (port);
}

bool JackEngine::connectOutput (const std::string& port, std::string& error)
{
	// port is both the destination and the port whose direction and type are checked.
	return connect (outputPortName (), port, true, port, error);
}

bool JackEngine::connectInput (const std::string& port, std::string& error)
{
	// inputPort is null when open was called without withInput.
	if (!inputPort)
	{
		error = "this command has no MIDI input";
		return false;
	}
	return connect (port, inputPortName (), false, port, error);
}

void JackEngine::disconnectOutput ()
{
	// Does nothing before open or after close.
	if (client && outputPort)
		jack_port_disconnect (client, outputPort);
}

void JackEngine::disconnectInput ()
{
	if (client && inputPort)
		jack_port_disconnect (client, inputPort);
}

bool JackEngine::outputConnectedTo (const std::string& port) const
{
	// An empty name never counts as connected.
	return outputPort && !port.empty () && jack_port_connected_to (outputPort, port.c_str ());
}

bool JackEngine::inputConnectedTo (const std::string& port) const
{
	return inputPort && !port.empty () && jack_port_connected_to (inputPort, port.c_str ());
}

void JackEngine::run ()
{
	// The wait happens only after a connection made since open on an active client. It ends after
	// four cycles, one second or a server shutdown, whichever comes first: with cycles at 100,
	// running is set once cycles reaches 104.
	if (connectionsChanged && activated)
	{
		// The server puts a new connection into its graph at a cycle boundary; a few whole
		// cycles later every reader runs after this client.
		constexpr uint64 kSettlingCycles = 4;
		const uint64 start = cycles.load (std::memory_order_acquire);
		const auto deadline = std::chrono::steady_clock::now () + std::chrono::seconds (1);
		while (cycles.load (std::memory_order_acquire) < start + kSettlingCycles &&
		       std::chrono::steady_clock::now () < deadline && !serverStopped ())
			std::this_thread::sleep_for (std::chrono::milliseconds (1));
	}
	// The release store pairs with the acquire load in process, so the callback sees everything
	// the owner did before run.
	running.store (true, std::memory_order_release);
}

void JackEngine::close ()
{
	// Can be called more than once: without a client it only resets the fields and calls
	// driver.deactivate again.
	if (client)
	{
		// A client whose server stopped has nothing to deactivate: it is only closed.
		if (activated && !serverStopped ())
			jack_deactivate (client);
		jack_client_close (client);
	}
	client = nullptr;
	outputPort = inputPort = nullptr;
	activated = false;
	running.store (false);
	// The driver is deactivated after the client is closed, so no cycle can still be running it.
	driver.deactivate ();
}

void JackEngine::poll ()
{
	const uint32 rate = sampleRate.load (std::memory_order_acquire);
	// Returns at once when not activated, when the rate is the one already applied, or when the
	// rate is zero.
	if (!activated || rate == activeSampleRate || rate == 0)
		return;
	// Hold the callback off the processor while it is set up anew: once two cycles have
	// completed after the flag was raised, no cycle that saw it clear is still running.
	paused.store (true, std::memory_order_seq_cst);
	// With seen at 50, the wait ends when cycles reaches 52, after 500 ms, or at a shutdown.
	const uint64 seen = cycles.load (std::memory_order_acquire);
	auto deadline = std::chrono::steady_clock::now () + std::chrono::milliseconds (500);
	while (cycles.load (std::memory_order_acquire) < seen + 2 && std::chrono::steady_clock::now () < deadline &&
	       !serverStopped ())
		std::this_thread::sleep_for (std::chrono::milliseconds (1));
	activeSampleRate = rate;
	driver.activate (rate);
	// From the next cycle on, the callback runs the processor at the new rate.
	paused.store (false, std::memory_order_seq_cst);
}

int JackEngine::processCallback (uint32 frames, void* self)
{
	// A static trampoline: JACK calls a plain function with the registered pointer, which is this
	// engine.
	return static_cast<JackEngine*> (self)->process (frames);
}

int JackEngine::process (uint32 frames)
{
	// The observer brackets every cycle, including those that send nothing, when messages stays 0.
	ICycleObserver* observer = driver.getObserver ();
	if (observer)
		observer->cycleStarted ();
	void* outputBuffer = jack_port_get_buffer (outputPort, frames);
	// JACK wants a MIDI output buffer cleared in every cycle before writing; it is cleared even
	// when nothing will be sent.
	jack_midi_clear_buffer (outputBuffer);
	int32 messages = 0;
	// The seq_cst load pairs with poll's seq_cst stores of paused.
	if (running.load (std::memory_order_acquire) && !paused.load (std::memory_order_seq_cst))
	{
		driver.beginBlock ();
		if (inputPort)
		{
			void* inputBuffer = jack_port_get_buffer (inputPort, frames);
			const uint32 count = jack_midi_get_event_count (inputBuffer);
			for (uint32 i = 0; i < count; ++i)
			{
				jack_midi_event_t event {};
				// An event that cannot be read is skipped; event.time is its frame within this
				// cycle.
				if (jack_midi_event_get (&event, inputBuffer, i) == 0)
					driver.addMidiInput (event.time, event.buffer, event.size);
			}
		}
		// Built after the clear, so the sink measures the empty buffer's capacity.
		JackPortSink sink (outputBuffer);
		messages = driver.runBlock (static_cast<int32> (frames), sink);
	}
	if (observer)
		observer->cycleEnded (messages);
	// Counted after the block has finished, so run and poll, waiting on the count, only see
	// completed cycles.
	cycles.fetch_add (1, std::memory_order_release);
	return 0;
}

int JackEngine::bufferSizeCallback (uint32 frames, void* self)
{
	// The driver's buffers hold the largest block JACK makes: nothing to do but note it.
	static_cast<JackEngine*> (self)->bufferSize.store (frames, std::memory_order_relaxed);
	return 0;
}

int JackEngine::sampleRateCallback (uint32 rate, void* self)
{
	// Only stores the rate; poll applies it on the owner's thread.
	static_cast<JackEngine*> (self)->sampleRate.store (rate, std::memory_order_release);
	return 0;
}

int JackEngine::xrunCallback (void* self)
{
	// Counted for getXruns; nothing else reacts to an xrun.
	static_cast<JackEngine*> (self)->xruns.fetch_add (1, std::memory_order_relaxed);
	return 0;
}

void JackEngine::portRegistrationCallback (uint32, int, void* self)
{
	// The port and whether it appeared are not kept: only the count changes.
	static_cast<JackEngine*> (self)->portRegistrations.fetch_add (1, std::memory_order_acq_rel);
}

void JackEngine::portConnectCallback (uint32, uint32, int, void* self)
{
	// Which ports and whether they were joined or parted are not kept: only the count changes.
	static_cast<JackEngine*> (self)->portConnections.fetch_add (1, std::memory_order_acq_rel);
}

void JackEngine::shutdownCallback (int, const char*, void* self)
{
	// From here serverStopped is true: the waits in run and poll end, and close skips
	// jack_deactivate.
	static_cast<JackEngine*> (self)->shutDown.store (true, std::memory_order_release);
}

} // namespace Zorvani
