// The audio-processor base that Debian's VST 3 SDK subset lacks: a component
// that also is an IAudioProcessor, with buses, bus arrangements, the
// sample-size check, the process setup, latency, tail and processing state
// behaving as the SDK's own base does.
#pragma once

#include "public.sdk/source/vst/vstbus.h"
#include "public.sdk/source/vst/vstcomponent.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

namespace Zorvani {

class AudioEffect : public Steinberg::Vst::Component,
                    public Steinberg::Vst::IAudioProcessor,
                    public Steinberg::Vst::IProcessContextRequirements
{
public:
	AudioEffect ();

	Steinberg::Vst::AudioBus* addAudioInput (const Steinberg::Vst::TChar* name, Steinberg::Vst::SpeakerArrangement arr,
	                                         Steinberg::Vst::BusType busType = Steinberg::Vst::kMain,
	                                         Steinberg::int32 flags = Steinberg::Vst::BusInfo::kDefaultActive);
	Steinberg::Vst::AudioBus* addAudioOutput (const Steinberg::Vst::TChar* name, Steinberg::Vst::SpeakerArrangement arr,
	                                          Steinberg::Vst::BusType busType = Steinberg::Vst::kMain,
	                                          Steinberg::int32 flags = Steinberg::Vst::BusInfo::kDefaultActive);
	Steinberg::Vst::EventBus* addEventInput (const Steinberg::Vst::TChar* name, Steinberg::int32 channels = 16,
	                                         Steinberg::Vst::BusType busType = Steinberg::Vst::kMain,
	                                         Steinberg::int32 flags = Steinberg::Vst::BusInfo::kDefaultActive);
	Steinberg::Vst::EventBus* addEventOutput (const Steinberg::Vst::TChar* name, Steinberg::int32 channels = 16,
	                                          Steinberg::Vst::BusType busType = Steinberg::Vst::kMain,
	                                          Steinberg::int32 flags = Steinberg::Vst::BusInfo::kDefaultActive);

	const Steinberg::Vst::ProcessSetup& getProcessSetup () const { return processSetup; }

	//---IAudioProcessor---
	Steinberg::tresult PLUGIN_API setBusArrangements (Steinberg::Vst::SpeakerArrangement* inputs,
	                                                  Steinberg::int32 numIns,
	                                                  Steinberg::Vst::SpeakerArrangement* outputs,
	                                                  Steinberg::int32 numOuts) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API getBusArrangement (Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
	                                                 Steinberg::Vst::SpeakerArrangement& arr) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API canProcessSampleSize (Steinberg::int32 symbolicSampleSize) SMTG_OVERRIDE;
	Steinberg::uint32 PLUGIN_API getLatencySamples () SMTG_OVERRIDE { return 0; }
	Steinberg::tresult PLUGIN_API setupProcessing (Steinberg::Vst::ProcessSetup& setup) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API setProcessing (Steinberg::TBool) SMTG_OVERRIDE { return Steinberg::kNotImplemented; }
	Steinberg::tresult PLUGIN_API process (Steinberg::Vst::ProcessData&) SMTG_OVERRIDE
	{
		return Steinberg::kNotImplemented;
	}
	Steinberg::uint32 PLUGIN_API getTailSamples () SMTG_OVERRIDE { return Steinberg::Vst::kNoTail; }

	//---IProcessContextRequirements---
	Steinberg::uint32 PLUGIN_API getProcessContextRequirements () SMTG_OVERRIDE { return 0; }

	OBJ_METHODS (AudioEffect, Steinberg::Vst::Component)
	DEFINE_INTERFACES
	DEF_INTERFACE (Steinberg::Vst::IAudioProcessor)
	DEF_INTERFACE (Steinberg::Vst::IProcessContextRequirements)
	END_DEFINE_INTERFACES (Steinberg::Vst::Component)
	REFCOUNT_METHODS (Steinberg::Vst::Component)

protected:
	Steinberg::Vst::ProcessSetup processSetup {};
};

} // namespace Zorvani
