/*
 * Builds the bytes that configure the device and the VST3 events that carry them or single
 * parameter changes. A configuration payload is a tag followed by seven-byte records (channel
 * modes, chip layout, voices, gates); load and save payloads end with a slot record. A payload
 * goes out either as a SysEx message around its seven-bit encoding, or as a controller stream that
 * frames the encoded bytes with a 14-bit checksum. Direct parameter changes become notes or
 * control changes on a chip's or the voices' control channel. Each builder has a pointer form that
 * writes into the caller's buffer and a vector form that sizes one.
 */
#include "device/devicemessages.h"

#include <algorithm>

namespace Zorvani {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr uint8 kPayloadTag[kPayloadTagSize] = {0x6B, 0x77, 0x74}; // "kwt"
constexpr uint8 kRecordEnd = 0x90;
constexpr uint8 kChipUnitElement = 0xFE;
constexpr uint8 kSlotRecordLead = 0x94;
constexpr uint8 kSlotGroup = 0x09;
constexpr uint8 kLoadCommand = 0x0B;
constexpr uint8 kSaveCommand = 0x0C;
/** The lead byte of a configuration record: the selector offset by 112, as a byte. */
constexpr int32 kSelectorLeadOffset = 112;

// Normalized velocities chosen so that the MIDI velocity comes out at 100 for on and 32 for off.
constexpr float kSwitchOnVelocity = static_cast<float> (100.0 / 127.0);
constexpr float kSwitchOffVelocity = static_cast<float> (32.0 / 127.0);

/** Appends seven-byte records to a payload buffer. */
class RecordWriter
{
public:
	// out must have room for every record added; each add advances it by kRecordSize.
	RecordWriter (uint8* out, uint8 lead) : out (out), lead (lead) {}

