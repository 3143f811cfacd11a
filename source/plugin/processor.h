// The audio processor: owns the device state, declares a silent stereo output
// and the MIDI buses, and turns the host's changes into device messages.
#pragma once

#include "device/devicemessages.h"
#include "device/devicestate.h"
#include "plugin/spinlock.h"

#include "vst3/audioeffect.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <array>
#include <atomic>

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

	/** The configuration message: both SysEx messages now, the controller stream paced. */
	void sendConfiguration (Steinberg::Vst::IEventList* events);
	/** Asks the device to load the selected slot, or to store the configuration in it. */
	void sendSlotCommand (Steinberg::Vst::IEventList* events, bool save);

private:
	PayloadBuffer payloadScratch {};
	bool loadSentThisCall = false;
	bool saveSentThisCall = false;
	bool publishPending = false;

	// Handed between the UI thread (setState, getState, setActive) and the audio thread.
	// Requests that need no data are atomic flags. The states are guarded by stateLock,
	// which the UI thread may wait for but process only tries: process never waits.
	std::atomic<bool> sendAllRequested {false};
	std::atomic<bool> stopPacedSendsRequested {false};
	SpinLock stateLock;
	DeviceState incomingState;    // guarded: a restored state for the audio thread
	bool incomingPending = false; // guarded
	DeviceState publishedState;   // guarded: the newest whole state, what getState saves

	void takeHostRequests ();
	void publishState ();
	DeviceState snapshot ();

	void passThroughEvents (Steinberg::Vst::ProcessData& data);
	void mirrorSwitchNote (const Steinberg::Vst::Event& event, Steinberg::Vst::IParameterChanges* outputChanges);
	void applyParameterChanges (Steinberg::Vst::ProcessData& data);
	void applyParameterChange (Steinberg::Vst::IParamValueQueue& queue, Steinberg::Vst::IEventList* events,
	                           int32 numSamples);
	void startFullSend (Steinberg::Vst::IEventList* events);
	void sendControllerStreamSlice (Steinberg::Vst::IEventList* events);
	void sendDirectEntriesSlice (Steinberg::Vst::IEventList* events);
	static void writeSilence (Steinberg::Vst::ProcessData& data);
};

} // namespace Zorvani
