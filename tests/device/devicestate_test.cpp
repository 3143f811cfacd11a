// The device values, their conversions to and from host values, the direct-value
// order and the state stream.
#include "device/devicestate.h"
#include "hosting/hostowned.h"

#include "support/streambuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace Zorvani;
using namespace Zorvani::TestSupport;
using Steinberg::uint8;

namespace {

// Quiet NaN, fed to setters and patched into streams to check that a non-number is limited rather
// than carried through.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN ();

// Serializes through writeTo into an in-memory stream and returns every byte written; a failed
// write is reported as a test failure, yet the bytes are still returned.
std::vector<uint8> bytesOf (const DeviceState& state)
{
	Steinberg::MemoryStream stream;
	EXPECT_TRUE (state.writeTo (&stream));
	return readAll (stream);
}

// Overwrites 4 or 8 bytes at offset in host byte order; offset plus the width must lie inside
// bytes.
void patchInt32 (std::vector<uint8>& bytes, size_t offset, int32 value) { std::memcpy (&bytes[offset], &value, 4); }
void patchDouble (std::vector<uint8>& bytes, size_t offset, double value) { std::memcpy (&bytes[offset], &value, 8); }

/** A state that differs from the defaults in every member. */
DeviceState distinctState ()
{
	// Each value is off its default and, where records repeat, differs from record to record: chip
	// 0 gets volume 0 while the others get steps of 0.25, and gate 11 ends with minVelocity 127 -
	// 11 = 116, which WrittenStateReadsBackUnchanged reads back.
	DeviceState s;
	for (int32 c = 0; c < kNumChips; ++c)
	{
		auto& chip = s.chips[static_cast<size_t> (c)];
		for (int32 k = 0; k < kNumChipSwitches; ++k)
			chip.switches[static_cast<size_t> (k)] = (k + c) % 2 == 0;
		chip.envPeriod = 0.1 * (c + 1);
		chip.noisePeriod = 0.05 * (c + 2);
		chip.volume = 0.25 * c;
	}
	for (int32 v = 0; v < kNumVoices; ++v)
	{
		auto& voice = s.voices[static_cast<size_t> (v)];
		voice.noteChannel = 12 - v;
		voice.transpose = v / 11.0;
		voice.detune = 1.0 - v / 22.0;
		voice.reserved = v / 33.0;
	}
	for (int32 g = 0; g < kNumGates; ++g)
		s.gates[static_cast<size_t> (g)] = {g % 3, 12 - g, g + 2, 16 - g, 100 + g, 20 * g, 127 - g};
	for (int32 i = 0; i < kNumChannelModes; ++i)
		s.channelUnison[static_cast<size_t> (i)] = i % 3 == 0;
	s.editorZoom = 1.75;
	s.editorPage = 1;
	return s;
}

// Compares serialized bytes, so two states count as equal exactly when every streamed member
// matches, editor values included.
bool sameState (const DeviceState& a, const DeviceState& b) { return bytesOf (a) == bytesOf (b); }

// Byte offsets in the 908-byte stream: 12 header bytes, four 44-byte chip records ending at 188,
// twelve 28-byte voice records ending at 524, the channel modes up to 556, an 8-byte zoom, a
// 4-byte page, the gate count at 568, then twelve 28-byte gate records from 572 to 908.
constexpr size_t kZoomOffset = 556;
constexpr size_t kPageOffset = 564;
constexpr size_t kGatesOffset = 572;

} // namespace

TEST (DeviceState, Defaults)
{
	// Defaults as normalized values; 1002 reads 63/127, and 2052 (gate 1's ayVoice on its 1..12
	// grid) reads 1/11, which is a stored 2, since (2 - 1) / 11.
	struct Case
	{
		ParamID id;
		double expected;
	} cases[] = {{113, 1.0},  {1001, 0.5},          {1002, 0.49606299212598426},
	             {1004, 0.0}, {2002, 0.0},          {2552, 1.0},
	             {2004, 0.6}, {2005, 36.0 / 127.0}, {10, 0.0},
	             {101, 0.0},  {2001, 0.0},          {2003, 0.0},
	             {2007, 0.0}, {1003, 0.0},          {2052, 1.0 / 11.0}};
	DeviceState state;
	for (const Case& c : cases)
	{
		bool found = false;
		EXPECT_DOUBLE_EQ (state.getNormalized (c.id, &found), c.expected) << "identifier " << c.id;
		EXPECT_TRUE (found) << "identifier " << c.id;
	}
	// Editor values are not reached through identifiers, so they are checked as members.
	EXPECT_EQ (state.editorZoom, 1.0);
	EXPECT_EQ (state.editorPage, 0);
}

