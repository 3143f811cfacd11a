#include "plugin/paramtable.h"

#include "pluginterfaces/base/ustring.h"

#include <string>

namespace Zorvani {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Titles are composed as 8-bit text; the SDK stores them as the host's 16-bit strings.
using Text16 = UString128;

const char* const kChipSwitchSuffixes[kNumChipSwitches] = {"Env to A",      "Env to B",   "Env to C",     "Env Hold",
                                                           "Env Alternate", "Env Attack", "Env Continue", "Noise to A",
                                                           "Noise to B",    "Noise to C"};

constexpr int32 kListFlags = ParameterInfo::kCanAutomate | ParameterInfo::kIsList;

std::string chipPrefix (int32 chip) { return "Chip " + std::to_string (chip + 1) + " "; }
std::string voicePrefix (int32 voice) { return std::string ("Voice ") + voiceLabel (voice).text + " "; }
std::string gatePrefix (int32 gate) { return std::string ("Gate ") + voiceLabel (gate).text + " "; }

StringListParameter* newListParameter (ParamID id, const std::string& title)
{
	return new StringListParameter (Text16 (title.c_str ()), id, nullptr, kListFlags, kRootUnitId, nullptr);
}

void appendEntry (StringListParameter& parameter, const char* entry) { parameter.appendString (Text16 (entry)); }

void addRange (ParameterContainer& container, ParamID id, const std::string& title, ParamValue minimum,
               ParamValue maximum, ParamValue defaultValue, int32 stepCount, const char* units = "")
{
	addRangeParameter (container, id, title.c_str (), minimum, maximum, defaultValue, stepCount, units, 0);
}

void registerGlobals (ParameterContainer& container)
{
	addListParameter (container, kSendConfigId, "Send Config", false, "Idle", "Send");
	addRange (container, kSlotId, "Slot", 1, 8, 1, 7);
	addListParameter (container, kLoadSlotId, "Load Slot", false, "Idle", "Load");
	addListParameter (container, kSaveSlotId, "Save Slot", false, "Idle", "Save");
	for (int32 i = 0; i < kNumChannelModes; ++i)
	{
		std::string title = "Channel " + std::to_string (i + 1) + " Mode";
		addListParameter (container, channelModeParamId (i), title.c_str (), false, "Poly", "Unison");
	}
}

void registerChip (ParameterContainer& container, int32 chip)
{
	const std::string prefix = chipPrefix (chip);
	for (int32 field = kEnvToA; field <= kNoiseToC; ++field)
	{
		std::string title = prefix + kChipSwitchSuffixes[field - 1];
		addListParameter (container, chipParamId (chip, field), title.c_str (), false, "Off", "On");
	}
	// 13005 is the device's longest envelope period; shown continuous, without decimals.
	addRange (container, chipParamId (chip, kEnvPeriod), prefix + "Env Period", 0, 13005, 0, 0);
	addRange (container, chipParamId (chip, kNoisePeriod), prefix + "Noise Period", 0, 31, 0, 31);
	addRange (container, chipParamId (chip, kVolume), prefix + "Volume", 0, 100, 100, 100, "%");
}

void registerVoice (ParameterContainer& container, int32 voice)
{
	// The note channel leads although its field number is the highest; the
	// Reserved field is held by the device state only and never published.
	const std::string prefix = voicePrefix (voice);
	addRange (container, voiceParamId (voice, kVoiceNoteChannel), prefix + "Note Channel", 1, 12, 1, 11);
	addRange (container, voiceParamId (voice, kTranspose), prefix + "Transpose", -12, 12, 0, 24, "semi");
	addRange (container, voiceParamId (voice, kDetune), prefix + "Detune", -63, 64, 0, 127);
}

void registerGate (ParameterContainer& container, int32 gate)
{
	const std::string prefix = gatePrefix (gate);
	StringListParameter* mode = newListParameter (gateParamId (gate, kGateMode), prefix + "Mode");
	appendEntry (*mode, "Voice");
	appendEntry (*mode, "Clock");
	appendEntry (*mode, "Note");
	mode->setNormalized (0.);
	container.addParameter (mode);

	addRange (container, gateParamId (gate, kGateAyVoice), prefix + "AY Voice", 1, kNumVoices, gate + 1,
	          kNumVoices - 1);
	addRange (container, gateParamId (gate, kGateClockDiv), prefix + "Clock Div", 1, 32, 1, 0);
	addRange (container, gateParamId (gate, kGateNoteChannel), prefix + "Note Channel", 1, 16, 10, 15);
	addRange (container, gateParamId (gate, kGateNote), prefix + "Note", 0, 127, 36, 127);
	addRange (container, gateParamId (gate, kGateLength), prefix + "Gate Length", 0, 250, 0, 0, "ms");
	addRange (container, gateParamId (gate, kGateMinVelocity), prefix + "Min Velocity", 1, 127, 1, 0);
}

} // namespace

RangeParameter* addRangeParameter (ParameterContainer& container, ParamID id, const char* title, ParamValue minimum,
                                   ParamValue maximum, ParamValue defaultValue, int32 stepCount, const char* units,
                                   int32 precision)
{
	Text16 title16 (title);
	Text16 units16 (units ? units : "");
	const TChar* unitsText = units16.getLength () > 0 ? static_cast<const TChar*> (units16) : nullptr;
	auto* parameter = new RangeParameter (title16, id, unitsText, minimum, maximum, defaultValue, stepCount,
	                                      ParameterInfo::kCanAutomate, kRootUnitId, nullptr);
	parameter->setPrecision (precision);
	container.addParameter (parameter);
	return parameter;
}

StringListParameter* addListParameter (ParameterContainer& container, ParamID id, const char* title, bool startOnSecond,
                                       const char* first, const char* second)
{
	StringListParameter* parameter = newListParameter (id, title);
	appendEntry (*parameter, first);
	appendEntry (*parameter, second);
	parameter->setNormalized (startOnSecond ? 1. : 0.);
	container.addParameter (parameter);
	return parameter;
}

void registerParameters (ParameterContainer& container)
{
	registerGlobals (container);
	for (int32 chip = 0; chip < kNumChips; ++chip)
		registerChip (container, chip);
	for (int32 voice = 0; voice < kNumVoices; ++voice)
		registerVoice (container, voice);
	for (int32 gate = 0; gate < kNumGates; ++gate)
		registerGate (container, gate);
}

} // namespace Zorvani
