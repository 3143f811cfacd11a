// Note-offs that could not leave when they were due (a list without room), kept until they can:
// a bit for each channel and pitch, so that a note owed twice goes once, and a count of the bits,
// so that whoever owes none looks at none. For the audio thread: no allocation, no lock.
#pragma once

#include <bitset>
#include <cstddef>

namespace Zorvani {

class OwedNoteOffs
{
public:
	static constexpr int kChannels = 16;
	static constexpr int kPitches = 128;
	static constexpr size_t kSlots = kChannels * kPitches;

	/** Owes the note-off of channel (0..15) and pitch (0..127), once however often it is owed. */
	void owe (int channel, int pitch)
	{
		const auto slot = static_cast<size_t> (channel * kPitches + pitch);
		if (owed.test (slot))
			return;
		owed.set (slot);
		++count;
	}

	bool none () const { return count == 0; }

	/** Offers each owed note-off, in channel and pitch order, to send (channel, pitch), which
	    answers whether it went; forgets those that did. Stops when goOn () answers false. */
	template <typename Send, typename GoOn>
	void pay (Send&& send, GoOn&& goOn)
	{
		for (size_t slot = 0; count > 0 && slot < kSlots && goOn (); ++slot)
		{
			if (!owed.test (slot))
				continue;
			if (send (static_cast<int> (slot / kPitches), static_cast<int> (slot % kPitches)))
			{
				owed.reset (slot);
				--count;
			}
		}
	}

private:
	std::bitset<kSlots> owed;
	size_t count = 0;
};

} // namespace Zorvani
