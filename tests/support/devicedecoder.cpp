#include "support/devicedecoder.h"

#include "hosting/midicodec.h"

#include <algorithm>
#include <sstream>
#include <tuple>

namespace Zorvani {
namespace TestSupport {

using namespace Steinberg;
using namespace Steinberg::Vst;

bool decodeSevenBit (const Bytes& encoded, Bytes& payload, std::string& why)
{
	payload.clear ();
	for (size_t block = 0; block < encoded.size ();)
	{
		const uint8 header = encoded[block];
		const size_t length = std::min<size_t> (7, encoded.size () - block - 1);
		if (length == 0)
			return why = "a header without data at the end", false;
		if (header & 0x80 || (header & ((1u << (7 - length)) - 1)) != 0)
			return why = "header byte " + std::to_string (block) + " has bits for bytes it does not cover", false;
		for (size_t j = 0; j < length; ++j)
		{
			const uint8 byte = encoded[block + 1 + j];
			if (byte & 0x80)
				return why = "data byte " + std::to_string (block + 1 + j) + " has its top bit set", false;
			payload.push_back (static_cast<uint8> (byte | (((header >> (6 - j)) & 1) << 7)));
		}
		block += length + 1;
	}
	return true;
}

bool decodeSysex (const Bytes& message, Bytes& payload, std::string& why)
{
	if (message.size () < 2 || message.front () != 0xF0 || message.back () != 0xF7)
		return why = "not framed by F0 and F7", false;
	return decodeSevenBit (Bytes (message.begin () + 1, message.end () - 1), payload, why);
}

bool splitRawMidi (const Bytes& stream, std::vector<Bytes>& messages, std::string& why)
{
	messages.clear ();
	for (size_t i = 0; i < stream.size ();)
	{
		const size_t length = Host::midiMessageLength (stream.data () + i, stream.size () - i);
		if (length == 0)
		{
			why = "no whole message at byte " + std::to_string (i);
			return false;
		}
		messages.emplace_back (stream.begin () + long (i), stream.begin () + long (i + length));
		i += length;
	}
	return true;
}

Bytes sysexBytes (const Event& event)
{
	if (event.type != Event::kDataEvent || event.data.type != DataEvent::kMidiSysEx || !event.data.bytes)
		return {};
	return Bytes (event.data.bytes, event.data.bytes + event.data.size);
}

namespace {

using RecordKey = std::tuple<int, int, int, int>; // unit, element, group, key

/** Finds code in a small table of (code, member) and stores value there; false when it is not listed. */
template <typename Owner, size_t N>
bool storeField (Owner& owner, const std::pair<int, int32 Owner::*> (&fields)[N], int code, int value)
{
	for (const auto& [listed, member] : fields)
		if (listed == code)
			return owner.*member = value, true;
	return false;
}

bool storeRecord (DecodedConfiguration& config, const RecordKey& key, int value)
{
	auto [unit, element, group, code] = key;
	const int voice = unit * 3 + element;
	if (group == 0x06 && code == 0x0A && unit == 0 && element < kNumChannelModes)
		return config.unison[static_cast<size_t> (element)] = value == 1, value <= 1;
	if (element == 0xFE && unit < kNumChips)
	{
		// A chip record is known by its group and key together: key * 16 + group.
		static const std::pair<int, int32 ChipLayout::*> fields[] = {{2 * 16 + 1, &ChipLayout::controlChannel},
		                                                             {6 * 16 + 4, &ChipLayout::envPeriodController},
		                                                             {7 * 16 + 3, &ChipLayout::envMode},
		                                                             {1 * 16 + 3, &ChipLayout::secondChannel},
		                                                             {6 * 16 + 3, &ChipLayout::noisePeriodController}};
		return group < 16 && storeField (config.chips[static_cast<size_t> (unit)], fields, code * 16 + group, value);
	}
	if (unit >= kNumChips || element >= 3)
		return false;
	if (group == 0x02)
	{
		static const std::pair<int, int32 VoiceLayout::*> fields[] = {{1, &VoiceLayout::noteChannel},
		                                                              {2, &VoiceLayout::controlChannel},
		                                                              {4, &VoiceLayout::transposeController},
		                                                              {5, &VoiceLayout::detuneController},
		                                                              {3, &VoiceLayout::thirdController}};
		return storeField (config.voices[static_cast<size_t> (voice)], fields, code, value);
	}
	if (group == 0x05)
	{
		static const std::pair<int, int32 GateState::*> fields[] = {
		    {7, &GateState::mode},          {8, &GateState::ayVoice}, {9, &GateState::clockDiv},
		    {1, &GateState::noteChannel},   {0x14, &GateState::note}, {0x15, &GateState::length},
		    {0x16, &GateState::minVelocity}};
		return storeField (config.gates[static_cast<size_t> (voice)], fields, code, value);
	}
	return false;
}

} // namespace

bool decodeConfiguration (const Bytes& payload, DecodedConfiguration& config, std::string& why, size_t recordLimit)
{
	config = {};
	if (payload.size () < 3 || payload[0] != 'k' || payload[1] != 'w' || payload[2] != 't')
		return why = "no \"kwt\" tag", false;
	if ((payload.size () - 3) % 7 != 0)
		return why = "not a whole number of records", false;
	// Every record's key with its index; repeats are found by sorting once at the end.
	std::vector<std::pair<uint32, size_t>> keys;
	keys.reserve ((payload.size () - 3) / 7);
	for (size_t offset = 3; offset < payload.size () && config.recordCount < recordLimit; offset += 7)
	{
		const uint8* r = &payload[offset];
		const int selector = (r[0] + 112) & 0xFF;
		if (config.selector >= 0 && selector != config.selector)
			return why = "record " + std::to_string (config.recordCount) + " changes the lead byte", false;
		config.selector = selector;
		if (r[6] != 0x90)
			return why = "record " + std::to_string (config.recordCount) + " does not end in 90", false;
		RecordKey key {r[1], r[2], r[3], r[4]};
		if (!storeRecord (config, key, r[5]))
			return why = "record " + std::to_string (config.recordCount) + " is unknown", false;
		keys.emplace_back (uint32 (r[1]) << 24 | uint32 (r[2]) << 16 | uint32 (r[3]) << 8 | r[4], config.recordCount);
		++config.recordCount;
	}
	std::sort (keys.begin (), keys.end ());
	size_t firstRepeat = keys.size ();
	for (size_t i = 1; i < keys.size (); ++i)
		if (keys[i].first == keys[i - 1].first)
			firstRepeat = std::min (firstRepeat, keys[i].second);
	if (firstRepeat < keys.size ())
		return why = "record " + std::to_string (firstRepeat) + " repeats an earlier one", false;
	return true;
}

bool decodeSlotRecord (const uint8* r, SlotCommand& command, std::string& why)
{
	if (r[0] != 0x94 || r[2] != 0xFE || r[3] != 0x09 || r[5] != 0x00 || r[6] != 0x90 || r[1] > 7)
		return why = "not a slot command record", false;
	command = {r[1] + 1, r[4]};
	return true;
}

void StreamAssembler::feed (const std::vector<Event>& events)
{
	for (const Event& e : events)
	{
		if (e.type != Event::kLegacyMIDICCOutEvent || e.midiCCOut.channel != 12)
			continue;
		const int controller = e.midiCCOut.controlNumber, value = e.midiCCOut.value;
		if (controller == 3 && value == 0)
		{
			abandoned += open ? 1 : 0;
			open = true;
			current.clear ();
		}
		else if (controller == 9 && open)
			current.push_back (static_cast<uint8> (value));
		else if (controller == 3 && value == 1 && open)
		{
			open = false;
			if (current.size () < 2)
			{
				++corrupt;
				continue;
			}
			unsigned sum = 0;
			for (size_t i = 0; i + 2 < current.size (); ++i)
				sum = (sum + current[i]) & 0x3FFF;
			const unsigned received = (unsigned (current[current.size () - 2]) << 7) | current.back ();
			current.resize (current.size () - 2);
			if (sum == received)
				completed.push_back (current);
			else
				++corrupt;
		}
	}
}

std::string compareWithState (const DecodedConfiguration& config, const DeviceState& state)
{
	std::ostringstream problems;
	for (int i = 0; i < kNumChannelModes; ++i)
		if (config.unison[size_t (i)] != state.channelUnison[size_t (i)])
			problems << "channel " << i + 1 << " mode; ";
	for (int c = 0; c < kNumChips; ++c)
	{
		const ChipLayout& chip = config.chips[size_t (c)];
		if (chip.controlChannel != 13 + c || chip.secondChannel != 13 + c || chip.envPeriodController != 15 ||
		    chip.noisePeriodController != 16 || chip.envMode != 2)
			problems << "chip " << c + 1 << " layout; ";
	}
	for (int v = 0; v < kNumVoices; ++v)
	{
		const VoiceLayout& voice = config.voices[size_t (v)];
		if (voice.noteChannel != state.voices[size_t (v)].noteChannel)
			problems << "voice " << v + 1 << " note channel; ";
		if (voice.controlChannel != 13 || voice.transposeController != 20 + 3 * v ||
		    voice.detuneController != 21 + 3 * v || voice.thirdController != 22 + 3 * v)
			problems << "voice " << v + 1 << " controllers; ";
	}
	for (int g = 0; g < kNumGates; ++g)
	{
		const GateState& a = config.gates[size_t (g)];
		const GateState& b = state.gates[size_t (g)];
		if (std::tie (a.mode, a.ayVoice, a.clockDiv, a.noteChannel, a.note, a.length, a.minVelocity) !=
		    std::tie (b.mode, b.ayVoice, b.clockDiv, b.noteChannel, b.note, b.length, b.minVelocity))
			problems << "gate " << g + 1 << "; ";
	}
	return problems.str ();
}

} // namespace TestSupport
} // namespace Zorvani
