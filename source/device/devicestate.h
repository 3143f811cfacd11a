// Every value the plug-in configures on the device, with the editor's zoom and
// page that ride along in the saved state. A plain value type: copyable, no heap
// storage, no virtual functions.
#pragma once

#include "device/paramids.h"
#include "device/steps.h"

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <array>

namespace Zorvani {

using Steinberg::Vst::ParamValue;

struct ChipState
{
	std::array<bool, kNumChipSwitches> switches {};
	double envPeriod = 0.0;
	double noisePeriod = 0.0;
	double volume = 1.0;
};

struct VoiceState
{
	int32 noteChannel = 1;
	double transpose = 0.5;
	double detune = 63.0 / 127.0;
	double reserved = 0.0;
};

struct GateState
{
	int32 mode = 0;
	int32 ayVoice = 1;
	int32 clockDiv = 1;
	int32 noteChannel = 10;
	int32 note = 36;
	int32 length = 0;
	int32 minVelocity = 1;
};

constexpr int32 kGateModeVoice = 0;
constexpr int32 kGateModeClock = 1;
constexpr int32 kGateModeNote = 2;

/** Length of the direct-value sequence that a full send transmits. */
constexpr int32 kNumDirectEntries = 76;
/** Version and size of the state stream that writeTo produces. */
constexpr int32 kStateVersion = 4;
constexpr int32 kStateStreamSize = 908;

struct DeviceState
{
	DeviceState ();

	std::array<ChipState, kNumChips> chips {};
	std::array<VoiceState, kNumVoices> voices {};
	std::array<GateState, kNumGates> gates {};
	std::array<bool, kNumChannelModes> channelUnison {};
	double editorZoom = 1.0;
	int32 editorPage = 0;

	/** The normalised value of the member that id names; 0 and found false when id is not held. */
	ParamValue getNormalized (ParamID id, bool* found = nullptr) const;
	/** Converts and stores; false, changing nothing, when id is not held. */
	bool setNormalized (ParamID id, ParamValue value);

	bool readFrom (Steinberg::IBStream* stream);
	bool writeTo (Steinberg::IBStream* stream) const;

	/** The index-th of the kNumDirectEntries direct values, in full-send order. */
	bool directEntry (int32 index, ParamID& id, ParamValue& value) const;
};

/** The device values that an edit controller's parameters hold, read through its interface;
    whatever no parameter holds (and a parameter whose information cannot be read) keeps its
    default. The editor zoom and page are left at their defaults. */
DeviceState deviceStateOfParameters (Steinberg::Vst::IEditController& controller);

} // namespace Zorvani
