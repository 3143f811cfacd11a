// The audio processor: owns the device state, declares a silent stereo output
// and the MIDI buses, and turns the host's changes into device messages.
#pragma once

#include "devicestate.h"

#include "sdk/audioeffect.h"

namespace Zorvani {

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

	bool isSendAllPending () const { return sendAllPending; }

protected:
	DeviceState deviceState;
	bool sendAllPending = true;
	bool configDirty = false;
	int32 directSendIndex = -1;
	int32 ccStreamIndex = -1;
	int32 slot = 1;

private:
	static void writeSilence (Steinberg::Vst::ProcessData& data);
};

} // namespace Zorvani
