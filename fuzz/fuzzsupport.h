// What the fuzz targets share: the plug-in's components made as a host makes
// them, streams over bytes, a full send run to its end and checked as the
// device reads it, and the way a target reports a broken invariant (an abort
// that libFuzzer records with the input that caused it).
#pragma once

#include "support/sendcheck.h"

#include "device/devicestate.h"
#include "plugin/controller.h"
#include "plugin/processor.h"

#include "public.sdk/source/common/memorystream.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Zorvani {
namespace Fuzz {

using Bytes = std::vector<Steinberg::uint8>;

/** Reports a broken invariant and aborts, so that libFuzzer keeps the input. */
[[noreturn]] void fail (const std::string& what);
/** Fails unless problems is empty. */
void expectNone (const std::string& problems, const char* where);

/** A readable stream over a copy of the bytes. */
Steinberg::IPtr<Steinberg::MemoryStream> streamOf (const uint8_t* data, size_t size);
Steinberg::IPtr<Steinberg::MemoryStream> streamOf (const Bytes& bytes);
/** Everything written to the stream. */
Bytes bytesOf (Steinberg::MemoryStream& stream);

Bytes stateBytes (const DeviceState& state);
/** The component's saved state; fails the run when getState refuses. */
Bytes savedState (Steinberg::Vst::IComponent* component);

/** Members outside the ranges every state keeps (integers in range, doubles 0..1, zoom in (0, 4]). */
std::string rangeProblems (const DeviceState& state);

/** A state far from the defaults in every member, for checking that a refused input changes nothing. */
DeviceState unusualState ();

/** A processor made, initialised, set up for blocks of up to 8192 samples and activated, as a host does. */
class Processor
{
public:
	static constexpr Steinberg::int32 kMaxBlockSize = 8192;

	Processor ();
	~Processor ();
	Processor (const Processor&) = delete;
	Processor& operator= (const Processor&) = delete;

	ZorvaniProcessor* get () const { return processor; }
	Steinberg::Vst::IComponent* component () const;
	Steinberg::Vst::IAudioProcessor* audio () const;

	/** Runs calls of blocks with an event output and nothing else until a call sends nothing, and
	    checks that what went out, read as the device reads it, holds expected. */
	void runFullSendAndCheck (const DeviceState& expected);

	/** Output buffers that process must fill with silence. */
	Steinberg::Vst::AudioBusBuffers outputBus {};

private:
	ZorvaniProcessor* processor;
	float* channels[2] {};
};

/** A controller made and initialised as a host does, without an editor. */
class Controller
{
public:
	Controller ();
	~Controller ();
	Controller (const Controller&) = delete;
	Controller& operator= (const Controller&) = delete;

	ZorvaniController* get () const { return controller; }
	/** Every registered parameter's normalised value, in registration order. */
	std::vector<double> values () const;

private:
	ZorvaniController* controller;
	std::vector<ParamID> ids; // in registration order
};

} // namespace Fuzz
} // namespace Zorvani
