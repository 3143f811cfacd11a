// Identifier composition, decoding, classification, labels and the device
// controller mapping.
#include "device/paramids.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace Zorvani;

// Each block's composer is checked against one fixed identifier. Then every chip field and every
// gate is composed and decoded again, so composing and decoding stay inverse over the whole range.
TEST (ParamIds, ComposeAndDecodeEveryBlock)
{
	EXPECT_EQ (chipParamId (3, kVolume), 413u);
	EXPECT_EQ (voiceParamId (11, kVoiceNoteChannel), 1554u);
	EXPECT_EQ (gateParamId (11, kGateMinVelocity), 2557u);
	for (int32 c = 0; c < kNumChips; ++c)
		for (int32 f = 1; f <= kNumChipFields; ++f)
		{
			// The outputs start at -1, so a decoder that reports success without writing them
			// fails the comparisons.
			int32 chip = -1, field = -1;
			ASSERT_TRUE (decodeChipParamId (chipParamId (c, f), chip, field));
			EXPECT_EQ (chip, c);
			EXPECT_EQ (field, f);
		}
	for (int32 g = 0; g < kNumGates; ++g)
	{
		int32 gate = -1, field = -1;
		ASSERT_TRUE (decodeGateParamId (gateParamId (g, kGateNote), gate, field));
		EXPECT_EQ (gate, g);
		EXPECT_EQ (field, kGateNote);
	}
}

TEST (ParamIds, BlockEdges)
{
	int32 index = 0, field = 0;
	ASSERT_TRUE (decodeChipParamId (499, index, field)); // a chip block entry whose field is not in use
	EXPECT_EQ (index, 3);
	EXPECT_EQ (field, 99);
	// 500 and 99 sit just past either end of the chip range and are refused. 1650 is refused by
	// both the voice and gate decoders, and 2600 by the gate decoder.
	EXPECT_FALSE (decodeChipParamId (500, index, field));
	EXPECT_FALSE (decodeChipParamId (99, index, field));
	EXPECT_FALSE (decodeVoiceParamId (1650, index, field));
	EXPECT_FALSE (decodeGateParamId (1650, index, field));
	EXPECT_FALSE (decodeGateParamId (2600, index, field));
	// Channel modes decode to their index: 25 gives 15, the last one, and 26 is refused.
	EXPECT_TRUE (decodeChannelModeParamId (25, index));
	EXPECT_EQ (index, 15);
	EXPECT_FALSE (decodeChannelModeParamId (26, index));
}

// Each case sits on one side of a range edge, as 113 and 114 or 1004 and 1005, so a shifted bound
// in classifyParamId fails here.
TEST (ParamIds, Classification)
{
	struct Case
	{
		ParamID id;
		ParamClass expected;
	} cases[] = {
	    {9, ParamClass::kNone},      {10, ParamClass::kConfig},   {25, ParamClass::kConfig},
	    {26, ParamClass::kNone},     {30, ParamClass::kAction},   {31, ParamClass::kAction},
	    {33, ParamClass::kAction},   {34, ParamClass::kNone},     {100, ParamClass::kNone},
	    {101, ParamClass::kDirect},  {113, ParamClass::kDirect},  {114, ParamClass::kNone},
	    {413, ParamClass::kDirect},  {499, ParamClass::kNone},    {1000, ParamClass::kNone},
	    {1001, ParamClass::kDirect}, {1003, ParamClass::kDirect}, {1004, ParamClass::kConfig},
	    {1005, ParamClass::kNone},   {1554, ParamClass::kConfig}, {1600, ParamClass::kNone},
	    {2000, ParamClass::kNone},   {2001, ParamClass::kConfig}, {2008, ParamClass::kNone},
	    {2557, ParamClass::kConfig}, {2600, ParamClass::kNone},
	};
	for (const Case& c : cases)
		EXPECT_EQ (classifyParamId (c.id), c.expected) << "identifier " << c.id;
}

TEST (ParamIds, ExactlyOneHundredNinetyTwoRegisteredIdentifiers)
{
	std::set<ParamID> registered;
	// Every identifier below 3000 is scanned, well past the highest registered one at 2557, so a
	// stray registration above the gate block would show in the count.
	for (ParamID id = 0; id < 3000; ++id)
		if (isRegisteredParamId (id))
			registered.insert (id);
	EXPECT_EQ (registered.size (), static_cast<size_t> (kNumParameters));
	EXPECT_FALSE (isRegisteredParamId (1003)) << "voice field 3 is held but never published";
	EXPECT_EQ (*registered.rbegin (), 2557u);
}

TEST (ParamIds, VoiceLabels)
{
	// Voice v reads as chip v / 3 + 1, then the letter A, B or C by v % 3: voice 5 is 2C.
	const char* expected[kNumVoices] = {"1A", "1B", "1C", "2A", "2B", "2C", "3A", "3B", "3C", "4A", "4B", "4C"};
	for (int32 v = 0; v < kNumVoices; ++v)
		EXPECT_EQ (std::string (voiceLabel (v).text), expected[v]);
}

// Chip controllers answer on a channel of their own: 12 for chip 0, 13 for chip 1 and 15 for chip
// 3, so channel 15 with controller 7 gives chip 3's volume, 413. Voice controllers from 20 answer
// only on channel 12. Each run of cases stops just past the mapped controllers.
TEST (ParamIds, ControllerMapping)
{
	struct Case
	{
		int32 channel;
		int32 controller;
		bool maps;
		ParamID id;
	} cases[] = {
	    {12, 7, true, 113},  {12, 15, true, 111},  {12, 16, true, 112},  {15, 7, true, 413},
	    {13, 16, true, 212}, {11, 7, false, 0},    {12, 20, true, 1001}, {12, 21, true, 1002},
	    {12, 22, false, 0},  {12, 53, true, 1551}, {12, 54, true, 1552}, {12, 55, false, 0},
	    {12, 56, false, 0},  {12, 19, false, 0},   {13, 20, false, 0},   {12, 8, false, 0},
	};
	for (const Case& c : cases)
	{
		// 9999 marks an untouched output. A failed mapping must leave id as it was, and a
		// successful one must write exactly the expected identifier.
		ParamID id = 9999;
		EXPECT_EQ (paramIdForController (c.channel, c.controller, id), c.maps)
		    << "channel " << c.channel << " controller " << c.controller;
		EXPECT_EQ (id, c.maps ? c.id : 9999u);
	}
}