	void add (int32 unit, int32 element, uint8 group, uint8 key, int32 value)
	{
		// unit, element and value keep only their low byte.
		const uint8 record[kRecordSize] = {
		    lead,      static_cast<uint8> (unit), static_cast<uint8> (element), group, key, static_cast<uint8> (value),
		    kRecordEnd};
		out = std::copy (record, record + kRecordSize, out);
	}
	uint8* end () const { return out; }

private:
	uint8* out;
	uint8 lead;
};

uint8* writeTag (uint8* out) { return std::copy (kPayloadTag, kPayloadTag + kPayloadTagSize, out); }

void writeChannelModes (RecordWriter& w, const DeviceState& state)
{
	for (int32 i = 0; i < kNumChannelModes; ++i)
		w.add (0, i, 0x06, 0x0A, state.channelUnison[static_cast<size_t> (i)] ? 1 : 0);
}

void writeChipLayout (RecordWriter& w)
{
	for (int32 c = 0; c < kNumChips; ++c)
	{
		// The chip's control channel counted from 1; sendChipMessage sends on the same channel
		// counted from 0.
		const int32 controlChannel = kFirstControlChannel + 1 + c; // counted from 1
		w.add (c, kChipUnitElement, 0x01, 0x02, controlChannel);
		w.add (c, kChipUnitElement, 0x04, 0x06, kEnvPeriodController);
		w.add (c, kChipUnitElement, 0x03, 0x07, 2);
		w.add (c, kChipUnitElement, 0x03, 0x01, controlChannel);
		w.add (c, kChipUnitElement, 0x03, 0x06, kNoisePeriodController);
	}
}

void writeVoices (RecordWriter& w, const DeviceState& state)
{
	for (int32 v = 0; v < kNumVoices; ++v)
	{
		// Voices fill chips in order, so voice kVoicesPerChip is letter 0 of chip 1.
		const int32 chip = v / kVoicesPerChip, letter = v % kVoicesPerChip;
		// Three consecutive controllers per voice: transpose at the base, detune at base + 1,
		// cutoff at base + 2, the numbers sendVoiceMessage uses for transpose and detune.
		const int32 controller = kFirstVoiceController + 3 * v;
		w.add (chip, letter, 0x02, 0x01, state.voices[static_cast<size_t> (v)].noteChannel);
		// Counted from 1 in the record, while the control changes go out on kVoiceControlChannel
		// counted from 0.
		w.add (chip, letter, 0x02, 0x02, kVoiceControlChannel + 1);
		w.add (chip, letter, 0x02, 0x04, controller);
		w.add (chip, letter, 0x02, 0x05, controller + 1);
		w.add (chip, letter, 0x02, 0x03, controller + 2);
	}
}

void writeGates (RecordWriter& w, const DeviceState& state)
{
	for (int32 g = 0; g < kNumGates; ++g)
	{
		const int32 chip = g / kVoicesPerChip, letter = g % kVoicesPerChip;
		const GateState& gate = state.gates[static_cast<size_t> (g)];
		w.add (chip, letter, 0x05, 0x07, gate.mode);
		w.add (chip, letter, 0x05, 0x08, gate.ayVoice);
		w.add (chip, letter, 0x05, 0x09, gate.clockDiv);
		w.add (chip, letter, 0x05, 0x01, gate.noteChannel);
		w.add (chip, letter, 0x05, 0x14, gate.note);
		w.add (chip, letter, 0x05, 0x15, gate.length);
		w.add (chip, letter, 0x05, 0x16, gate.minVelocity);
	}
}

uint8* writeSlotRecord (uint8* out, uint8 slotByte, uint8 command)
{
	const uint8 record[kRecordSize] = {kSlotRecordLead, slotByte, kChipUnitElement, kSlotGroup,
	                                   command,         0x00,     kRecordEnd};
	return std::copy (record, record + kRecordSize, out);
}

Event makeEvent (uint16 type, int32 sampleOffset)
{
	Event event {};
	event.busIndex = 0;
	event.sampleOffset = sampleOffset;
	event.ppqPosition = 0.0;
	event.flags = Event::kIsLive;
	event.type = type;
	return event;
}

/** The control change of a chip's envelope period, noise period or volume; false for other fields. */
bool chipControlChange (int32 field, double x, uint8& controller, int32& value)
{
	switch (field)
	{
		case kEnvPeriod:
		{
			// Through the device's plain period 0..13005 and back; this lands on the step again.
			int32 step = roundedSteps (x, 127.0);
			// Example: step 127 gives 127 × 102.40… + 0.5 = 13005.5, hence 13005, and back 13005 ×
			// 0.0097654… + 0.5 ≈ 127.5, hence 127; step 1 gives 102 and then 1.
			int32 period = static_cast<int32> (step * 102.4015748031496 + 0.5);
			controller = kEnvPeriodController;
			value = std::clamp (static_cast<int32> (period * 0.009765474817377932 + 0.5), 0, 127);
			return true;
		}
		case kNoisePeriod:
			controller = kNoisePeriodController;
			// Noise step 0..31 is scaled by 4: step 31 sends 124.
			value = std::clamp (roundedSteps (x, 31.0), 0, 31) * 4;
			return true;
		case kVolume:
			controller = kVolumeController;
			// Integer division: step 50 sends 50 × 127 / 100 = 63, step 100 sends 127.
			value = std::clamp (roundedSteps (x, 100.0), 0, 100) * 127 / 100;
			return true;
		default: return false;
	}
}

int32 sendChipMessage (IEventList* events, int32 chip, int32 field, double x, int32 sampleOffset)
{
	// Counted from 0 here, unlike the layout records.
	const auto channel = static_cast<int16> (kFirstControlChannel + chip);
	// Fields 1..kNumChipSwitches are switches, sent as a note-on and note-off pair whose note
	// number is the field; the velocity carries on or off.
	if (field >= 1 && field <= kNumChipSwitches)
	{
		Event on = makeEvent (Event::kNoteOnEvent, sampleOffset);
		on.noteOn = {channel, static_cast<int16> (field), 0.0f, x >= 0.5 ? kSwitchOnVelocity : kSwitchOffVelocity, 0,
		             -1};
		Event off = makeEvent (Event::kNoteOffEvent, sampleOffset);
		off.noteOff = {channel, static_cast<int16> (field), 0.0f, -1, 0.0f};
		// A note-off whose note-on the list refused would reach the device alone.
		if (events->addEvent (on) != kResultOk)
			return 0;
		// Returns the number of events the list took: 2, or 1 when only the note-on went in.
		return events->addEvent (off) == kResultOk ? 2 : 1;
	}
	uint8 controller = 0;
	int32 value = 0;
	if (!chipControlChange (field, x, controller, value))
		return 0;
	return sendControlChange (events, static_cast<int8> (channel), controller, static_cast<int8> (value), sampleOffset)
	           ? 1
	           : 0;
}

int32 sendVoiceMessage (IEventList* events, int32 voice, int32 field, double x, int32 sampleOffset)
{
	const auto controller = static_cast<uint8> (kFirstVoiceController + 3 * voice);
	if (field == kTranspose)
	{
		// The value sent is 5 × step + 3: step 0 sends 3, step 12 (no transposition) sends 63,
		// step 24 sends 123.
		int32 semitoneStep = roundedSteps (x, 24.0); // transposition step - 12 semitones
		return sendControlChange (events, kVoiceControlChannel, controller, static_cast<int8> (5 * semitoneStep + 3),
		                          sampleOffset)
		           ? 1
		           : 0;
	}
	if (field == kDetune)
	{
		return sendControlChange (events, kVoiceControlChannel, static_cast<uint8> (controller + 1),
		                          static_cast<int8> (roundedSteps (x, 127.0)), sampleOffset)
		           ? 1
		           : 0;
	}
	// Other voice fields send nothing from here.
	return 0;
}

} // namespace

