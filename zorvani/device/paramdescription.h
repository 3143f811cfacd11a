// One description of every parameter the device has: its title, unit, plain
// range, default, steps and the device controller that carries it. The host's
// parameter table, the normalised conversions, the state stream's limits, the
// configuration check, the controller mapping and the message builders all take
// their numbers from here, so that none of them can drift from the others.
#pragma once

#include "device/paramids.h"

namespace Zorvani {

/** How a host shows the parameter: a range of numbers, or a list of named entries. */
enum class ParamShape
{
	kRange,
	kList
};

/** Where the default of a field comes from. */
enum class DefaultRule
{
	kPlain,    ///< defaultValue, in the plain range
	kOwnVoice, ///< the voice of the same label: gate 1B follows voice 1B
};

struct ParamDescription
{
	/** The field's title; the parameter's title puts its chip, voice, gate or channel in front. */
	const char* title;
	ParamShape shape;
	/** Plain range; a list runs from 0 to its last entry. */
	int32 minimum;
	int32 maximum;
	int32 defaultValue;
	/** Steps a host shows; 0 shows the range as continuous. */
	int32 stepCount;
	const char* units;
	/** A list's entries, in order; null after the last. */
	const char* entries[3];
	/** The device controller that carries the value (of voice 1 for the voices' fields), or -1. */
	int32 controller;
	DefaultRule defaultRule;

	constexpr int32 width () const { return maximum - minimum; }
	/** The host value of the plain default (for kPlain defaults). */
	constexpr double normalizedDefault () const
	{
		return static_cast<double> (defaultValue - minimum) / static_cast<double> (width ());
	}
};

namespace Detail {

constexpr ParamDescription onOff (const char* title)
{
	return {title, ParamShape::kList, 0, 1, 0, 1, "", {"Off", "On", nullptr}, -1, DefaultRule::kPlain};
}
constexpr ParamDescription trigger (const char* title, const char* action)
{
	return {title, ParamShape::kList, 0, 1, 0, 1, "", {"Idle", action, nullptr}, -1, DefaultRule::kPlain};
}
constexpr ParamDescription range (const char* title, int32 minimum, int32 maximum, int32 defaultValue,
                                  int32 stepCount, const char* units = "", int32 controller = -1,
                                  DefaultRule rule = DefaultRule::kPlain)
{
	return {title, ParamShape::kRange, minimum, maximum, defaultValue, stepCount, units, {}, controller, rule};
}

} // namespace Detail

/** The triggers and the slot selection: Send Config, Slot, Load Slot, Save Slot (identifiers 30..33). */
inline constexpr ParamDescription kActionDescriptions[] = {
    Detail::trigger ("Send Config", "Send"),
    Detail::range ("Slot", 1, 8, 1, 7),
    Detail::trigger ("Load Slot", "Load"),
    Detail::trigger ("Save Slot", "Save"),
};

/** Each MIDI channel's mode ("Channel N Mode"). */
inline constexpr ParamDescription kChannelModeDescription = {
    "Mode", ParamShape::kList, 0, 1, 0, 1, "", {"Poly", "Unison", nullptr}, -1, DefaultRule::kPlain};

/** A chip's fields, by field number from 1. */
inline constexpr ParamDescription kChipFieldDescriptions[kNumChipFields] = {
    Detail::onOff ("Env to A"),
    Detail::onOff ("Env to B"),
    Detail::onOff ("Env to C"),
    Detail::onOff ("Env Hold"),
    Detail::onOff ("Env Alternate"),
    Detail::onOff ("Env Attack"),
    Detail::onOff ("Env Continue"),
    Detail::onOff ("Noise to A"),
    Detail::onOff ("Noise to B"),
    Detail::onOff ("Noise to C"),
    // 13005 is the device's longest envelope period; shown continuous, without decimals.
    Detail::range ("Env Period", 0, 13005, 0, 0, "", 15),
    Detail::range ("Noise Period", 0, 31, 0, 31, "", 16),
    Detail::range ("Volume", 0, 100, 100, 100, "%", 7),
};

/** A voice's fields, by field number from 1. The third is the device's own per-voice controller,
    which the state holds but no host parameter publishes. */
inline constexpr ParamDescription kVoiceFieldDescriptions[kNumVoiceFields] = {
    Detail::range ("Transpose", -12, 12, 0, 24, "semi", 20),
    Detail::range ("Detune", -63, 64, 0, 127, "", 21),
    Detail::range ("Cutoff", 0, 127, 0, 127, "", 22),
    Detail::range ("Note Channel", 1, 12, 1, 11),
};

/** A gate's fields, by field number from 1. */
inline constexpr ParamDescription kGateFieldDescriptions[kNumGateFields] = {
    {"Mode", ParamShape::kList, 0, 2, 0, 2, "", {"Voice", "Clock", "Note"}, -1, DefaultRule::kPlain},
    Detail::range ("AY Voice", 1, kNumVoices, 1, kNumVoices - 1, "", -1, DefaultRule::kOwnVoice),
    Detail::range ("Clock Div", 1, 32, 1, 0),
    Detail::range ("Note Channel", 1, 16, 10, 15),
    Detail::range ("Note", 0, 127, 36, 127),
    Detail::range ("Gate Length", 0, 250, 0, 0, "ms"),
    Detail::range ("Min Velocity", 1, 127, 1, 0),
};

constexpr const ParamDescription& chipField (int32 field) { return kChipFieldDescriptions[field - 1]; }
constexpr const ParamDescription& voiceField (int32 field) { return kVoiceFieldDescriptions[field - 1]; }
constexpr const ParamDescription& gateField (int32 field) { return kGateFieldDescriptions[field - 1]; }

/** Each voice has its own run of controllers, one for each controller-carried voice field. */
constexpr int32 kControllersPerVoice = 3;
/** The controller of a voice field of voice v (0..11). */
constexpr int32 voiceController (int32 voice, int32 field)
{
	return voiceField (field).controller + kControllersPerVoice * voice;
}

/** The description of a registered identifier or of the voices' unpublished field; null for anything
    else. index is the chip, voice, gate or channel the identifier belongs to (0 for the actions). */
const ParamDescription* findParamDescription (ParamID id, int32* index = nullptr);

/** The parameter's full title as a host lists it: "Chip 1 Volume", "Gate 4C Min Velocity". */
struct ParamTitle
{
	char text[40];
};
ParamTitle paramTitle (ParamID id);

/** The plain default of id's field for its chip, voice or gate (the gates' AY Voice follows the gate). */
int32 plainDefault (const ParamDescription& description, int32 index);

} // namespace Zorvani
