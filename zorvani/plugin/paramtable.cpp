#include "plugin/paramtable.h"

#include "device/paramdescription.h"

#include "pluginterfaces/base/ustring.h"

#include <initializer_list>

namespace Zorvani {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Titles are composed as 8-bit text; the SDK stores them as the host's 16-bit strings.
using Text16 = UString128;

constexpr int32 kListFlags = ParameterInfo::kCanAutomate | ParameterInfo::kIsList;

Parameter* newListParameter (ParamID id, const char* title, const ParamDescription& description)
{
	auto* parameter = new StringListParameter (Text16 (title), id, nullptr, kListFlags, kRootUnitId, nullptr);
	for (const char* entry : description.entries)
		if (entry)
			parameter->appendString (Text16 (entry));
	parameter->setNormalized (description.normalizedDefault ());
	return parameter;
}

Parameter* newRangeParameter (ParamID id, const char* title, const ParamDescription& description, int32 index)
{
	Text16 units (description.units);
	const TChar* unitsText = units.getLength () > 0 ? static_cast<const TChar*> (units) : nullptr;
	auto* parameter =
	    new RangeParameter (Text16 (title), id, unitsText, description.minimum, description.maximum,
	                        plainDefault (description, index), description.stepCount, ParameterInfo::kCanAutomate,
	                        kRootUnitId, nullptr);
	// Whole numbers everywhere: the device has no fractions to show.
	parameter->setPrecision (0);
	return parameter;
}

void addParameter (ParameterContainer& container, ParamID id)
{
	int32 index = 0;
	const ParamDescription* description = findParamDescription (id, &index);
	const ParamTitle title = paramTitle (id);
	container.addParameter (description->shape == ParamShape::kList
	                            ? newListParameter (id, title.text, *description)
	                            : newRangeParameter (id, title.text, *description, index));
}

} // namespace

void registerParameters (ParameterContainer& container)
{
	for (ParamID id = kSendConfigId; id <= kSaveSlotId; ++id)
		addParameter (container, id);
	for (int32 channel = 0; channel < kNumChannelModes; ++channel)
		addParameter (container, channelModeParamId (channel));
	for (int32 chip = 0; chip < kNumChips; ++chip)
		for (int32 field = 1; field <= kNumChipFields; ++field)
			addParameter (container, chipParamId (chip, field));
	// The note channel leads although its field number is the highest; the voices' third
	// controller is held by the device state only and never published.
	for (int32 voice = 0; voice < kNumVoices; ++voice)
		for (int32 field : {kVoiceNoteChannel, kTranspose, kDetune})
			addParameter (container, voiceParamId (voice, field));
	for (int32 gate = 0; gate < kNumGates; ++gate)
		for (int32 field = 1; field <= kNumGateFields; ++field)
			addParameter (container, gateParamId (gate, field));
}

} // namespace Zorvani
