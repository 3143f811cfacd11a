// The JACK client: ports midi_out and midi_in, the process callback that runs
// the processor once per JACK cycle, and the server's notifications (buffer
// size, sample rate, xruns, shutdown). The callback allocates nothing, takes no
// lock and calls nothing of the system; everything else runs on the thread
// that owns the engine.
#pragma once

#include "standalone/midibackend.h"

#include <atomic>
#include <string>

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

namespace Zorvani {

class JackEngine : public IMidiBackend
{
public:
	JackEngine (Steinberg::Vst::IComponent* component, Steinberg::Vst::IAudioProcessor* processor);
	~JackEngine ();
	JackEngine (const JackEngine&) = delete;
	JackEngine& operator= (const JackEngine&) = delete;

	/** Opens the client (never starts a server) and registers midi_out and, when wanted,
	    midi_in. False with a one-line reason when there is no server. After close it opens
	    again (a server that stopped and started again). */
	bool open (const std::string& clientName, bool withInput, std::string& error);
	/** Activates the processor and the client. The callback runs from here on but sends
	    nothing until run (), so that connections made in between see everything. */
	bool activate (std::string& error);
	/** Connects midi_out to an input port, or an output port to midi_in. */
	bool connectOutput (const std::string& port, std::string& error);
	bool connectInput (const std::string& port, std::string& error);
	/** Takes midi_out or midi_in off every port it is connected to. */
	void disconnectOutput ();
	void disconnectInput ();
	/** Whether midi_out (midi_in) is connected to the port of this full name now. */
	bool outputConnectedTo (const std::string& port) const;
	bool inputConnectedTo (const std::string& port) const;
	/** From now on each cycle runs the processor. Waits first until new connections are in the
	    server's graph: until then a reader may run beside this client instead of after it. */
	void run ();
	/** Deactivates and closes the client; the processor is deactivated too. */
	void close ();

	/** On the owner's thread, often: applies a new sample rate (the processor is set up anew). */
	void poll () override;

	ProcessDriver& getDriver () override { return driver; }
	bool serverStopped () const { return shutDown.load (std::memory_order_acquire); }

	//--- IMidiBackend: the server's ports, by their full names ---
	std::vector<MidiPortInfo> listPorts (PortDirection direction) const override;
	std::string findPort (PortDirection direction, const std::string& name) const override;
	bool connect (PortDirection direction, const std::string& port, std::string& error) override;
	void disconnect (PortDirection direction) override;
	bool isConnectedTo (PortDirection direction, const std::string& port) const override;
	bool hasStopped () const override { return serverStopped (); }
	Steinberg::uint32 getSampleRate () const { return sampleRate.load (std::memory_order_relaxed); }
	Steinberg::uint32 getBufferSize () const { return bufferSize.load (std::memory_order_relaxed); }
	Steinberg::uint64 getCycles () const override { return cycles.load (std::memory_order_acquire); }
	Steinberg::uint64 getXruns () const { return xruns.load (std::memory_order_relaxed); }
	std::string outputPortName () const;
	std::string inputPortName () const;
	/** The open client, for listing the server's ports; null when closed. */
	jack_client_t* getClient () const { return client; }
	/** Counts ports that appeared or went away (a device plugged in or out) since open. */
	Steinberg::uint64 getPortRegistrations () const override
	{
		return portRegistrations.load (std::memory_order_acquire);
	}
	/** Counts connections made or broken anywhere on the server (a patchbay) since open. */
	Steinberg::uint64 getPortConnections () const override { return portConnections.load (std::memory_order_acquire); }

private:
	static int processCallback (Steinberg::uint32 frames, void* self);
	static int bufferSizeCallback (Steinberg::uint32 frames, void* self);
	static int sampleRateCallback (Steinberg::uint32 rate, void* self);
	static int xrunCallback (void* self);
	static void shutdownCallback (int code, const char* reason, void* self);
	static void portRegistrationCallback (Steinberg::uint32 port, int registered, void* self);
	static void portConnectCallback (Steinberg::uint32 a, Steinberg::uint32 b, int connected, void* self);
	int process (Steinberg::uint32 frames);
	bool connect (const std::string& from, const std::string& to, bool outputSide, const std::string& port,
	              std::string& error);

	ProcessDriver driver;
	jack_client_t* client = nullptr;
	jack_port_t* outputPort = nullptr;
	jack_port_t* inputPort = nullptr;
	bool activated = false;
	bool connectionsChanged = false;

	std::atomic<bool> running {false};
	std::atomic<bool> paused {false};
	std::atomic<bool> shutDown {false};
	std::atomic<Steinberg::uint32> sampleRate {0};
	std::atomic<Steinberg::uint32> bufferSize {0};
	std::atomic<Steinberg::uint64> cycles {0};
	std::atomic<Steinberg::uint64> xruns {0};
	std::atomic<Steinberg::uint64> portRegistrations {0};
	std::atomic<Steinberg::uint64> portConnections {0};
	Steinberg::uint32 activeSampleRate = 0;
};

/** The output port's buffer of one cycle, cleared: full for this cycle (busy), or too small for a
    message even when empty (it never fits). */
class JackPortSink : public IMidiSink
{
public:
	explicit JackPortSink (void* buffer);
	WriteResult write (Steinberg::uint32 frame, const Steinberg::uint8* bytes, Steinberg::uint32 size) override;

private:
	void* buffer;
	/** What the empty buffer takes at most. */
	size_t largest;
};

/** The one-line reason when jack_client_open fails. */
std::string describeJackOpenFailure (unsigned status);

} // namespace Zorvani
