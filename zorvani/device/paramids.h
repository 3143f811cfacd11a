// Parameter identifiers: every device value and device operation is a host
// parameter whose identifier follows from the device's topology by plain
// arithmetic. All functions here are pure and allocate nothing.
#pragma once

#include "pluginterfaces/vst/vsttypes.h"

namespace Zorvani {

using Steinberg::int16;
using Steinberg::int32;
using Steinberg::Vst::ParamID;

// Device topology
constexpr int32 kNumChips = 4;
constexpr int32 kVoicesPerChip = 3;
constexpr int32 kNumVoices = kNumChips * kVoicesPerChip;
constexpr int32 kNumGates = 12;
constexpr int32 kNumChannelModes = 16;
constexpr int32 kNumChipSwitches = 10;
/** Zero-based MIDI channel of chip 0's control channel (MIDI channel 13). */
constexpr int32 kFirstControlChannel = 12;
/** Zero-based MIDI channel that carries every voice controller (MIDI channel 13). */
constexpr int32 kVoiceControlChannel = 12;

// Identifier blocks
constexpr ParamID kChannelModeIdBase = 10;
constexpr ParamID kSendConfigId = 30;
constexpr ParamID kSlotId = 31;
constexpr ParamID kLoadSlotId = 32;
constexpr ParamID kSaveSlotId = 33;
constexpr ParamID kChipIdBase = 100;
constexpr ParamID kVoiceIdBase = 1000;
constexpr ParamID kVoiceIdStride = 50;
constexpr ParamID kGateIdBase = 2000;
constexpr ParamID kGateIdStride = 50;
constexpr int32 kNumParameters = 192;

enum ChipField : int32
{
	kEnvToA = 1,
	kEnvToB,
	kEnvToC,
	kEnvHold,
	kEnvAlternate,
	kEnvAttack,
	kEnvContinue,
	kNoiseToA,
	kNoiseToB,
	kNoiseToC,
	kEnvPeriod,
	kNoisePeriod,
	kVolume,
	kNumChipFields = kVolume
};

enum VoiceField : int32
{
	kTranspose = 1,
	kDetune,
	kReserved,
	kVoiceNoteChannel,
	kNumVoiceFields = kVoiceNoteChannel
};

enum GateField : int32
{
	kGateMode = 1,
	kGateAyVoice,
	kGateClockDiv,
	kGateNoteChannel,
	kGateNote,
	kGateLength,
	kGateMinVelocity,
	kNumGateFields = kGateMinVelocity
};

/** What a change of a parameter does in the processor. */
enum class ParamClass
{
	kNone,   ///< not a parameter
	kAction, ///< 30..33: triggers and the slot selection
	kDirect, ///< chip fields and voice fields 1..3: sent at once as their own message
	kConfig  ///< channel modes, voice note channels, gate fields: sent in the configuration
};

constexpr ParamID chipParamId (int32 chip, int32 field)
{
	return kChipIdBase * static_cast<ParamID> (chip + 1) + static_cast<ParamID> (field);
}
constexpr ParamID voiceParamId (int32 voice, int32 field)
{
	return kVoiceIdBase + kVoiceIdStride * static_cast<ParamID> (voice) + static_cast<ParamID> (field);
}
constexpr ParamID gateParamId (int32 gate, int32 field)
{
	return kGateIdBase + kGateIdStride * static_cast<ParamID> (gate) + static_cast<ParamID> (field);
}
constexpr ParamID channelModeParamId (int32 channelIndex)
{
	return kChannelModeIdBase + static_cast<ParamID> (channelIndex);
}

/** Channel index 0..15 when id is a channel mode. */
bool decodeChannelModeParamId (ParamID id, int32& channelIndex);
/** Split an identifier of a block; false when id lies outside the block. The
    field is reported as found: whether it is in use is the caller's test. */
bool decodeChipParamId (ParamID id, int32& chip, int32& field);
bool decodeVoiceParamId (ParamID id, int32& voice, int32& field);
bool decodeGateParamId (ParamID id, int32& gate, int32& field);

bool isActionParamId (ParamID id);
/** True for the 192 identifiers that the controller registers. */
bool isRegisteredParamId (ParamID id);
ParamClass classifyParamId (ParamID id);
/** A voice's NoteChannel field: a configuration value inside the voice block. */
bool isVoiceNoteChannelId (ParamID id);

/** The label of a voice or gate index: chip number then channel letter, "1A" .. "4C". */
struct VoiceLabel
{
	char text[3];
};
VoiceLabel voiceLabel (int32 index);

/** The parameter that a device controller on a zero-based MIDI channel drives. */
bool paramIdForController (int32 channel, int32 controller, ParamID& id);

} // namespace Zorvani