TEST (DeviceState, IdentifiersThatAreNotHeld)
{
	DeviceState state;
	// Identifiers beside and between the held ranges; each must read 0 with found cleared, accept
	// a null found pointer and be refused by setNormalized.
	for (ParamID id : {0u, 9u, 26u, 30u, 31u, 32u, 33u, 100u, 114u, 499u, 1000u, 1005u, 1600u, 2000u, 2008u, 2600u})
	{
		bool found = true;
		EXPECT_EQ (state.getNormalized (id, &found), 0.0) << id;
		EXPECT_FALSE (found) << id;
		EXPECT_EQ (state.getNormalized (id, nullptr), 0.0) << id;
		EXPECT_FALSE (state.setNormalized (id, 1.0)) << id;
	}
	// Comparing streams shows that a refused store left every member untouched.
	EXPECT_TRUE (sameState (state, DeviceState ())) << "a refused identifier changed something";
}

TEST (DeviceState, SetNormalizedConversions)
{
	// Stores are limited to 0..1 and rounded to the field's step grid, so readBack is a grid
	// point. 1004 is voice 0's channel on twelve values: 0.5 * 11 = 5.5 rounds up to 6, read back
	// 6/11, while 0.04 * 11 = 0.44 rounds to 0. 2001 has two steps: 0.74 * 2 = 1.48 gives 1 (0.5)
	// and 0.76 gives 2 (1.0). NaN and negatives land on 0, infinity and values above 1 on 1.
	struct Case
	{
		ParamID id;
		double value;
		double readBack;
	} cases[] = {
	    {1004, 1.0, 1.0},
	    {1004, 0.04, 0.0},
	    {1004, -3.0, 0.0},
	    {1004, 0.5, 6 / 11.0},
	    {2001, 0.74, 0.5},
	    {2001, 0.76, 1.0},
	    {2005, 0.5, 64 / 127.0},
	    {10, 0.5, 1.0},
	    {10, 0.4999, 0.0},
	    {113, 1.7, 1.0},
	    {113, kNaN, 0.0},
	    {113, -0.2, 0.0},
	    {1003, 0.25, 0.25},
	    {2006, 1.0, 1.0},
	    {2003, 0.999, 1.0},
	    {2007, 2.0, 1.0},
	    {2004, kNaN, 0.0},
	    {105, 0.5, 1.0},
	    {1552, std::numeric_limits<double>::infinity (), 1.0},
	};
	for (const Case& c : cases)
	{
		// A fresh state per case, so one case's store cannot mask another's.
		DeviceState state;
		EXPECT_TRUE (state.setNormalized (c.id, c.value)) << c.id;
		EXPECT_DOUBLE_EQ (state.getNormalized (c.id), c.readBack) << "identifier " << c.id << " value " << c.value;
	}
	// Checks the integers behind the normalized values: 1.0 is the top channel 12, and 0.5 * 127 =
	// 63.5 rounds to note 64.
	DeviceState state;
	state.setNormalized (1004, 1.0);
	EXPECT_EQ (state.voices[0].noteChannel, 12);
	state.setNormalized (2005, 0.5);
	EXPECT_EQ (state.gates[0].note, 64);
}