//------------------------------------------------------------------------
void buildConfigurationPayload (const DeviceState& state, uint8 selector, uint8* out)
{
	// writeTag returns the position just past the tag, where the first record goes.
	RecordWriter writer (writeTag (out), static_cast<uint8> ((selector - kSelectorLeadOffset) & 0xFF));
	writeChannelModes (writer, state);
	writeChipLayout (writer);
	writeVoices (writer, state);
	writeGates (writer, state);
}

void buildLoadPayload (uint8 slotByte, uint8* out) { writeSlotRecord (writeTag (out), slotByte, kLoadCommand); }

void buildSavePayload (const DeviceState& state, uint8 slotByte, uint8* out)
{
	buildConfigurationPayload (state, kConfigSelector, out);
	// The slot record goes right after the full configuration payload, which is always built with
	// kConfigSelector.
	writeSlotRecord (out + kConfigPayloadSize, slotByte, kSaveCommand);
}

size_t encodeSevenBit (const uint8* bytes, size_t size, uint8* out)
{
	uint8* next = out;
	// Each block of up to seven bytes becomes one header byte followed by their low seven bits;
	// the header's bit 6 − j holds the top bit of byte j.
	for (size_t block = 0; block < size; block += 7)
	{
		const size_t length = std::min<size_t> (7, size - block);
		uint8& header = *next++;
		header = 0;
		for (size_t j = 0; j < length; ++j)
		{
			const uint8 byte = bytes[block + j];
			// Example: the block {0x80, 0x01, 0xFF} gives header 0x40 | 0x10 = 0x50, then 0x00,
			// 0x01, 0x7F.
			header = static_cast<uint8> (header | ((byte >> 7) << (6 - j)));
			*next++ = byte & 0x7F;
		}
	}
	// That is size + ceil(size / 7) bytes, and 0 for an empty input.
	return static_cast<size_t> (next - out);
}

size_t buildSysexMessage (const uint8* payload, size_t size, uint8* out)
{
	out[0] = kSysexStart;
	const size_t encoded = encodeSevenBit (payload, size, out + 1);
	out[encoded + 1] = kSysexEnd;
	return encoded + 2;
}

size_t buildControllerStream (const uint8* encoded, size_t size, ControllerPair* out)
{
	ControllerPair* next = out;
	*next++ = {kStreamFrameController, 0};
	uint32 sum = 0;
	for (size_t i = 0; i < size; ++i)
	{
		*next++ = {kStreamDataController, static_cast<uint8> (encoded[i] & 0x7F)};
		// Sum of the encoded bytes modulo 16384: {0x7F, 0x7F} sums to 254 and is sent as high 1,
		// low 0x7E.
		sum = (sum + encoded[i]) & 0x3FFF; // the device keeps a 14-bit sum
	}
	*next++ = {kStreamDataController, static_cast<uint8> (sum >> 7)};
	*next++ = {kStreamDataController, static_cast<uint8> (sum & 0x7F)};
	*next++ = {kStreamFrameController, 1};
	// Always size + 4 pairs, the count the vector form allocates.
	return static_cast<size_t> (next - out);
}

