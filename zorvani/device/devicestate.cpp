/*
 * Converts DeviceState's members to and from host values, and to and from the saved state stream.
 * getNormalized and setNormalized decode an identifier as a channel mode, chip, voice or gate,
 * then reach the member through chipDouble, voiceDouble or gateMember. Switches and the doubles
 * are stored as host values; note channels and gate fields are stored as plain integers, converted
 * through their description's width. writeTo and readFrom walk the same little-endian order, and
 * readFrom limits or clamps every value it takes. directEntry lists chip fields, then voice
 * fields, in full-send order.
 */
#include "device/devicestate.h"

#include "base/source/fstreamer.h"

#include <algorithm>
#include <cmath>

namespace Zorvani {

using namespace Steinberg;

namespace {

// Divisions by the ranges' widths are multiplications by the nearest doubles to
// their reciprocals, so that both directions of every conversion are exact
// inverses on the step grid.
constexpr double reciprocalWidth (const ParamDescription& description) { return 1.0 / description.width (); }

// A switch's host value is exactly 0 or 1, the two ends of its one-step range.
double flag (bool on) { return on ? 1.0 : 0.0; }

/** Where an integer gate field lives; its range comes from the field's description. */
int32 GateState::*gateMember (int32 field)
{
	// The order matches gate field numbers 1 to 7, because field f reads entry f - 1. Every caller
	// in this file keeps field within 1..kNumGateFields before asking.
	static int32 GateState::*const members[kNumGateFields] = {
	    &GateState::mode,   &GateState::ayVoice, &GateState::clockDiv,    &GateState::noteChannel,
	    &GateState::note,   &GateState::length,  &GateState::minVelocity,
	};
	return members[field - 1];
}

const ParamDescription& voiceNoteChannel () { return voiceField (kVoiceNoteChannel); }

// The pointer type follows the voice passed in, const or mutable, so getNormalized and
// setNormalized share one table. The note channel is an int32 and falls to null, so callers handle
// it first.
template <typename Voice>
auto voiceDouble (Voice& voice, int32 field) -> decltype (&voice.transpose)
{
	switch (field)
	{
		case kTranspose: return &voice.transpose;
		case kDetune: return &voice.detune;
		case kReserved: return &voice.reserved;
		default: return nullptr;
	}
}

// This works the same way for the chip's three doubles. Switch fields return null, and callers
// catch them by range before asking.
template <typename Chip>
auto chipDouble (Chip& chip, int32 field) -> decltype (&chip.envPeriod)
{
	switch (field)
	{
		case kEnvPeriod: return &chip.envPeriod;
		case kNoisePeriod: return &chip.noisePeriod;
		case kVolume: return &chip.volume;
		default: return nullptr;
	}
}

// Switches travel as int16, and any nonzero value means on. On a failed read, value is still
// written, as false, and the failure is returned.
bool readBool (IBStreamer& streamer, bool& value)
{
	int16 raw = 0;
	bool ok = streamer.readInt16 (raw);
	value = raw != 0;
	return ok;
}

/** Doubles from a stream are limited as host values are, so that a damaged
    project file cannot put NaN or huge values into later integer conversions. */
bool readLimitedDouble (IBStreamer& streamer, double& value)
{
	double raw = 0.0;
	if (!streamer.readDouble (raw))
		return false;
	value = limitNormalized (raw);
	return true;
}

// The field order must stay that of writeChipRecord: the switches, then the envelope period, the
// noise period and the volume.
bool readChipRecord (IBStreamer& streamer, ChipState& chip)
{
	for (bool& on : chip.switches)
		if (!readBool (streamer, on))
			return false;
	return readLimitedDouble (streamer, chip.envPeriod) && readLimitedDouble (streamer, chip.noisePeriod) &&
	       readLimitedDouble (streamer, chip.volume);
}

// An out-of-range note channel falls back to the default rather than to the nearest end: a stored
// 15 becomes 1, not 12.
bool readVoiceRecord (IBStreamer& streamer, VoiceState& voice)
{
	if (!readLimitedDouble (streamer, voice.transpose) || !readLimitedDouble (streamer, voice.detune) ||
	    !readLimitedDouble (streamer, voice.reserved) || !streamer.readInt32 (voice.noteChannel))
		return false;
	const ParamDescription& channel = voiceNoteChannel ();
	if (voice.noteChannel < channel.minimum || voice.noteChannel > channel.maximum)
		voice.noteChannel = channel.defaultValue;
	return true;
}

// Gate fields are clamped to their description's range, so a Note Channel of 20 reads as 16 and a
// Clock Div of 0 reads as 1.
bool readGateRecord (IBStreamer& streamer, GateState& gate)
{
	for (int32 field = 1; field <= kNumGateFields; ++field)
	{
		const ParamDescription& description = gateField (field);
		int32 value = 0;
		if (!streamer.readInt32 (value))
			return false;
		gate.*gateMember (field) = std::clamp (value, description.minimum, description.maximum);
	}
	return true;
}

// Switches are written as int16 1 or 0, so that readBool takes them back.
bool writeChipRecord (IBStreamer& streamer, const ChipState& chip)
{
	for (bool on : chip.switches)
		if (!streamer.writeInt16 (on ? 1 : 0))
			return false;
	return streamer.writeDouble (chip.envPeriod) && streamer.writeDouble (chip.noisePeriod) &&
	       streamer.writeDouble (chip.volume);
}

bool writeVoiceRecord (IBStreamer& streamer, const VoiceState& voice)
{
	return streamer.writeDouble (voice.transpose) && streamer.writeDouble (voice.detune) &&
	       streamer.writeDouble (voice.reserved) && streamer.writeInt32 (voice.noteChannel);
}

bool writeGateRecord (IBStreamer& streamer, const GateState& gate)
{
	for (int32 field = 1; field <= kNumGateFields; ++field)
		if (!streamer.writeInt32 (gate.*gateMember (field)))
			return false;
	return true;
}

} // namespace

// GateState cannot know its own index, so each gate's AY Voice default is set here through
// plainDefault. Gate 0 gets voice 1, and gate 3 gets voice 4.
DeviceState::DeviceState ()
{
	for (int32 g = 0; g < kNumGates; ++g)
		gates[static_cast<size_t> (g)].ayVoice = plainDefault (gateField (kGateAyVoice), g);
}

ParamValue DeviceState::getNormalized (ParamID id, bool* found) const
{
	// found is cleared first and set only through held. Every path that returns 0 without held
	// therefore reports the id as not held.
	if (found)
		*found = false;
	auto held = [found] (double value) {
		if (found)
			*found = true;
		return value;
	};
	int32 index, field;
	if (decodeChannelModeParamId (id, index))
		return held (flag (channelUnison[static_cast<size_t> (index)]));
	if (decodeChipParamId (id, index, field))
	{
		const ChipState& chip = chips[static_cast<size_t> (index)];
		// Fields 1..kNumChipSwitches are the on-off switches; the fields after them are the
		// doubles that chipDouble knows.
		if (field >= 1 && field <= kNumChipSwitches)
			return held (flag (chip.switches[static_cast<size_t> (field - 1)]));
		if (const double* value = chipDouble (chip, field))
			return held (*value);
		return 0.0;
	}
	if (decodeVoiceParamId (id, index, field))
	{
		const VoiceState& voice = voices[static_cast<size_t> (index)];
		if (field == kVoiceNoteChannel)
			return held ((voice.noteChannel - voiceNoteChannel ().minimum) * reciprocalWidth (voiceNoteChannel ()));
		if (const double* value = voiceDouble (voice, field))
			return held (*value);
		return 0.0;
	}
	if (decodeGateParamId (id, index, field) && field >= 1 && field <= kNumGateFields)
	{
		const ParamDescription& description = gateField (field);
		int32 value = gates[static_cast<size_t> (index)].*gateMember (field);
		// Gate fields are scaled the same way: a Note Channel of 10 in the range 1..16 gives 9/15
		// = 0.6.
		return held (limitNormalized ((value - description.minimum) * reciprocalWidth (description)));
	}
	return 0.0;
}

bool DeviceState::setNormalized (ParamID id, ParamValue value)
{
	// The host value is bounded once here, before any branch stores or converts it.
	const double x = limitNormalized (value);
	int32 index, field;
	if (decodeChannelModeParamId (id, index))
	{
		// Switches and channel modes split at 0.5: 0.49 is off and 0.5 is on.
		channelUnison[static_cast<size_t> (index)] = x >= 0.5;
		return true;
	}
	if (decodeChipParamId (id, index, field))
	{
		ChipState& chip = chips[static_cast<size_t> (index)];
		if (field >= 1 && field <= kNumChipSwitches)
		{
			chip.switches[static_cast<size_t> (field - 1)] = x >= 0.5;
			return true;
		}
		if (double* member = chipDouble (chip, field))
		{
			*member = x;
			return true;
		}
		return false;
	}
	if (decodeVoiceParamId (id, index, field))
	{
		VoiceState& voice = voices[static_cast<size_t> (index)];
		if (field == kVoiceNoteChannel)
		{
			const ParamDescription& channel = voiceNoteChannel ();
			// x becomes a count of steps across the width, is offset by the minimum, and is then
			// clamped so the note channel stays within its range.
			voice.noteChannel = std::clamp (roundedSteps (x, channel.width ()) + channel.minimum, channel.minimum,
			                                channel.maximum);
			return true;
		}
		if (double* member = voiceDouble (voice, field))
		{
			*member = x;
			return true;
		}
		return false;
	}
	if (decodeGateParamId (id, index, field) && field >= 1 && field <= kNumGateFields)
	{
		const ParamDescription& description = gateField (field);
		gates[static_cast<size_t> (index)].*gateMember (field) =
		    roundedSteps (x, description.width ()) + description.minimum;
		return true;
	}
	return false;
}

// The layout is the version, the chip and voice counts, the chip records, the voice records, the
// unison flags, the editor zoom and page, the gate count and the gate records. readFrom expects
// exactly this order.
bool DeviceState::writeTo (IBStream* stream) const
{
	if (!stream)
		return false;
	IBStreamer streamer (stream, kLittleEndian);
	if (!streamer.writeInt32 (kStateVersion) || !streamer.writeInt32 (kNumChips) || !streamer.writeInt32 (kNumVoices))
		return false;
	for (const ChipState& chip : chips)
		if (!writeChipRecord (streamer, chip))
			return false;
	for (const VoiceState& voice : voices)
		if (!writeVoiceRecord (streamer, voice))
			return false;
	for (bool unison : channelUnison)
		if (!streamer.writeInt16 (unison ? 1 : 0))
			return false;
	if (!streamer.writeDouble (editorZoom) || !streamer.writeInt32 (editorPage) || !streamer.writeInt32 (kNumGates))
		return false;
	for (const GateState& gate : gates)
		if (!writeGateRecord (streamer, gate))
			return false;
	return true;
}

bool DeviceState::readFrom (IBStream* stream)
{
	if (!stream)
		return false;
	IBStreamer streamer (stream, kLittleEndian);
	int32 version = 0, chipCount = 0, voiceCount = 0;
	// Streams newer than kStateVersion are refused. Older streams are read as far as their version
	// goes, and whatever they lack keeps its current value.
	if (!streamer.readInt32 (version) || version > kStateVersion)
		return false;
	if (version < 2)
		version = 2;
	if (!streamer.readInt32 (chipCount) || !streamer.readInt32 (voiceCount))
		return false;
	// Records beyond the array size are still read, so that the stream stays aligned, and are then
	// dropped. A failure midway returns false with the earlier records already stored.
	for (int32 i = 0; i < chipCount; ++i)
	{
		ChipState record;
		if (!readChipRecord (streamer, record))
			return false;
		if (i < kNumChips)
			chips[static_cast<size_t> (i)] = record;
	}
	for (int32 i = 0; i < voiceCount; ++i)
	{
		VoiceState record;
		if (!readVoiceRecord (streamer, record))
			return false;
		if (i < kNumVoices)
			voices[static_cast<size_t> (i)] = record;
	}
	for (bool& unison : channelUnison)
		if (!readBool (streamer, unison))
			return false;
	if (version >= 3)
	{
		if (!streamer.readDouble (editorZoom))
			return false;
		// The negated form also sends NaN to 1.0, because every comparison with NaN is false.
		if (!(editorZoom > 0.0 && editorZoom <= 4.0))
			editorZoom = 1.0;
	}
	// The page and the gates exist from version 4 on; a version-3 stream leaves them untouched.
	if (version >= 4)
	{
		int32 gateCount = 0;
		if (!streamer.readInt32 (editorPage))
			return false;
		editorPage = std::clamp (editorPage, 0, 1);
		if (!streamer.readInt32 (gateCount))
			return false;
		for (int32 i = 0; i < gateCount; ++i)
		{
			GateState record;
			if (!readGateRecord (streamer, record))
				return false;
			if (i < kNumGates)
				gates[static_cast<size_t> (i)] = record;
		}
	}
	return true;
}

bool DeviceState::directEntry (int32 index, ParamID& id, ParamValue& value) const
{
	constexpr int32 kChipEntries = kNumChips * kNumChipFields; // 52
	if (index < 0 || index >= kNumDirectEntries)
		return false;
	// Indexes below kChipEntries walk each chip's fields in turn.
	if (index < kChipEntries)
	{
		int32 chip = index / kNumChipFields;
		int32 field = index % kNumChipFields + 1;
		id = chipParamId (chip, field);
		value = getNormalized (id);
		return true;
	}
	// The remaining entries alternate transpose and detune, voice by voice: entry 0 is voice 0's
	// transpose, entry 1 its detune, and entry 2 voice 1's transpose.
	int32 entry = index - kChipEntries;
	id = voiceParamId (entry / 2, entry % 2 == 0 ? kTranspose : kDetune);
	value = getNormalized (id);
	return true;
}

DeviceState deviceStateOfParameters (Vst::IEditController& controller)
{
	// The state starts from the defaults. Parameters whose information cannot be read are skipped,
	// and setNormalized leaves the state unchanged for identifiers it does not hold.
	DeviceState state;
	for (int32 index = 0; index < controller.getParameterCount (); ++index)
	{
		Vst::ParameterInfo info {};
		if (controller.getParameterInfo (index, info) == kResultOk)
			state.setNormalized (info.id, controller.getParamNormalized (info.id)); // ignores what it does not hold
	}
	return state;
}

} // namespace Zorvani