TEST (DeviceState, IntegerFieldsRoundTripOnTheirStepGrid)
{
	struct Range
	{
		ParamID id;
		int32 minimum;
		int32 maximum;
		// The gate member each identifier writes; every check reads gate 1, so 2051..2057 are gate
		// 1's fields.
		int32 GateState::*member;
	} ranges[] = {{2051, 0, 2, &GateState::mode},         {2052, 1, 12, &GateState::ayVoice},
	              {2053, 1, 32, &GateState::clockDiv},    {2054, 1, 16, &GateState::noteChannel},
	              {2055, 0, 127, &GateState::note},       {2056, 0, 250, &GateState::length},
	              {2057, 1, 127, &GateState::minVelocity}};
	for (const Range& r : ranges)
		for (int32 k = r.minimum; k <= r.maximum; ++k)
		{
			DeviceState state;
			// The exact grid point for k, e.g. clockDiv 5 on 1..32 gives 4/31; storing it must
			// yield k, and reading it back must return the same point to within 1e-15.
			double normalized = static_cast<double> (k - r.minimum) / (r.maximum - r.minimum);
			state.setNormalized (r.id, normalized);
			ASSERT_EQ (state.gates[1].*r.member, k) << "identifier " << r.id;
			ASSERT_NEAR (state.getNormalized (r.id), normalized, 1e-15) << "identifier " << r.id;
		}
	// Voice 1's channel, 1054, on the twelve-value grid: point (n - 1) / 11 stores channel n.
	for (int32 n = 1; n <= 12; ++n)
	{
		DeviceState state;
		state.setNormalized (1054, (n - 1) / 11.0);
		ASSERT_EQ (state.voices[1].noteChannel, n);
	}
}

TEST (DeviceState, DirectEntryOrder)
{
	// Entries are read from distinctState, so values differ from the defaults; indices 0..75 are
	// valid, and the cases sample the first entry, both sides of each change of identifier group
	// and the last one.
	DeviceState state = distinctState ();
	struct Case
	{
		int32 index;
		ParamID id;
		double value;
	} cases[] = {
	    {0, 101, 1.0},   {10, 111, 0.1},  {11, 112, 0.1},  {12, 113, 0.0},  {13, 201, 0.0},
	    {25, 213, 0.25}, {52, 1001, 0.0}, {53, 1002, 1.0}, {74, 1551, 1.0}, {75, 1552, 0.5},
	};
	for (const Case& c : cases)
	{
		ParamID id = 0;
		double value = -1;
		ASSERT_TRUE (state.directEntry (c.index, id, value)) << c.index;
		EXPECT_EQ (id, c.id) << c.index;
		EXPECT_DOUBLE_EQ (value, c.value) << c.index;
	}
	// Out-of-range indices, negative included, return false and leave both outputs as they were,
	// which the sentinel 7s detect.
	for (int32 index : {-1, 76, 1000})
	{
		ParamID id = 7;
		double value = 7;
		EXPECT_FALSE (state.directEntry (index, id, value));
		EXPECT_EQ (id, 7u);
		EXPECT_EQ (value, 7.0);
	}
}

TEST (StateStream, DefaultIsNineHundredEightBytes)
{
	std::vector<uint8> bytes = bytesOf (DeviceState ());
	ASSERT_EQ (bytes.size (), 908u);
	// Three little-endian int32 values open the stream: version 4, then 4 and 12, which the claim
	// test's offsets name as the chip and voice counts.
	const uint8 head[] = {4, 0, 0, 0, 4, 0, 0, 0, 12, 0, 0, 0};
	EXPECT_EQ (std::memcmp (bytes.data (), head, sizeof (head)), 0);
	// A null stream is refused in both directions.
	EXPECT_FALSE (DeviceState ().writeTo (nullptr));
	EXPECT_FALSE (DeviceState ().readFrom (nullptr));
}

TEST (StateStream, WrittenStateReadsBackUnchanged)
{
	DeviceState original = distinctState ();
	std::vector<uint8> bytes = bytesOf (original);
	DeviceState restored;
	ASSERT_TRUE (restored.readFrom (streamOf (bytes)));
	// Rewriting the restored state must reproduce the bytes exactly, which covers every member at
	// once.
	EXPECT_EQ (bytesOf (restored), bytes);
	EXPECT_EQ (restored.editorZoom, 1.75);
	EXPECT_EQ (restored.gates[11].minVelocity, 116);
}

