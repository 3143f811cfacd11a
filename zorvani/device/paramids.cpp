/*
 * Maps parameter identifiers back to their place in the device and back again. A decoder first
 * tests a block's bounds, then splits the identifier into an index and a field by division and
 * remainder with the block's stride. classifyParamId tries each block in turn and checks the field
 * against the fields in use. isRegisteredParamId narrows that result. paramIdForController
 * searches the chip and voice controllers for a MIDI controller number.
 */
#include "device/paramids.h"

#include "device/paramdescription.h"

#include <initializer_list>

namespace Zorvani {

namespace {

constexpr ParamID kChannelModeIdLast = kChannelModeIdBase + kNumChannelModes - 1;
constexpr ParamID kChipIdLast = kChipIdBase * (kNumChips + 1) - 1;               // 499
constexpr ParamID kVoiceIdLast = kVoiceIdBase + kVoiceIdStride * kNumVoices - 1; // 1599
constexpr ParamID kGateIdLast = kGateIdBase + kGateIdStride * kNumGates - 1;     // 2599

// The bounds test comes first, so the subtraction never sees an id below first. With stride 50, id
// 1153 gives index (1153 - 1000) / 50 = 3 and field 3. The outputs are written only when true is
// returned.
bool decodeBlock (ParamID id, ParamID first, ParamID last, ParamID stride, int32& index, int32& field)
{
	if (id < first || id > last)
		return false;
	index = static_cast<int32> ((id - first) / stride);
	field = static_cast<int32> ((id - first) % stride);
	return true;
}

} // namespace

bool decodeChannelModeParamId (ParamID id, int32& channelIndex)
{
	if (id < kChannelModeIdBase || id > kChannelModeIdLast)
		return false;
	channelIndex = static_cast<int32> (id - kChannelModeIdBase);
	return true;
}

bool decodeChipParamId (ParamID id, int32& chip, int32& field)
{
	// The chip block uses its base as its stride, because chip c starts at 100 * (c + 1). So id
	// 213 decodes to chip 1, field 13, which is kVolume.
	return decodeBlock (id, kChipIdBase, kChipIdLast, kChipIdBase, chip, field);
}

bool decodeVoiceParamId (ParamID id, int32& voice, int32& field)
{
	return decodeBlock (id, kVoiceIdBase, kVoiceIdLast, kVoiceIdStride, voice, field);
}

bool decodeGateParamId (ParamID id, int32& gate, int32& field)
{
	return decodeBlock (id, kGateIdBase, kGateIdLast, kGateIdStride, gate, field);
}

bool isActionParamId (ParamID id) { return id >= kSendConfigId && id <= kSaveSlotId; }

bool isVoiceNoteChannelId (ParamID id)
{
	int32 voice, field;
	return decodeVoiceParamId (id, voice, field) && field == kVoiceNoteChannel;
}

ParamClass classifyParamId (ParamID id)
{
	int32 index, field;
	if (decodeChannelModeParamId (id, index))
		return ParamClass::kConfig;
	if (isActionParamId (id))
		return ParamClass::kAction;
	if (decodeChipParamId (id, index, field))
		return field >= 1 && field <= kNumChipFields ? ParamClass::kDirect : ParamClass::kNone;
	if (decodeVoiceParamId (id, index, field))
	{
		if (field == kVoiceNoteChannel)
			return ParamClass::kConfig;
		// kReserved counts as direct here; only isRegisteredParamId leaves it out.
		return field >= 1 && field <= kReserved ? ParamClass::kDirect : ParamClass::kNone;
	}
	if (decodeGateParamId (id, index, field))
		return field >= 1 && field <= kNumGateFields ? ParamClass::kConfig : ParamClass::kNone;
	return ParamClass::kNone;
}

bool isRegisteredParamId (ParamID id)
{
	int32 voice, field;
	// Without this test the reserved field would be registered. With it the count is 16 + 4 + 52 +
	// 36 + 84 = 192.
	if (decodeVoiceParamId (id, voice, field) && field == kReserved)
		return false; // held by the device state, never published to the host
	return classifyParamId (id) != ParamClass::kNone;
}

VoiceLabel voiceLabel (int32 index)
{
	VoiceLabel label {};
	// Index 4 gives '1' + 1 and 'A' + 1, that is "2B". text[2] stays zero from the value
	// initialisation and ends the string.
	label.text[0] = static_cast<char> ('1' + index / kVoicesPerChip);
	label.text[1] = static_cast<char> ('A' + index % kVoicesPerChip);
	return label;
}

bool paramIdForController (int32 channel, int32 controller, ParamID& id)
{
	int32 chip = channel - kFirstControlChannel;
	if (chip >= 0 && chip < kNumChips)
		for (int32 field : {kEnvPeriod, kNoisePeriod, kVolume})
			if (controller == chipField (field).controller)
			{
				id = chipParamId (chip, field);
				return true;
			}
	// Channel 12 is both chip 0's channel and the voice channel. A controller that no chip field
	// claims there is still looked up among the voices.
	if (channel != kVoiceControlChannel)
		return false;
	// The third controller of each voice is the device's own: no parameter drives it.
	for (int32 voice = 0; voice < kNumVoices; ++voice)
		for (int32 field : {kTranspose, kDetune})
			if (controller == voiceController (voice, field))
			{
				id = voiceParamId (voice, field);
				return true;
			}
	return false;
}

} // namespace Zorvani
