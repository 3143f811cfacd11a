// A processor created from the loaded bundle, activated and driven through a
// process harness, as a host runs it.
#pragma once

#include "support/bundle.h"
#include "device/devicestate.h"
#include "hosting/processharness.h"

#include "plugin/cids.h"
#include "public.sdk/source/common/memorystream.h"

namespace Zorvani {
namespace TestSupport {

struct LoadedProcessor
{
	/** outputEventCapacity: what the host's output list takes in one call. */
	explicit LoadedProcessor (size_t outputEventCapacity = Host::ProcessHarness::kDefaultOutputEvents,
	                          double sampleRate = 48000.0)
	: harness {session.getComponent (), session.getProcessor (), outputEventCapacity, sampleRate}
	{
	}

	Host::ProcessorSession session {loadedModule (), kProcessorUID};
	Host::ProcessHarness harness;

	Steinberg::Vst::IComponent* component () const { return session.getComponent (); }
	const std::vector<Steinberg::Vst::Event>& run (Steinberg::int32 numSamples = 512)
	{
		harness.run (numSamples);
		return harness.outputEvents.all ();
	}

	/** The processor's saved state, read back as a host's project would hold it. */
	DeviceState savedState () const
	{
		DeviceState state;
		std::vector<Steinberg::uint8> bytes = session.saveState ();
		Steinberg::MemoryStream stream (bytes.data (), static_cast<Steinberg::TSize> (bytes.size ()));
		state.readFrom (&stream);
		return state;
	}

	bool restore (const DeviceState& state) const
	{
		Steinberg::MemoryStream stream;
		return state.writeTo (&stream) && session.restoreState (readAll (stream));
	}
};

} // namespace TestSupport
} // namespace Zorvani
