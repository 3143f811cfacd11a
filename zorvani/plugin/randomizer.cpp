#include "plugin/randomizer.h"

#include "device/paramdescription.h"

#include <algorithm>
#include <cmath>

namespace Zorvani {

using Steinberg::Vst::ParamID;

namespace {

/** A plain range the draw stays in, and whether it is drawn evenly on a logarithmic scale. */
struct DrawRange
{
	int32 low;
	int32 high;
	bool logarithmic = false;
};

// Chosen by ear rather than by the device's limits: a volume below half is hardly heard next to
// the other chips; envelope periods below 20 buzz and above 4000 hardly move; noise period 0 is
// the same hiss as 1.
constexpr DrawRange kEnvPeriodRange {20, 4000, true};
constexpr DrawRange kNoisePeriodRange {1, 31};
constexpr DrawRange kVolumeRange {50, 100};
// The wiring, when unlocked: notes in the middle of a keyboard, gates long enough to trigger
// and short enough to be a gate, velocities that a player reaches.
constexpr DrawRange kGateNoteRange {24, 96};
constexpr DrawRange kGateLengthRange {5, 100};
constexpr DrawRange kGateMinVelocityRange {1, 64};

int32 draw (const DrawRange& range, std::mt19937& generator)
{
	if (!range.logarithmic)
		return std::uniform_int_distribution<int32> (range.low, range.high) (generator);
	std::uniform_real_distribution<double> exponent (std::log (range.low), std::log (range.high));
	const auto value = static_cast<int32> (std::lround (std::exp (exponent (generator))));
	return std::min (std::max (value, range.low), range.high);
}

double normalized (const ParamDescription& description, int32 plain)
{
	return static_cast<double> (plain - description.minimum) / static_cast<double> (description.width ());
}

/** The range a field is drawn in: its own unless the ear asks for less. */
DrawRange rangeOf (ParamID id, const ParamDescription& description)
{
	int32 index = 0, field = 0;
	if (decodeChipParamId (id, index, field))
	{
		if (field == kEnvPeriod)
			return kEnvPeriodRange;
		if (field == kNoisePeriod)
			return kNoisePeriodRange;
		if (field == kVolume)
			return kVolumeRange;
	}
	if (decodeGateParamId (id, index, field))
	{
		if (field == kGateNote)
			return kGateNoteRange;
		if (field == kGateLength)
			return kGateLengthRange;
		if (field == kGateMinVelocity)
			return kGateMinVelocityRange;
	}
	return {description.minimum, description.maximum};
}

/** The chip a voice or gate belongs to by its label ("2B" is chip 2's). */
int32 chipOfVoiceOrGate (int32 index) { return index / kVoicesPerChip; }

} // namespace

bool isRandomizable (ParamID id, const RandomizeLocks& locks)
{
	int32 index = 0, field = 0;
	if (decodeChipParamId (id, index, field))
		return field >= 1 && field <= kNumChipFields && !locks.chips[static_cast<size_t> (index)];
	if (locks.wiring)
		return false;
	if (decodeChannelModeParamId (id, index))
		return true;
	// Transpose and detune are how the voices are played, not the chips' sound.
	if (decodeVoiceParamId (id, index, field))
		return field == kVoiceNoteChannel && !locks.chips[static_cast<size_t> (chipOfVoiceOrGate (index))];
	if (decodeGateParamId (id, index, field))
		return field >= 1 && field <= kNumGateFields && !locks.chips[static_cast<size_t> (chipOfVoiceOrGate (index))];
	return false;
}

ParamValues drawRandomValues (const RandomizeLocks& locks, std::mt19937& generator)
{
	ParamValues values;
	auto consider = [&] (ParamID id) {
		if (!isRandomizable (id, locks))
			return;
		const ParamDescription* description = findParamDescription (id);
		if (description && description->width () > 0)
			values[id] = normalized (*description, draw (rangeOf (id, *description), generator));
	};
	for (int32 chip = 0; chip < kNumChips; ++chip)
		for (int32 field = 1; field <= kNumChipFields; ++field)
			consider (chipParamId (chip, field));
	for (int32 channel = 0; channel < kNumChannelModes; ++channel)
		consider (channelModeParamId (channel));
	for (int32 voice = 0; voice < kNumVoices; ++voice)
		consider (voiceParamId (voice, kVoiceNoteChannel));
	for (int32 gate = 0; gate < kNumGates; ++gate)
		for (int32 field = 1; field <= kNumGateFields; ++field)
			consider (gateParamId (gate, field));
	return values;
}

} // namespace Zorvani
