/*
 * Checks what the processor emits against what the device expects: one call's event offsets and
 * SysEx framing, a recorder for one complete send of the state, and a follower that keeps the
 * latest of each value over many calls. Recorder and follower both pass every event to a
 * StreamAssembler for the controller stream, then sort the rest into configuration SysEx, note-ons
 * for chip switches and control changes for chip and voice values. Their compareWithState methods
 * decode SysEx and stream frames with the device decoder and map each direct controller value back
 * onto the state's value grid, returning a problem text that is empty on a match.
 */
#include "support/sendcheck.h"

#include "device/devicemessages.h"
#include "hosting/midicodec.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace Zorvani {
namespace TestSupport {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Chip c's notes and controllers come on zero-based channel 12 + c; the voice controllers and the
// controller stream share this first one.
constexpr int kFirstControlChannel = 12;
constexpr int kResetController = 121;
// Absorbs floating-point rounding at the exact edge of a grid step.
constexpr double kSlack = 1e-9;

/** Whether a 7-bit controller value stands for x on a grid of steps + 1 values. */
bool onGrid (int step, int steps, double x) { return std::fabs (double (step) / steps - x) <= 0.5 / steps + kSlack; }

/** The device reads a volume controller value back as the percentage that produced it. */
bool volumeMatches (int value, double x)
{
	// Tries each percent with the integer mapping percent * 127 / 100; e.g. value 63 comes only
	// from percent 50 (63.5 cut to 63), so any x within 0.005 of 0.5 matches.
	for (int percent = 0; percent <= 100; ++percent)
		if (percent * 127 / 100 == value && onGrid (percent, 100, x))
			return true;
	return false;
}

} // namespace

std::string checkCallEvents (const std::vector<Event>& events, int32 numSamples)
{
	std::ostringstream problems;
	// The last valid offset of the block; a zero or negative block leaves only offset 0.
	const int32 last = numSamples > 0 ? numSamples - 1 : 0;
	for (size_t i = 0; i < events.size (); ++i)
	{
		const Event& e = events[i];
		if (e.sampleOffset < 0 || e.sampleOffset > last)
			problems << "event " << i << " at sample " << e.sampleOffset << " outside a block of " << numSamples
			         << "; ";
		// Other events are checked only for their offset.
		if (e.type != Event::kDataEvent || e.data.type != DataEvent::kMidiSysEx)
			continue;
		const Bytes bytes = sysexBytes (e);
		bool framed = bytes.size () >= 2 && bytes.front () == Host::kMidiSysexStart && bytes.back () == Host::kMidiSysexEnd;
		// Every byte between F0 and F7 needs its top bit clear; a bare F0 F7 passes.
		for (size_t j = 1; framed && j + 1 < bytes.size (); ++j)
			framed = bytes[j] < 0x80;
		if (!framed)
			problems << "event " << i << " is a SysEx message of " << bytes.size ()
			         << " bytes that is not F0, data, F7; ";
	}
	return problems.str ();
}