//------------------------------------------------------------------------
std::vector<uint8> buildConfigurationPayload (const DeviceState& state, uint8 selector)
{
	std::vector<uint8> bytes (kConfigPayloadSize);
	buildConfigurationPayload (state, selector, bytes.data ());
	return bytes;
}

std::vector<uint8> buildLoadPayload (uint8 slotByte)
{
	std::vector<uint8> bytes (kLoadPayloadSize);
	buildLoadPayload (slotByte, bytes.data ());
	return bytes;
}

std::vector<uint8> buildSavePayload (const DeviceState& state, uint8 slotByte)
{
	std::vector<uint8> bytes (kSavePayloadSize);
	buildSavePayload (state, slotByte, bytes.data ());
	return bytes;
}

std::vector<uint8> encodeSevenBit (const std::vector<uint8>& bytes)
{
	std::vector<uint8> encoded (encodedSize (bytes.size ()));
	encodeSevenBit (bytes.data (), bytes.size (), encoded.data ());
	return encoded;
}

std::vector<uint8> buildSysexMessage (const std::vector<uint8>& payload)
{
	std::vector<uint8> message (sysexSize (payload.size ()));
	buildSysexMessage (payload.data (), payload.size (), message.data ());
	return message;
}

std::vector<ControllerPair> buildControllerStream (const std::vector<uint8>& encoded)
{
	std::vector<ControllerPair> pairs (encoded.size () + 4);
	buildControllerStream (encoded.data (), encoded.size (), pairs.data ());
	return pairs;
}

//------------------------------------------------------------------------
bool sendControlChange (IEventList* events, int8 channel, uint8 controller, int8 value, int32 sampleOffset)
{
	if (!events)
		return false;
	Event event = makeEvent (Event::kLegacyMIDICCOutEvent, sampleOffset);
	event.midiCCOut = {controller, channel, value, 0};
	return events->addEvent (event) == kResultOk;
}

bool sendSysex (IEventList* events, const uint8* bytes, size_t size, int32 sampleOffset)
{
	if (!events)
		return false;
	Event event = makeEvent (Event::kDataEvent, sampleOffset);
	// The event holds the caller's pointer, not a copy of the bytes.
	event.data = {static_cast<uint32> (size), DataEvent::kMidiSysEx, bytes};
	return events->addEvent (event) == kResultOk;
}

int32 sendDirectMessage (IEventList* events, const DeviceState&, ParamID id, ParamValue x, int32 sampleOffset)
{
	if (!events)
		return 0;
	// A host value may be NaN or outside 0..1; limit it before any integer conversion.
	const double limited = limitNormalized (x);
	int32 index = 0, field = 0;
	if (decodeChipParamId (id, index, field))
		return sendChipMessage (events, index, field, limited, sampleOffset);
	if (decodeVoiceParamId (id, index, field))
		return sendVoiceMessage (events, index, field, limited, sampleOffset);
	return 0;
}

int32 sendDirectEntries (IEventList* events, const DeviceState& state, int32 first, int32 count)
{
	// With nothing to send the position stays at first.
	if (!events || count <= 0)
		return first;
	// The sum is taken in 64 bits so a large first + count cannot overflow, and the end is capped
	// at kNumDirectEntries.
	const int32 end = static_cast<int32> (std::min<int64> (int64 (first) + count, kNumDirectEntries));
	for (int32 index = std::max (first, 0); index < end; ++index)
	{
		ParamID id = 0;
		ParamValue value = 0.0;
		// Entries that directEntry reports absent are skipped; the returned end lets the caller
		// resume the next batch there.
		if (state.directEntry (index, id, value))
			sendDirectMessage (events, state, id, value, 0);
	}
	return end;
}

void sendControllerResets (IEventList* events)
{
	// One reset per chip on its control channel counted from 0, at offset 0.
	for (int32 chip = 0; chip < kNumChips; ++chip)
		sendControlChange (events, static_cast<int8> (kFirstControlChannel + chip), kResetAllControllers, 0, 0);
}

} // namespace Zorvani