TEST (StateStream, VersionRules)
{
	std::vector<uint8> newer = bytesOf (distinctState ());
	// Version 5 is newer than the writer's 4 and must be refused before any member changes.
	patchInt32 (newer, 0, 5);
	DeviceState state;
	EXPECT_FALSE (state.readFrom (streamOf (newer)));
	EXPECT_TRUE (sameState (state, DeviceState ())) << "a refused version changed something";

	// Version 2 ends after the channel modes; a negative version reads the same way.
	for (int32 version : {2, -1, 0})
	{
		// Cut at kZoomOffset, so the stream holds only the older layout; the members set below
		// keep their values, while chip 1's volume 0.25 proves the earlier part was read.
		std::vector<uint8> old = bytesOf (distinctState ());
		old.resize (kZoomOffset);
		patchInt32 (old, 0, version);
		DeviceState kept;
		kept.editorZoom = 0.5;
		kept.editorPage = 1;
		kept.gates[3].note = 99;
		ASSERT_TRUE (kept.readFrom (streamOf (old))) << version;
		EXPECT_EQ (kept.chips[1].volume, 0.25);
		EXPECT_EQ (kept.editorZoom, 0.5);
		EXPECT_EQ (kept.editorPage, 1);
		EXPECT_EQ (kept.gates[3].note, 99);
	}

	// Version 3 carries the zoom but not the page or the gates: cut at kPageOffset, zoom 1.75 is
	// taken while page and gate 3 keep what they had.
	std::vector<uint8> three = bytesOf (distinctState ());
	three.resize (kPageOffset);
	patchInt32 (three, 0, 3);
	DeviceState kept;
	kept.gates[3].note = 99;
	ASSERT_TRUE (kept.readFrom (streamOf (three)));
	EXPECT_EQ (kept.editorZoom, 1.75);
	EXPECT_EQ (kept.editorPage, 0);
	EXPECT_EQ (kept.gates[3].note, 99);
}

TEST (StateStream, EditorValuesAreBroughtIntoRange)
{
	// A zoom of 0, a negative one, one above 4 or NaN is replaced by 1.0 rather than clamped; 4.0
	// and 0.3 are kept as stored.
	struct ZoomCase
	{
		double stored;
		double expected;
	} zooms[] = {{0.0, 1.0}, {-1.0, 1.0}, {4.5, 1.0}, {kNaN, 1.0}, {4.0, 4.0}, {0.3, 0.3}};
	for (const ZoomCase& c : zooms)
	{
		std::vector<uint8> bytes = bytesOf (DeviceState ());
		patchDouble (bytes, kZoomOffset, c.stored);
		DeviceState state;
		ASSERT_TRUE (state.readFrom (streamOf (bytes)));
		EXPECT_EQ (state.editorZoom, c.expected) << c.stored;
	}
	// The page, unlike the zoom, is clamped: 7 becomes 1 and -2 becomes 0.
	for (auto [stored, expected] : {std::pair<int32, int32> {7, 1}, {-2, 0}, {1, 1}})
	{
		std::vector<uint8> bytes = bytesOf (DeviceState ());
		patchInt32 (bytes, kPageOffset, stored);
		DeviceState state;
		ASSERT_TRUE (state.readFrom (streamOf (bytes)));
		EXPECT_EQ (state.editorPage, expected) << stored;
	}
}

TEST (StateStream, RecordsAreBroughtIntoRange)
{
	// Voice 0's noteChannel follows its three 8-byte doubles, at 188 + 24. A channel outside 1..12
	// is reset to 1 rather than clamped, so 13 also reads as 1.
	constexpr size_t kVoice0Channel = 188 + 24;
	for (auto [stored, expected] : {std::pair<int32, int32> {0, 1}, {13, 1}, {-4, 1}, {12, 12}})
	{
		std::vector<uint8> bytes = bytesOf (DeviceState ());
		patchInt32 (bytes, kVoice0Channel, stored);
		DeviceState state;
		ASSERT_TRUE (state.readFrom (streamOf (bytes)));
		EXPECT_EQ (state.voices[0].noteChannel, expected) << stored;
	}
	std::vector<uint8> bytes = bytesOf (DeviceState ());
	// Gate 0's seven int32 fields in stream order; each bad value is clamped to the nearer end of
	// its range, so mode 9 becomes 2, noteChannel 99 becomes 16 and length 300 becomes 250.
	const int32 gate[] = {9, 0, 0, 99, -5, 300, 0};
	for (size_t i = 0; i < 7; ++i)
		patchInt32 (bytes, kGatesOffset + 4 * i, gate[i]);
	DeviceState state;
	ASSERT_TRUE (state.readFrom (streamOf (bytes)));
	const GateState& g = state.gates[0];
	EXPECT_EQ (g.mode, 2);
	EXPECT_EQ (g.ayVoice, 1);
	EXPECT_EQ (g.clockDiv, 1);
	EXPECT_EQ (g.noteChannel, 16);
	EXPECT_EQ (g.note, 0);
	EXPECT_EQ (g.length, 250);
	EXPECT_EQ (g.minVelocity, 1);
}