void FullSendRecorder::feed (const std::vector<Event>& events)
{
	stream.feed (events);
	// Each direct value has one slot; a second arrival counts as a duplicate and still overwrites
	// it.
	auto record = [this] (DirectValue& slot, int value) {
		duplicates += slot.seen ? 1 : 0;
		slot = {true, value};
	};
	for (const Event& e : events)
	{
		if (e.type == Event::kDataEvent)
		{
			// Every data event is kept whatever its kind; compareWithState expects exactly two.
			sysex.push_back (sysexBytes (e));
			continue;
		}
		if (e.type == Event::kNoteOnEvent)
		{
			const int chip = e.noteOn.channel - kFirstControlChannel, pitch = e.noteOn.pitch;
			// A note on chip c's channel with pitch 1 to kNumChipSwitches is switch pitch - 1; a
			// velocity of 64 or more on the 0..127 scale records 1.
			if (chip >= 0 && chip < kNumChips && pitch >= 1 && pitch <= kNumChipSwitches)
				record (switches[chip][pitch - 1], Host::midiVelocity (e.noteOn.velocity) >= 64 ? 1 : 0);
			else
				++unknown;
			continue;
		}
		// Note-offs are neither recorded nor counted as unknown.
		if (e.type == Event::kNoteOffEvent)
			continue;
		if (e.type != Event::kLegacyMIDICCOutEvent)
		{
			++unknown;
			continue;
		}
		const int channel = e.midiCCOut.channel, controller = e.midiCCOut.controlNumber, value = e.midiCCOut.value;
		const int chip = channel - kFirstControlChannel;
		// Tried in order: 121 on any chip channel is a reset; 3 and 9 on the first channel belong
		// to the assembler; 15, 16 and 7 fill slots 0, 1, 2 of the chip; from 20 on the first
		// channel, each voice takes three controllers, e.g. 24 is voice index 1 slot 1, while 25,
		// slot 2, falls through as unknown.
		if (controller == kResetController && chip >= 0 && chip < kNumChips)
			++resets;
		else if (channel == kFirstControlChannel && (controller == 3 || controller == 9))
			continue; // the controller stream, assembled above
		else if (chip >= 0 && chip < kNumChips && (controller == 15 || controller == 16 || controller == 7))
			record (chipControllers[chip][controller == 15 ? 0 : controller == 16 ? 1 : 2], value);
		else if (channel == kFirstControlChannel && controller >= 20 && (controller - 20) % 3 != 2 &&
		         (controller - 20) / 3 < kNumVoices)
			record (voiceControllers[(controller - 20) / 3][(controller - 20) % 3], value);
		else
			++unknown;
	}
}

std::string FullSendRecorder::compareWithState (const DeviceState& state) const
{
	std::ostringstream problems;
	// Two SysEx configuration messages, selectors 4 and 5, both carrying the state.
	if (sysex.size () != 2)
		problems << sysex.size () << " SysEx messages instead of 2; ";
	// Message i must carry selector 4 + i, so the two have to come in that order.
	for (size_t i = 0; i < sysex.size (); ++i)
	{
		Bytes payload;
		DecodedConfiguration config;
		std::string why;
		if (!decodeSysex (sysex[i], payload, why) || !decodeConfiguration (payload, config, why))
			problems << "SysEx " << i << ": " << why << "; ";
		else if (config.selector != int (4 + i))
			problems << "SysEx " << i << " has selector " << config.selector << "; ";
		else if (std::string diff = TestSupport::compareWithState (config, state); !diff.empty ())
			problems << "SysEx " << i << " differs: " << diff;
	}
	// The controller stream: one whole frame with the selector-4 configuration.
	if (stream.frames ().size () != 1 || stream.abandoned || stream.corrupt || stream.inFrame ())
		problems << "controller stream: " << stream.frames ().size () << " frames, " << stream.abandoned
		         << " abandoned, " << stream.corrupt << " corrupt; ";
	// Frames are decoded even when their count is wrong, so each frame's own problems are reported
	// as well.
	for (const Bytes& frame : stream.frames ())
	{
		Bytes payload;
		DecodedConfiguration config;
		std::string why;
		if (!decodeSevenBit (frame, payload, why) || !decodeConfiguration (payload, config, why))
			problems << "controller stream: " << why << "; ";
		else if (std::string diff = TestSupport::compareWithState (config, state); !diff.empty ())
			problems << "controller stream differs: " << diff;
	}
	// Exactly one reset per chip is expected.
	if (resets != kNumChips)
		problems << resets << " controller resets; ";
	if (unknown || duplicates)
		problems << unknown << " events the device does not expect, " << duplicates << " values sent twice; ";
	// Every direct value once, standing for the state's value.
	for (int c = 0; c < kNumChips; ++c)
	{
		const ChipState& chip = state.chips[size_t (c)];
		for (int k = 0; k < kNumChipSwitches; ++k)
			if (!switches[c][k].seen || switches[c][k].value != (chip.switches[size_t (k)] ? 1 : 0))
				problems << "chip " << c + 1 << " switch " << k + 1 << "; ";
		// The slots follow the mapping in feed: 0 from controller 15, 1 from 16, 2 from 7.
		const DirectValue& env = chipControllers[c][0];
		const DirectValue& noise = chipControllers[c][1];
		const DirectValue& volume = chipControllers[c][2];
		// On a grid of 127 steps, value 64 stands for 64 / 127, about 0.504, and matches an
		// envPeriod within 0.5 / 127 of it.
		if (!env.seen || !onGrid (env.value, 127, chip.envPeriod))
			problems << "chip " << c + 1 << " envelope period; ";
		// Noise goes in steps of 4 over 32 values: 124 is 31 * 4 and stands for 1.0, while any
		// value not divisible by 4 fails.
		if (!noise.seen || noise.value % 4 != 0 || !onGrid (noise.value / 4, 31, chip.noisePeriod))
			problems << "chip " << c + 1 << " noise period; ";
		if (!volume.seen || !volumeMatches (volume.value, chip.volume))
			problems << "chip " << c + 1 << " volume; ";
	}
	for (int v = 0; v < kNumVoices; ++v)
	{
		const VoiceState& voice = state.voices[size_t (v)];
		const DirectValue& transpose = voiceControllers[v][0];
		const DirectValue& detune = voiceControllers[v][1];
		// Transpose values are 3 + 5k for k in 0..24, standing for k / 24: 63 is 3 + 5 * 12 and
		// stands for 0.5, while 64 fails the step test.
		if (!transpose.seen || (transpose.value - 3) % 5 != 0 ||
		    !onGrid ((transpose.value - 3) / 5, 24, voice.transpose))
			problems << "voice " << v + 1 << " transpose; ";
		if (!detune.seen || !onGrid (detune.value, 127, voice.detune))
			problems << "voice " << v + 1 << " detune; ";
	}
	return problems.str ();
}

