// The MIDI engine on the ALSA sequencer: one client "Zorvani" with an output
// port (to the device) and an input port (switch notes, controllers), wired to
// other clients' ports by the names `aconnect -l` shows, and an engine thread
// of the application's own that runs the processor block by block at a steady
// clock (256 frames of 48 kHz), its output through the same paced stage as on
// JACK and WinMM. The sequencer announces ports that come and go on its System
// Announce port, which a private port of the client hears.
//
// Threads: the owner's thread lists and wires ports (the sequencer's query and
// subscription calls); the engine thread alone reads and writes events. The
// two share the one client, whose query calls touch none of the buffers the
// event calls use.
#pragma once

#include "standalone/alsaseqsink.h"
#include "standalone/midibackend.h"
#include "standalone/seqports.h"
#include "standalone/sysexassembler.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Zorvani {

class AlsaEngine : public IMidiBackend
{
public:
	static constexpr Steinberg::int32 kBlockFrames = 256;
	static constexpr double kSampleRate = 48000.0;
	/** The client's output buffer: the 1,454-byte save command and any other message fit whole,
	    with what the sequencer may leave in it. */
	static constexpr size_t kOutputBufferBytes = 65536;
	/** The input buffer and the longest SysEx message put together from the input. */
	static constexpr size_t kInputBufferBytes = 65536;
	static constexpr size_t kLongestSysexInput = 65536;
	/** Kernel cells for events: a full send's worth (the sequencer allows 2,000 at most). */
	static constexpr int kOutputPoolCells = 2000;

	AlsaEngine (Steinberg::Vst::IComponent* component, Steinberg::Vst::IAudioProcessor* processor);
	~AlsaEngine () override;
	AlsaEngine (const AlsaEngine&) = delete;
	AlsaEngine& operator= (const AlsaEngine&) = delete;

	/** Opens the client and its ports (the input one when wanted); false with a one-line reason
	    when there is no sequencer. */
	bool open (const std::string& clientName, bool withInput, std::string& error);
	/** Activates the processor and starts the engine thread; from here on it configures the device. */
	bool start (std::string& error);
	/** Ends the engine thread, leaves what the sequencer still had to take with it (a second at
	    most) and deactivates the processor. */
	void stop ();
	/** Stops and closes the client. */
	void close ();
	bool isOpen () const { return seq != nullptr; }
	/** The client's number, as aconnect shows it; -1 while closed. */
	int clientNumber () const { return client; }

	ProcessDriver& getDriver () override { return driver; }
	Steinberg::uint64 getCycles () const override { return cycles.load (std::memory_order_acquire); }

	//--- IMidiBackend: the sequencer's ports by "Client:Port" ---
	std::vector<MidiPortInfo> listPorts (PortDirection direction) const override;
	std::string findPort (PortDirection direction, const std::string& name) const override;
	bool connect (PortDirection direction, const std::string& port, std::string& error) override;
	void disconnect (PortDirection direction) override;
	bool isConnectedTo (PortDirection direction, const std::string& port) const override;
	void poll () override {}
	/** The sequencer is the kernel's: it does not go away under the application. */
	bool hasStopped () const override { return false; }
	Steinberg::uint64 getPortRegistrations () const override { return portRegistrations.load (std::memory_order_acquire); }
	Steinberg::uint64 getPortConnections () const override { return portConnections.load (std::memory_order_acquire); }

	/** Every port of the sequencer now, as records. */
	std::vector<SeqPortRecord> queryPorts () const;
	/** Blocks that started later than a block's length after they were due. */
	Steinberg::uint64 getLateBlocks () const { return lateBlocks.load (std::memory_order_relaxed); }
	/** Times the sequencer did not take output when asked (it was tried again). */
	Steinberg::uint64 getSequencerRefusals () const { return sequencerRefusals.load (std::memory_order_relaxed); }
	/** SysEx messages put together from the input and handed to the processor, and the last one's size. */
	Steinberg::uint64 getSysexReceived () const { return sysexReceived.load (std::memory_order_acquire); }
	Steinberg::uint32 getLastSysexSize () const { return lastSysexSize.load (std::memory_order_relaxed); }
	/** Input lost: the sequencer's input overflowed, or SysEx that came cut or too long. */
	Steinberg::uint64 getInputLost () const
	{
		return inputLost.load (std::memory_order_relaxed) + sysexDropped.load (std::memory_order_relaxed);
	}

private:
	class Output;

	void engineLoop ();
	void runOneBlock (Steinberg::uint64 clockFrames);
	/** Reads the events waiting, up to a SysEx message completed (its bytes are the block's). */
	void readInput ();
	void takeEvent (const snd_seq_event_t& event, bool& sysexTaken);
	int ownPort (PortDirection direction) const { return direction == PortDirection::kDeviceInputs ? outPort : inPort; }
	std::vector<std::pair<int, int>> subscribers (PortDirection direction) const;

	ProcessDriver driver;
	snd_seq_t* seq = nullptr;
	int client = -1;
	int outPort = -1, inPort = -1, announcePort = -1;
	std::unique_ptr<Output> output;
	std::unique_ptr<AlsaSeqSink> sink;
	snd_midi_event_t* decoder = nullptr;
	SysexAssembler sysexInput {kLongestSysexInput};

	std::thread engineThread;
	std::atomic<bool> running {false};
	std::atomic<Steinberg::uint64> cycles {0};
	std::atomic<Steinberg::uint64> lateBlocks {0};
	std::atomic<Steinberg::uint64> portRegistrations {0};
	std::atomic<Steinberg::uint64> portConnections {0};
	std::atomic<Steinberg::uint64> sequencerRefusals {0};
	std::atomic<Steinberg::uint64> inputLost {0};
	std::atomic<Steinberg::uint64> sysexDropped {0};
	std::atomic<Steinberg::uint64> sysexReceived {0};
	std::atomic<Steinberg::uint32> lastSysexSize {0};
};

/** The one-line reason when the sequencer cannot be opened. */
std::string describeSequencerOpenFailure (int error);

} // namespace Zorvani
