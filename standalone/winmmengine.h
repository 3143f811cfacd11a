// The MIDI engine on Windows: the ports WinMM has, opened by their names, and
// an engine thread that runs the processor block by block at a steady clock
// (256 frames of 48 kHz), its output through the same paced stage as on JACK.
// Everything but the engine thread runs on the thread that owns the engine.
#pragma once

#include "standalone/midibackend.h"
#include "standalone/spscqueue.h"
#include "standalone/winmmoutput.h"

#include <windows.h>

#include <mmsystem.h>

#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace Zorvani {

/** The names of the MIDI outputs (devices the output can feed) and inputs WinMM has now. */
std::vector<std::string> listWinMmOutputs ();
std::vector<std::string> listWinMmInputs ();

class WinMmEngine : public IMidiBackend
{
public:
	static constexpr Steinberg::int32 kBlockFrames = 256;
	static constexpr double kSampleRate = 48000.0;
	/** SysEx input: buffers WinMM fills, handed back to it once the processor has had their bytes. */
	static constexpr size_t kSysexInputBuffers = 4;
	static constexpr size_t kSysexInputSize = 4096;

	WinMmEngine (Steinberg::Vst::IComponent* component, Steinberg::Vst::IAudioProcessor* processor);
	~WinMmEngine ();
	WinMmEngine (const WinMmEngine&) = delete;
	WinMmEngine& operator= (const WinMmEngine&) = delete;

	/** Opens the output (input) port of this name; false with a one-line reason. Also while the
	    engine runs: the engine thread keeps off the port while it changes. */
	bool openOutput (const std::string& name, std::string& error);
	bool openInput (const std::string& name, std::string& error);
	/** Closes the port; a SysEx message still on its way is finished first (the port is reset). */
	void closeOutput ();
	void closeInput ();
	const std::string& outputName () const { return openOutputName; }
	const std::string& inputName () const { return openInputName; }

	/** Before start: how fast the output may leave (the device's cable, unless told otherwise). */
	void setOutputPacing (OutputPacing pacing) { driver.setOutputPacing (pacing); }
	/** Activates the processor and starts the engine thread; from here on it configures the device. */
	bool start (std::string& error);
	/** Ends the engine thread and deactivates the processor. */
	void stop ();

	ProcessDriver& getDriver () override { return driver; }
	/** Blocks run since start. */
	Steinberg::uint64 getCycles () const override { return cycles.load (std::memory_order_acquire); }

	//--- IMidiBackend: WinMM's ports by their names; one port each way at a time ---
	std::vector<MidiPortInfo> listPorts (PortDirection direction) const override;
	std::string findPort (PortDirection direction, const std::string& name) const override;
	bool connect (PortDirection direction, const std::string& port, std::string& error) override;
	void disconnect (PortDirection direction) override;
	bool isConnectedTo (PortDirection direction, const std::string& port) const override;
	/** WinMM tells nobody of devices that come and go: the device lists are looked at every
	    second or so from here, and a port that went away is closed. */
	void poll () override;
	/** The engine thread runs until stop: WinMM has no server that could go away. */
	bool hasStopped () const override { return false; }
	Steinberg::uint64 getPortRegistrations () const override { return portRegistrations; }
	Steinberg::uint64 getPortConnections () const override { return portConnections; }
	/** Blocks that started later than a block's length after they were due. */
	Steinberg::uint64 getLateBlocks () const { return lateBlocks.load (std::memory_order_relaxed); }
	/** SysEx messages WinMM still holds (sent, not yet done), as the engine's last block saw them. */
	size_t sysexInFlight () const { return output.sysexInFlight (); }

private:
	struct InputMessage
	{
		Steinberg::uint8 bytes[3] {};
		Steinberg::uint8 size = 0;
	};
	static void CALLBACK inputCallback (HMIDIIN, UINT message, DWORD_PTR self, DWORD_PTR param1, DWORD_PTR param2);
	void engineLoop ();
	/** clockFrames: when the block runs, by the engine's clock. */
	void runOneBlock (Steinberg::uint64 clockFrames);

	ProcessDriver driver;
	WinMmOutput output;
	HMIDIIN input = nullptr;
	std::string openOutputName, openInputName;
	/** Written by WinMM's input callback, taken by the engine thread. */
	SpscQueue<InputMessage, 1024> inputQueue;
	std::array<MIDIHDR, kSysexInputBuffers> inputHeaders {};
	std::vector<char> inputBytes;
	/** SysEx input buffers WinMM filled (its callback to the engine thread), and those whose
	    bytes the processor had (the engine thread to the owner, who hands them back to WinMM:
	    the callback may not, and the owner alone opens and closes the port). */
	SpscQueue<Steinberg::uint32, 16> sysexArrived;
	SpscQueue<Steinberg::uint32, 16> sysexTaken;
	/** On the owner's thread: the SysEx input buffers that are with WinMM or the engine thread, not
	    back with the owner. A buffer belongs to the port it was added for until it is back. */
	std::array<bool, kSysexInputBuffers> inputBufferOut {};
	void recycleSysexInput ();
	/** After the port's reset: takes every buffer back, so that none is unprepared or used for
	    another port while the engine thread still reads it or its arrival is still queued. */
	void takeBackSysexInput ();
	std::atomic<Steinberg::uint64> inputLost {0};

	std::vector<std::string> outputsSeen, inputsSeen;
	std::chrono::steady_clock::time_point nextPortLook {};
	Steinberg::uint64 portRegistrations = 0;
	Steinberg::uint64 portConnections = 0;

	std::thread engineThread;
	std::atomic<bool> running {false};
	std::atomic<Steinberg::uint64> cycles {0};
	std::atomic<Steinberg::uint64> lateBlocks {0};
};

} // namespace Zorvani
