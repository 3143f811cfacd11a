// Everything the plug-in tells the device, byte for byte: direct messages,
// controller resets, the configuration message (as SysEx and as a controller
// stream) and the slot commands.
//
// The builders are pure. The overloads that take an output pointer write into
// caller-provided buffers of the sizes below and allocate nothing: the
// processor calls them on the audio thread. The std::vector overloads are
// conveniences for tools and tests and produce the same bytes.
#pragma once

#include "device/devicestate.h"

#include "pluginterfaces/vst/ivstevents.h"

#include <array>
#include <cstddef>
#include <vector>

namespace Zorvani {

using Steinberg::int8;
using Steinberg::uint8;

constexpr size_t kRecordSize = 7;
constexpr size_t kNumConfigRecords = 180;
constexpr size_t kPayloadTagSize = 3;                                                    // "kwt"
constexpr size_t kConfigPayloadSize = kPayloadTagSize + kRecordSize * kNumConfigRecords; // 1263
constexpr size_t kLoadPayloadSize = kPayloadTagSize + kRecordSize;                       // 10
constexpr size_t kSavePayloadSize = kConfigPayloadSize + kRecordSize;                    // 1270

/** Size of n payload bytes after the seven-bit encoding: a header byte per block of seven. */
constexpr size_t encodedSize (size_t n) { return 8 * (n / 7) + n % 7 + (n % 7 != 0 ? 1 : 0); }
/** Size of the SysEx message that frames n payload bytes. */
constexpr size_t sysexSize (size_t n) { return encodedSize (n) + 2; }

constexpr size_t kConfigSysexSize = sysexSize (kConfigPayloadSize); // 1446
constexpr size_t kLoadSysexSize = sysexSize (kLoadPayloadSize);     // 14
constexpr size_t kSaveSysexSize = sysexSize (kSavePayloadSize);     // 1454
/** Start, the encoded configuration payload, two checksum pairs, end. */
constexpr size_t kControllerStreamSize = encodedSize (kConfigPayloadSize) + 4; // 1448

constexpr uint8 kConfigSelector = 4;
constexpr uint8 kConfigSelectorSecond = 5;
constexpr uint8 kSysexStart = 0xF0;
constexpr uint8 kSysexEnd = 0xF7;

constexpr uint8 kStreamFrameController = 3;
constexpr uint8 kStreamDataController = 9;
/** Zero-based channel of the controller stream (MIDI channel 13). */
constexpr int8 kStreamChannel = 12;
constexpr uint8 kResetAllControllers = 121;

constexpr uint8 kVolumeController = static_cast<uint8> (chipField (kVolume).controller);
constexpr uint8 kEnvPeriodController = static_cast<uint8> (chipField (kEnvPeriod).controller);
constexpr uint8 kNoisePeriodController = static_cast<uint8> (chipField (kNoisePeriod).controller);
constexpr uint8 kFirstVoiceController = static_cast<uint8> (voiceField (kTranspose).controller);

/** One control change of the controller stream. */
struct ControllerPair
{
	uint8 controller;
	uint8 value;
	bool operator== (const ControllerPair& other) const
	{
		return controller == other.controller && value == other.value;
	}
};

using ConfigSysexBuffer = std::array<uint8, kConfigSysexSize>;
using LoadSysexBuffer = std::array<uint8, kLoadSysexSize>;
using SaveSysexBuffer = std::array<uint8, kSaveSysexSize>;
using ControllerStreamBuffer = std::array<ControllerPair, kControllerStreamSize>;
/** Room for the largest payload, to be encoded from. */
using PayloadBuffer = std::array<uint8, kSavePayloadSize>;

//-- pure builders into caller-provided buffers (no allocation) ---------------

/** Writes the kConfigPayloadSize bytes of the configuration payload with selector 4 or 5. */
void buildConfigurationPayload (const DeviceState& state, uint8 selector, uint8* out);
/** Writes the kLoadPayloadSize bytes that ask the device to load slot slotByte (0..7). */
void buildLoadPayload (uint8 slotByte, uint8* out);
/** Writes the kSavePayloadSize bytes: the configuration, then the request to store it in slotByte. */
void buildSavePayload (const DeviceState& state, uint8 slotByte, uint8* out);
/** Writes encodedSize (size) bytes; returns that size. */
size_t encodeSevenBit (const uint8* bytes, size_t size, uint8* out);
/** Writes F0, the encoded payload, F7: sysexSize (size) bytes; returns that size. */
size_t buildSysexMessage (const uint8* payload, size_t size, uint8* out);
/** Writes size + 4 pairs; returns that count. */
size_t buildControllerStream (const uint8* encoded, size_t size, ControllerPair* out);

//-- the same as byte lists, for tools and tests ------------------------------

std::vector<uint8> buildConfigurationPayload (const DeviceState& state, uint8 selector);
std::vector<uint8> buildLoadPayload (uint8 slotByte);
std::vector<uint8> buildSavePayload (const DeviceState& state, uint8 slotByte);
std::vector<uint8> encodeSevenBit (const std::vector<uint8>& bytes);
std::vector<uint8> buildSysexMessage (const std::vector<uint8>& payload);
std::vector<ControllerPair> buildControllerStream (const std::vector<uint8>& encoded);

//-- senders: add events to the processor's output list (null sends nothing) --
// Each answers what the list took, so that the processor can keep what it refused.

/** True when the list took the control change. */
bool sendControlChange (Steinberg::Vst::IEventList* events, int8 channel, uint8 controller, int8 value,
                        Steinberg::int32 sampleOffset);
/** Adds a SysEx data event that points at bytes; they must stay valid until the next process call.
    True when the list took it. */
bool sendSysex (Steinberg::Vst::IEventList* events, const uint8* bytes, size_t size, Steinberg::int32 sampleOffset);
/** The direct message of id for the host value x; returns the number of its events the list took
    (2, 1 or 0; a switch's note-off is not offered when its note-on was refused). */
int32 sendDirectMessage (Steinberg::Vst::IEventList* events, const DeviceState& state, ParamID id, ParamValue x,
                         int32 sampleOffset);
/** Sends direct entries first .. min (first + count, kNumDirectEntries) - 1; returns where it stopped. */
int32 sendDirectEntries (Steinberg::Vst::IEventList* events, const DeviceState& state, int32 first, int32 count);
/** Controller 121 (reset) on the four control channels. */
void sendControllerResets (Steinberg::Vst::IEventList* events);

} // namespace Zorvani