TEST (StateStream, DamagedDoublesAreLimitedLikeHostValues)
{
	// Chip offsets lie inside chip 0's record, which starts at 12; voice 0's transpose is the
	// first field of the voice block at 188.
	constexpr size_t kChip0EnvPeriod = 12 + 20;
	constexpr size_t kChip0Volume = 12 + 36;
	constexpr size_t kVoice0Transpose = 188;
	std::vector<uint8> bytes = bytesOf (DeviceState ());
	patchDouble (bytes, kChip0EnvPeriod, kNaN);
	patchDouble (bytes, kChip0Volume, 1e300);
	patchDouble (bytes, kVoice0Transpose, -5.0);
	// Stored doubles are limited the way limitNormalized limits host values: NaN to 0, 1e300 to 1,
	// -5 to 0.
	DeviceState state;
	ASSERT_TRUE (state.readFrom (streamOf (bytes)));
	EXPECT_EQ (state.chips[0].envPeriod, 0.0);
	EXPECT_EQ (state.chips[0].volume, 1.0);
	EXPECT_EQ (state.voices[0].transpose, 0.0);
}

TEST (StateStream, CountsOtherThanTheWritersMoveTheRecords)
{
	DeviceState source = distinctState ();
	std::vector<uint8> all = bytesOf (source);
	// Copies chip record c out of the written stream: 44 bytes starting at 12 + 44 * c.
	auto chipRecord = [&] (int c) {
		return std::vector<uint8> (all.begin () + 12 + 44 * c, all.begin () + 12 + 44 * (c + 1));
	};
	std::vector<uint8> rest (all.begin () + 188, all.end ());

	// Five chip records: the fifth is read and dropped, the voices follow it.
	std::vector<uint8> five (all.begin (), all.begin () + 188);
	// The count says 5 and a whole fifth record is inserted, so the reader must consume all 44
	// bytes of the surplus record for the voices to line up; sameState shows that nothing shifted.
	patchInt32 (five, 4, 5);
	std::vector<uint8> extra = chipRecord (0);
	five.insert (five.end (), extra.begin (), extra.end ());
	five.insert (five.end (), rest.begin (), rest.end ());
	DeviceState fromFive;
	ASSERT_TRUE (fromFive.readFrom (streamOf (five)));
	EXPECT_TRUE (sameState (fromFive, source));

	// Two chip records: chips 3 and 4 keep their values.
	std::vector<uint8> two (all.begin (), all.begin () + 12 + 88);
	// Only two chip records remain and the voices follow at once, so the reader must go by the
	// stream's count; chips[2] keeps its default volume of 1.0.
	patchInt32 (two, 4, 2);
	two.insert (two.end (), rest.begin (), rest.end ());
	DeviceState fromTwo;
	ASSERT_TRUE (fromTwo.readFrom (streamOf (two)));
	EXPECT_EQ (fromTwo.chips[1].volume, source.chips[1].volume);
	EXPECT_EQ (fromTwo.chips[2].volume, 1.0);
	EXPECT_EQ (fromTwo.voices[5].noteChannel, source.voices[5].noteChannel);
}

