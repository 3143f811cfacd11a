// The audio processor: owns the device state, declares a silent stereo output
// and the MIDI buses, and turns the host's changes into device messages.
#pragma once

#include "device/devicemessages.h"
#include "device/devicestate.h"
#include "device/eventoutlet.h"
#include "plugin/spinlock.h"

#include "vst3/audioeffect.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <array>
#include <atomic>
#include "foundation/owednoteoffs.h"

#include <bitset>

namespace Zorvani {

/** Pairs of the controller stream sent per process call. */
constexpr int32 kControllerPairsPerProcess = 32;
/** Direct entries of a full send sent per process call. */
constexpr int32 kDirectEntriesPerProcess = 8;

class ZorvaniProcessor : public AudioEffect
{
public:
	ZorvaniProcessor ();

	static Steinberg::FUnknown* createInstance (void* context);

	Steinberg::tresult PLUGIN_API initialize (Steinberg::FUnknown* context) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API setActive (Steinberg::TBool state) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API setState (Steinberg::IBStream* state) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API getState (Steinberg::IBStream* state) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API setBusArrangements (Steinberg::Vst::SpeakerArrangement* inputs,
	                                                  Steinberg::int32 numIns,
	                                                  Steinberg::Vst::SpeakerArrangement* outputs,
	                                                  Steinberg::int32 numOuts) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API process (Steinberg::Vst::ProcessData& data) SMTG_OVERRIDE;

	/** The controller's message of the cable's pace (on the host's message thread, never the audio
	    thread); every other message goes to the base class. */
	Steinberg::tresult PLUGIN_API notify (Steinberg::Vst::IMessage* message) SMTG_OVERRIDE;

	/** On the thread that calls setActive, before it: the next activation leaves the device as it
	    is (a stand-alone host whose saved state was lost must not overwrite the device with the
	    defaults); a full send asked for later, or a restored state, still goes out. */
	void leaveDeviceAtNextActivation () { quietActivation = true; }

protected:
	// Owned by the audio thread: only process reads and writes these.
	DeviceState deviceState;
	bool sendAllPending = true;
	bool configDirty = false;
	int32 directSendIndex = -1;
	std::array<ConfigSysexBuffer, 2> configSysex {};
	ControllerStreamBuffer ccStream {};
	int32 ccStreamSize = 0;
	int32 ccStreamIndex = -1;
	// Load and save have a buffer each, so that both in one call point at bytes of their own.
	LoadSysexBuffer loadSysex {};
	SaveSysexBuffer saveSysex {};
	int32 slot = 1;

private:
	/** A message to the device that goes out in order with the others of its kind and waits,
	    whole or in part, while the host's list refuses it. */
	struct DeviceCommand
	{
		enum class Kind : uint8
		{
			kConfiguration, // both SysEx messages now, the controller stream paced
			kControllerResets,
			kLoadSlot,
			kSaveSlot,
		};
		Kind kind = Kind::kConfiguration;
		int32 slot = 1;     // the slot a load or save asks for
		int32 progress = 0; // configuration: 0 not built, then the next message + 1; resets: the next chip
	};
	// A newer command replaces an older one of its kind (a save: of its slot), so at most a
	// configuration, the resets, a load and a save for each slot wait at once.
	static constexpr size_t kMostCommands = 3 + kNumSlots;

	PayloadBuffer payloadScratch {};
	bool publishPending = false;

	// What the host's list refused, owed to the device and sent first in the next call.
	EventOutlet outlet;
	std::array<DeviceCommand, kMostCommands> commands {};
	size_t commandCount = 0;
	std::bitset<kNumDirectEntries> owedDirectValues;
	OwedNoteOffs owedNoteOffs; // a note-off refused after its note-on left: a hanging note
	// A buffer whose event left in this call keeps its bytes until the call has ended.
	bool configSysexUsed = false;
	bool loadSysexUsed = false;
	bool saveSysexUsed = false;
	// One trigger of each kind per call: a host sends one queue per parameter.
	bool loadTriggered = false;
	bool saveTriggered = false;
	// The cable's clock: the frame at which this call's block starts, counted since construction.
	Steinberg::uint64 blockStart = 0;
	// A round of the paced sends: the controller stream's next pairs, then the direct send's next
	// entries. Without a cable pace every call is a round; under one a round that the cable holds
	// back goes on in the next call, and one that is out is followed by the next at once, so that
	// the device receives the same bytes in the same order, only spread over time.
	bool roundOpen = false;
	int32 ccRoundEnd = 0;
	int32 directRoundEnd = 0;

	// Handed between the UI thread (setState, getState, setActive) and the audio thread.
	// Requests that need no data are atomic flags. The states are guarded by stateLock,
	// which the UI thread may wait for but process only tries: process never waits.
	std::atomic<bool> sendAllRequested {false};
	std::atomic<bool> stopPacedSendsRequested {false};
	std::atomic<bool> keepDeviceRequested {false};
	// The cable's pace as the controller asked for it (bytes a second, 0 off), and the frames a
	// second of the active setup; the audio thread follows both at the start of each call.
	std::atomic<Steinberg::uint32> requestedPace {0};
	std::atomic<Steinberg::uint64> paceFrameRate {48000};
	bool quietActivation = false; // the UI thread's alone
	SpinLock stateLock;
	DeviceState incomingState;    // guarded: a restored state for the audio thread
	bool incomingPending = false; // guarded
	DeviceState publishedState;   // guarded: the newest whole state, what getState saves

	void takeHostRequests ();
	void followCablePace ();
	void publishState ();
	DeviceState snapshot ();

	void beginCall (Steinberg::Vst::IEventList* events, int32 numSamples);
	void sendOwedMessages ();
	void sendOwedNoteOffs ();
	void sendOwedDirectValues ();

	void passThroughEvents (Steinberg::Vst::ProcessData& data);
	void mirrorSwitchNote (const Steinberg::Vst::Event& event, bool reachedDevice,
	                       Steinberg::Vst::IParameterChanges* outputChanges);
	void applyParameterChanges (Steinberg::Vst::ProcessData& data);
	void applyParameterChange (Steinberg::Vst::IParamValueQueue& queue, int32 numSamples);
	/** Sends a direct value; true when it reached the list (its note-off may be owed), and then it is
	    owed no more. */
	bool sendDirectValue (int32 entry, ParamID id, ParamValue value, int32 sampleOffset);

	void queueCommand (const DeviceCommand& command);
	/** Sends the waiting commands in order, as far as the list takes them. */
	void sendCommands ();
	/** True when the command has gone whole (or has nothing to send). */
	bool sendCommand (DeviceCommand& command);
	bool sendConfiguration (DeviceCommand& command);
	bool sendControllerResets (DeviceCommand& command);
	bool sendSlotCommand (const DeviceCommand& command);
	void buildConfiguration ();
	void requestSlotCommand (bool save);

	void startFullSend ();
	void sendPacedSends ();
	void openRound ();
	/** True when the round is out. */
	bool sendRound ();
	static void writeSilence (Steinberg::Vst::ProcessData& data);
};

} // namespace Zorvani
