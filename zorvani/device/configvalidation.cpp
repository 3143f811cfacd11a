/*
 * Checks a device state before it is sent: each voice's note channel must lie in 1..16 and not be
 * a chip's control channel, and each per-voice controller number must lie in 12..119 and appear
 * once. validateConfiguration gathers one text per problem, with note channels first and then
 * controllers in voice order (transpose, detune, cutoff). isConfigurationSendable runs the same
 * tests but stops at the first failure and uses a fixed table instead of strings, so the two agree
 * on whether the list is empty.
 */
#include "device/configvalidation.h"

#include <array>

namespace Zorvani {

namespace {

// Chip c's control channel, counted from 1, is this plus c, the same numbering the chip layout
// records carry.
constexpr int32 kFirstNoteControlChannel = kFirstControlChannel + 1; // MIDI channel 13, counted from 1
constexpr int32 kHighestMidiChannel = 16;
// Indexed by which, in the order voiceControllerNumber takes it.
const char* const kControllerSuffixes[kControllersPerVoice] = {" transpose", " detune", " cutoff"};

/** The device's three controllers of voice v, which = 0, 1, 2: transpose, detune, cutoff. */
uint8_t voiceControllerNumber (int32 voice, int32 which)
{
	return static_cast<uint8_t> (voiceController (voice, kTranspose + which));
}

bool isAssignable (uint8_t number) { return number >= kAssignableControllerMin && number <= kAssignableControllerMax; }

/** The chip whose control channel a note channel (counted from 1) is, or -1. */
int32 chipOfControlChannel (int32 channel)
{
	// With the first chip on channel 13, channel 13 gives chip 0; channel 12 gives -1, and so does
	// any channel from 13 + kNumChips on.
	int32 chip = channel - kFirstNoteControlChannel;
	return chip >= 0 && chip < kNumChips ? chip : -1;
}

bool isUsableNoteChannel (int32 channel)
{
	return channel >= 1 && channel <= kHighestMidiChannel && chipOfControlChannel (channel) < 0;
}

void checkNoteChannel (ProblemList& problems, int32 voice, int32 channel)
{
	std::string name = "Voice " + std::to_string (voice + 1);
	// An out-of-range channel is reported once and not also looked up as a control channel.
	if (channel < 1 || channel > kHighestMidiChannel)
	{
		problems.push_back (name + " has an invalid note channel");
		return;
	}
	int32 chip = chipOfControlChannel (channel);
	if (chip >= 0)
		problems.push_back (name + " plays on channel " + std::to_string (channel) + ", which is chip " +
		                    std::to_string (chip + 1) + "'s control channel. Use channels 1-12 for notes.");
}

// Each earlier use of the same number adds its own collision text, and the number is recorded even
// when out of range: with three voices on CC 20 the second reports one collision and the third
// reports two.
void checkControllerNumber (ProblemList& problems, std::vector<uint8_t>& usedNumbers, const std::string& name,
                            uint8_t number)
{
	std::string cc = std::to_string (number);
	if (!isAssignable (number))
		problems.push_back (name + " uses CC " + cc + ", outside the device's assignable range 12-119");
	for (uint8_t used : usedNumbers)
		if (used == number)
			problems.push_back (name + " collides with another control on CC " + cc);
	usedNumbers.push_back (number);
}

} // namespace

ProblemList validateConfiguration (const DeviceState& state)
{
	ProblemList problems;
	for (int32 v = 0; v < kNumVoices; ++v)
		checkNoteChannel (problems, v, state.voices[static_cast<size_t> (v)].noteChannel);

	std::vector<uint8_t> usedNumbers;
	for (int32 v = 0; v < kNumVoices; ++v)
		for (int32 which = 0; which < kControllersPerVoice; ++which)
			checkControllerNumber (problems, usedNumbers,
			                       "Voice " + std::to_string (v + 1) + kControllerSuffixes[which],
			                       voiceControllerNumber (v, which));
	return problems;
}

bool isConfigurationSendable (const DeviceState& state)
{
	for (const VoiceState& voice : state.voices)
		if (!isUsableNoteChannel (voice.noteChannel))
			return false;
	// Indexed by the byte itself, so every uint8 number has a slot; out-of-range numbers return
	// before the table is read.
	std::array<bool, 256> used {};
	for (int32 v = 0; v < kNumVoices; ++v)
		for (int32 which = 0; which < kControllersPerVoice; ++which)
		{
			uint8_t number = voiceControllerNumber (v, which);
			if (!isAssignable (number) || used[number])
				return false;
			used[number] = true;
		}
	return true;
}

} // namespace Zorvani