TEST (StateStream, EndingEarlyFailsWithoutRollback)
{
	DeviceState source = distinctState ();
	std::vector<uint8> bytes = bytesOf (source);
	DeviceState state;
	// 188 + 2 * 28 + 10 is ten bytes into voice 2's record.
	constexpr long kInsideThirdVoice = 188 + 28 * 2 + 10;
	// The read fails, but what came before stays: chips and voices 0 and 1 hold the source values,
	// and voice 2 keeps its default.
	EXPECT_FALSE (state.readFrom (streamOf (bytes, kInsideThirdVoice)));
	EXPECT_EQ (state.chips[3].volume, source.chips[3].volume);
	EXPECT_EQ (state.voices[1].noteChannel, source.voices[1].noteChannel);
	EXPECT_EQ (state.voices[2].noteChannel, DeviceState ().voices[2].noteChannel);

	// Every length short of the full stream, zero included, must be refused.
	for (long size = 0; size < static_cast<long> (bytes.size ()); ++size)
	{
		DeviceState partial;
		ASSERT_FALSE (partial.readFrom (streamOf (bytes, size))) << "a stream of " << size << " bytes was accepted";
	}
}

//------------------------------------------------------------------------
// Steps and slots

TEST (Steps, SlotNumberingBothWays)
{
	// value * 7 is rounded to the nearest of the slots 0..7: 0.07 * 7 = 0.49 gives 0 and 0.08 * 7
	// = 0.56 gives 1; values past either end limit to 0 or 7, and NaN to 0.
	struct Case
	{
		double value;
		int32 slot;
	} cases[] = {{0.0, 0}, {0.07, 0}, {0.08, 1}, {3.0 / 7, 3}, {0.99, 7}, {1.0, 7}, {-0.5, 0}, {2.0, 7}, {kNaN, 0}};
	for (const Case& c : cases)
		EXPECT_EQ (slotIndexOfNormalized (c.value), c.slot) << c.value;
	// normalizedOfSlotIndex must map each slot back to itself through slotIndexOfNormalized.
	for (int32 slot = 0; slot < kNumSlots; ++slot)
	{
		EXPECT_EQ (slotIndexOfNormalized (normalizedOfSlotIndex (slot)), slot);
		EXPECT_EQ (normalizedOfSlotIndex (slot), slot * 0.14285714285714285) << "one seventh per slot";
	}
	EXPECT_EQ (normalizedOfSlotIndex (7), 1.0);
}

TEST (Steps, RoundingAndLimiting)
{
	// roundedSteps multiplies by the step count and rounds halves up: 0.5 * 127 = 63.5 gives 64,
	// 0.25 * 2 = 0.5 gives 1, and 0.2499 * 2 gives 0.
	EXPECT_EQ (roundedSteps (0.5, 127.0), 64);
	EXPECT_EQ (roundedSteps (0.25, 2.0), 1) << "half a step rounds up";
	EXPECT_EQ (roundedSteps (0.2499, 2.0), 0);
	EXPECT_EQ (limitNormalized (kNaN), 0.0);
	EXPECT_EQ (limitNormalized (-1e-9), 0.0);
	EXPECT_EQ (limitNormalized (1.5), 1.0);
	EXPECT_EQ (limitNormalized (0.3), 0.3);
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime's allocator interface (GCC does not install its header).
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*onMalloc) (const volatile void*, size_t),
                                                          void (*onFree) (const volatile void*));
// Thread-local, so only this thread's allocations are counted, and only while the flag is set
// around readFrom.
thread_local bool countingAllocations = false;
thread_local size_t allocatedBytes = 0;
void onMalloc (const volatile void*, size_t size)
{
	if (countingAllocations)
		allocatedBytes += size;
}
// Frees are ignored; the test asks only whether anything was allocated.
void onFree (const volatile void*) {}
#endif

/** A state stream whose header claims a number of records and that then serves zeros (valid
    records) until budget bytes have gone, as a huge or hostile file would. */
