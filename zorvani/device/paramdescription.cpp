/*
 * Looks up the description behind a parameter identifier, and derives from it the title a host
 * lists and a field's plain default. findParamDescription tries the action range first, then the
 * channel-mode, chip, voice and gate decoders in turn. paramTitle uses it to reject unknown
 * identifiers before putting the owner in front of the field's title.
 */
#include "device/paramdescription.h"

#include <cstdio>

namespace Zorvani {

const ParamDescription* findParamDescription (ParamID id, int32* index)
{
	int32 owner = 0, field = 0;
	const ParamDescription* description = nullptr;
	if (id >= kSendConfigId && id <= kSaveSlotId)
		description = &kActionDescriptions[id - kSendConfigId];
	else if (decodeChannelModeParamId (id, owner))
		description = &kChannelModeDescription;
	else if (decodeChipParamId (id, owner, field) && field >= 1 && field <= kNumChipFields)
		description = &chipField (field);
	else if (decodeVoiceParamId (id, owner, field) && field >= 1 && field <= kNumVoiceFields)
		description = &voiceField (field);
	else if (decodeGateParamId (id, owner, field) && field >= 1 && field <= kNumGateFields)
		description = &gateField (field);
	// index is written only when a description was found; for the actions, owner stays 0.
	if (description && index)
		*index = owner;
	return description;
}

ParamTitle paramTitle (ParamID id)
{
	ParamTitle title {};
	int32 index = 0, field = 0;
	const ParamDescription* description = findParamDescription (id, &index);
	// An unknown identifier gets the zero-filled, empty title.
	if (!description)
		return title;
	// snprintf truncates to the 40-byte buffer. Channel mode 0 reads "Channel 1 Mode", and chip
	// 0's Volume reads "Chip 1 Volume".
	if (decodeChannelModeParamId (id, index))
		std::snprintf (title.text, sizeof (title.text), "Channel %d %s", index + 1, description->title);
	else if (decodeChipParamId (id, index, field))
		std::snprintf (title.text, sizeof (title.text), "Chip %d %s", index + 1, description->title);
	else if (decodeVoiceParamId (id, index, field))
		std::snprintf (title.text, sizeof (title.text), "Voice %s %s", voiceLabel (index).text, description->title);
	else if (decodeGateParamId (id, index, field))
		std::snprintf (title.text, sizeof (title.text), "Gate %s %s", voiceLabel (index).text, description->title);
	else
		std::snprintf (title.text, sizeof (title.text), "%s", description->title);
	return title;
}

int32 plainDefault (const ParamDescription& description, int32 index)
{
	// Gate g follows voice g + 1 (its own label) until the user wires it elsewhere.
	if (description.defaultRule == DefaultRule::kOwnVoice)
		return index + 1;
	// Every other rule ignores index and returns the description's plain default.
	return description.defaultValue;
}

} // namespace Zorvani