void DeviceFollower::start ()
{
	started = true;
	// Every slot starts at -1, meaning not seen, and each selector gets an empty message;
	// compareWithState reports any that are never filled.
	configSysex.assign (2, Bytes ());
	for (auto& chip : switches)
		std::fill (std::begin (chip), std::end (chip), -1);
	for (auto& chip : chipControllers)
		std::fill (std::begin (chip), std::end (chip), -1);
	for (auto& voice : voiceControllers)
		std::fill (std::begin (voice), std::end (voice), -1);
}

void DeviceFollower::feed (const std::vector<Event>& events)
{
	// The first feed starts the follower, so no separate setup call is needed.
	if (!started)
		start ();
	stream.feed (events);
	for (const Event& e : events)
	{
		// Only SysEx of the configuration size are decoded; one with selector 4 or 5 replaces the
		// earlier one of that selector, and any other is dropped.
		if (e.type == Event::kDataEvent && e.data.type == DataEvent::kMidiSysEx && e.data.size == kConfigSysexSize)
		{
			const Bytes message = sysexBytes (e);
			Bytes payload;
			DecodedConfiguration config;
			std::string why;
			if (decodeSysex (message, payload, why) && decodeConfiguration (payload, config, why) &&
			    (config.selector == 4 || config.selector == 5))
				configSysex[size_t (config.selector - 4)] = message;
		}
		else if (e.type == Event::kNoteOnEvent)
		{
			const int chip = e.noteOn.channel - kFirstControlChannel, pitch = e.noteOn.pitch;
			// velocity * 127 > 63 reads the float velocity on the 0..127 scale, e.g. 0.5 gives
			// 63.5 and counts as on.
			if (chip >= 0 && chip < kNumChips && pitch >= 1 && pitch <= kNumChipSwitches)
				switches[chip][pitch - 1] = e.noteOn.velocity * 127.0f > 63.0f ? 1 : 0;
		}
		else if (e.type == Event::kLegacyMIDICCOutEvent)
		{
			const int channel = e.midiCCOut.channel, controller = e.midiCCOut.controlNumber;
			const int value = e.midiCCOut.value, chip = channel - kFirstControlChannel;
			// Same channel and controller mapping as FullSendRecorder::feed, but values only
			// overwrite, with no reset, duplicate or unknown counts.
			if (chip >= 0 && chip < kNumChips && (controller == 15 || controller == 16 || controller == 7))
				chipControllers[chip][controller == 15 ? 0 : controller == 16 ? 1 : 2] = value;
			else if (channel == kFirstControlChannel && controller >= 20 && (controller - 20) % 3 != 2 &&
			         (controller - 20) / 3 < kNumVoices)
				voiceControllers[(controller - 20) / 3][(controller - 20) % 3] = value;
		}
	}
}

