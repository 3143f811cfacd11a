// What the device does with the bytes that reach it, written from the device's
// side: unframe SysEx, undo the seven-bit encoding, reassemble the controller
// stream and check its sum, and read the configuration records back into
// device values. The tests compare the result with the DeviceState the
// messages came from.
#pragma once

#include "device/devicestate.h"

#include "pluginterfaces/vst/ivstevents.h"

#include <array>
#include <string>
#include <vector>

namespace Zorvani {
namespace TestSupport {

using Bytes = std::vector<Steinberg::uint8>;

/** Undoes the seven-bit encoding; false (with a reason) when a header or data byte is malformed. */
bool decodeSevenBit (const Bytes& encoded, Bytes& payload, std::string& why);

/** Checks F0 ... F7 with only data bytes between, and decodes the payload. */
bool decodeSysex (const Bytes& message, Bytes& payload, std::string& why);

/** Splits raw MIDI (a .syx file, what a port received) into its messages; false (with a reason)
    when it holds a byte that starts no message or ends inside one. */
bool splitRawMidi (const Bytes& stream, std::vector<Bytes>& messages, std::string& why);

/** The bytes a SysEx data event points at. */
Bytes sysexBytes (const Steinberg::Vst::Event& event);

/** One chip's controller layout as the configuration declares it. */
struct ChipLayout
{
	int controlChannel = -1, envPeriodController = -1, envMode = -1, secondChannel = -1, noisePeriodController = -1;
};

/** One voice as the configuration declares it. */
struct VoiceLayout
{
	int noteChannel = -1, controlChannel = -1, transposeController = -1, detuneController = -1, thirdController = -1;
};

/** A configuration payload as the device reads it. */
struct DecodedConfiguration
{
	int selector = -1;
	std::array<bool, kNumChannelModes> unison {};
	std::array<ChipLayout, kNumChips> chips {};
	std::array<VoiceLayout, kNumVoices> voices {};
	std::array<GateState, kNumGates> gates {};
	size_t recordCount = 0;
};

/** Reads "kwt" and the records of a configuration payload. Every record must be well formed,
    known, carry the same lead byte and appear once. Records after recordLimit are left unread. */
bool decodeConfiguration (const Bytes& payload, DecodedConfiguration& config, std::string& why,
                          size_t recordLimit = 180);

/** A slot command record: [lead, slot, FE, 09, command, 00, 90]. */
struct SlotCommand
{
	int slot = -1;    // 1..8
	int command = -1; // 0x0B load, 0x0C save
};
bool decodeSlotRecord (const Steinberg::uint8* record, SlotCommand& command, std::string& why);

/** Collects control changes on channel 13 (3 = frame, 9 = data) as the device does, over any number
    of process calls, and yields each completed frame after checking its 14-bit sum. */
class StreamAssembler
{
public:
	/** Feeds every event of one call; events other than the stream's are ignored. */
	void feed (const std::vector<Steinberg::Vst::Event>& events);
	/** The encoded bytes of each frame whose sum matched, in order. */
	const std::vector<Bytes>& frames () const { return completed; }
	/** Frames that were restarted before their end, and frames with a wrong sum or malformed. */
	int abandoned = 0;
	int corrupt = 0;
	bool inFrame () const { return open; }

private:
	bool open = false;
	Bytes current;
	std::vector<Bytes> completed;
};

/** Checks a decoded configuration against the state it came from; empty when it matches. */
std::string compareWithState (const DecodedConfiguration& config, const DeviceState& state);

} // namespace TestSupport
} // namespace Zorvani