class ClaimingStream : public Host::HostOwned<Steinberg::IBStream>
{
public:
	// Keeps its own header; budget is the total number of bytes the stream will ever serve.
	ClaimingStream (std::vector<uint8> header, Steinberg::int64 budget) : header (std::move (header)), budget (budget)
	{}
	// Serves header bytes, then zeros, until budget is used up; a short read reports what it did
	// serve and returns kResultFalse, which is how the reader finds the end.
	Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes,
	                                    Steinberg::int32* numBytesRead) override
	{
		auto* out = static_cast<uint8*> (buffer);
		Steinberg::int32 done = 0;
		for (; done < numBytes && served < budget; ++done, ++served)
			out[done] = served < Steinberg::int64 (header.size ()) ? header[size_t (served)] : 0;
		if (numBytesRead)
			*numBytesRead = done;
		return done == numBytes ? Steinberg::kResultOk : Steinberg::kResultFalse;
	}
	// Writing and seeking are refused, so the reader has to work by reading forward.
	Steinberg::tresult PLUGIN_API write (void*, Steinberg::int32, Steinberg::int32*) override
	{
		return Steinberg::kNotImplemented;
	}
	Steinberg::tresult PLUGIN_API seek (Steinberg::int64, Steinberg::int32, Steinberg::int64*) override
	{
		return Steinberg::kNotImplemented;
	}
	// The position is the number of bytes served so far.
	Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override
	{
		if (pos)
			*pos = served;
		return Steinberg::kResultOk;
	}

	// Public so the test can check that the reader used up the whole budget.
	Steinberg::int64 served = 0;

private:
	std::vector<uint8> header;
	Steinberg::int64 budget;
};

} // namespace

// Nothing read from a stream decides how much the reader allocates: a count of
// 2^31 records is followed until the stream ends, in constant memory, and the
// stream is refused there.
TEST (StateStream, AClaimOfTwoToThe31RecordsIsRefusedInConstantMemory)
{
	constexpr int32 kClaim = std::numeric_limits<int32>::max (); // 2^31 - 1, the largest count a stream can hold
	// 4 << 20 is 4194304 bytes: large for a state, yet far short of 2^31 records.
	constexpr Steinberg::int64 kBudget = 4 << 20;                // 4 MiB of records, then the stream ends
	const std::vector<uint8> whole = bytesOf (distinctState ());
	struct Case
	{
		const char* what;
		size_t countOffset;
	} cases[] = {{"chips", 4}, {"voices", 8}, {"gates", 568}};
#if defined(__SANITIZE_ADDRESS__)
	// Static, so the hooks are installed only once however often the test runs.
	static const int installed = __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree);
	(void)installed;
#endif
	for (const Case& c : cases)
	{
		// Before the claimed count the stream is the real one; after it only zeros follow.
		std::vector<uint8> header (whole.begin (), whole.begin () + long (c.countOffset + 4));
		patchInt32 (header, c.countOffset, kClaim);
		ClaimingStream stream (header, kBudget);
		DeviceState state;
#if defined(__SANITIZE_ADDRESS__)
		// Counting spans only readFrom, so the setup's allocations are left out.
		allocatedBytes = 0;
		countingAllocations = true;
#endif
		const bool accepted = state.readFrom (&stream);
#if defined(__SANITIZE_ADDRESS__)
		countingAllocations = false;
		EXPECT_EQ (allocatedBytes, 0u) << c.what << ": the reader allocated while following the claim";
#endif
		EXPECT_FALSE (accepted) << c.what;
		// served equal to the budget shows the reader followed the claim to the stream's end
		// instead of stopping at a count it judged too large.
		EXPECT_EQ (stream.served, kBudget) << c.what << ": the reader stopped before the stream ended";

		// The same claim in a file of ordinary size is refused at its end.
		std::vector<uint8> file = whole;
		// In the full 908-byte file the claim runs past the end and must be refused as well.
		patchInt32 (file, c.countOffset, kClaim);
		DeviceState fromFile;
		EXPECT_FALSE (fromFile.readFrom (streamOf (file))) << c.what;
		// And the count's top bit alone (2^31 read as a negative count) reads no record at all.
		patchInt32 (file, c.countOffset, std::numeric_limits<int32>::min ());
		DeviceState negative;
		// The result goes unchecked; the test asks only that a negative count read no record,
		// leaving every voice and gate field in range.
		negative.readFrom (streamOf (file));
		for (const VoiceState& voice : negative.voices)
			EXPECT_TRUE (voice.noteChannel >= 1 && voice.noteChannel <= 12) << c.what;
		for (const GateState& gate : negative.gates)
			EXPECT_TRUE (gate.clockDiv >= 1 && gate.clockDiv <= 32 && gate.length >= 0 && gate.length <= 250) << c.what;
	}
}