std::string DeviceFollower::compareWithState (const DeviceState& state) const
{
	std::ostringstream problems;
	for (size_t i = 0; i < configSysex.size (); ++i)
	{
		Bytes payload;
		DecodedConfiguration config;
		std::string why;
		if (!decodeSysex (configSysex[i], payload, why) || !decodeConfiguration (payload, config, why))
			problems << "no configuration SysEx of selector " << 4 + i << "; ";
		else if (std::string diff = TestSupport::compareWithState (config, state); !diff.empty ())
			problems << "the last configuration SysEx of selector " << 4 + i << " differs: " << diff;
	}
	// Only the last completed frame is compared, and a frame still open at the end counts as a
	// problem even when earlier ones completed.
	if (stream.frames ().empty () || stream.inFrame ())
		problems << "no whole controller stream frame at the end; ";
	else
	{
		Bytes payload;
		DecodedConfiguration config;
		std::string why;
		if (!decodeSevenBit (stream.frames ().back (), payload, why) || !decodeConfiguration (payload, config, why))
			problems << "the last controller stream frame: " << why << "; ";
		else if (std::string diff = TestSupport::compareWithState (config, state); !diff.empty ())
			problems << "the last controller stream frame differs: " << diff;
	}
	for (int c = 0; c < kNumChips; ++c)
	{
		const ChipState& chip = state.chips[size_t (c)];
		for (int k = 0; k < kNumChipSwitches; ++k)
			if (switches[c][k] != (chip.switches[size_t (k)] ? 1 : 0))
				problems << "chip " << c + 1 << " switch " << k + 1 << " is " << switches[c][k] << "; ";
		// A value still -1 was never seen and is reported as such.
		const int env = chipControllers[c][0], noise = chipControllers[c][1], volume = chipControllers[c][2];
		if (env < 0 || !onGrid (env, 127, chip.envPeriod))
			problems << "chip " << c + 1 << " envelope period is " << env << "; ";
		if (noise < 0 || noise % 4 != 0 || !onGrid (noise / 4, 31, chip.noisePeriod))
			problems << "chip " << c + 1 << " noise period is " << noise << "; ";
		if (volume < 0 || !volumeMatches (volume, chip.volume))
			problems << "chip " << c + 1 << " volume is " << volume << "; ";
	}
	for (int v = 0; v < kNumVoices; ++v)
	{
		const VoiceState& voice = state.voices[size_t (v)];
		const int transpose = voiceControllers[v][0], detune = voiceControllers[v][1];
		if (transpose < 0 || (transpose - 3) % 5 != 0 || !onGrid ((transpose - 3) / 5, 24, voice.transpose))
			problems << "voice " << v + 1 << " transpose is " << transpose << "; ";
		if (detune < 0 || !onGrid (detune, 127, voice.detune))
			problems << "voice " << v + 1 << " detune is " << detune << "; ";
	}
	return problems.str ();
}

} // namespace TestSupport
} // namespace Zorvani
