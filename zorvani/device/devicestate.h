// Every value the plug-in configures on the device, with the editor's zoom and
// page that ride along in the saved state. A plain value type: copyable, no heap
// storage, no virtual functions.
#pragma once

#include "device/paramdescription.h"
#include "device/paramids.h"
#include "device/steps.h"

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <array>

namespace Zorvani {

using Steinberg::Vst::ParamValue;

// Every member starts at its parameter's default. Switches, periods, volume, transposition and
// detune are held as host values, note channels and gate fields as the device's plain numbers.
struct ChipState
{
	std::array<bool, kNumChipSwitches> switches {};
	double envPeriod = chipField (kEnvPeriod).normalizedDefault ();
	double noisePeriod = chipField (kNoisePeriod).normalizedDefault ();
	double volume = chipField (kVolume).normalizedDefault ();
};

struct VoiceState
{
	int32 noteChannel = voiceField (kVoiceNoteChannel).defaultValue;
	double transpose = voiceField (kTranspose).normalizedDefault ();
	double detune = voiceField (kDetune).normalizedDefault ();
	double reserved = voiceField (kReserved).normalizedDefault ();
};

/** A gate's fields; ayVoice is that of gate 1A until DeviceState gives each gate its own. */
struct GateState
{
	int32 mode = gateField (kGateMode).defaultValue;
	int32 ayVoice = gateField (kGateAyVoice).defaultValue;
	int32 clockDiv = gateField (kGateClockDiv).defaultValue;
	int32 noteChannel = gateField (kGateNoteChannel).defaultValue;
	int32 note = gateField (kGateNote).defaultValue;
	int32 length = gateField (kGateLength).defaultValue;
	int32 minVelocity = gateField (kGateMinVelocity).defaultValue;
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
