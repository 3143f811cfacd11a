// A bounded queue between exactly one producer thread and one consumer thread,
// without locks: the audio thread can push and pop without waiting, allocating
// or calling the system. The storage is a fixed array inside the object.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace Zorvani {

template <typename T, size_t Capacity>
class SpscQueue
{
	static_assert (Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "the capacity is a power of two");

public:
	/** Producer side. False when the queue is full; the item is not stored. */
	bool push (const T& item)
	{
		const size_t tail = writeIndex.load (std::memory_order_relaxed);
		if (tail - readIndex.load (std::memory_order_acquire) == Capacity)
			return false;
		items[tail & (Capacity - 1)] = item;
		writeIndex.store (tail + 1, std::memory_order_release);
		return true;
	}

	/** Consumer side. The oldest item, left in the queue; null when it is empty. */
	const T* front () const
	{
		const size_t head = readIndex.load (std::memory_order_relaxed);
		if (head == writeIndex.load (std::memory_order_acquire))
			return nullptr;
		return &items[head & (Capacity - 1)];
	}

	/** Consumer side. Drops the item front () returned. */
	void pop () { readIndex.store (readIndex.load (std::memory_order_relaxed) + 1, std::memory_order_release); }

	/** Consumer side. Takes the oldest item; false when the queue is empty. */
	bool pop (T& item)
	{
		const T* first = front ();
		if (!first)
			return false;
		item = *first;
		pop ();
		return true;
	}

private:
	std::array<T, Capacity> items {};
	// Apart, so that the two threads do not write the same cache line.
	alignas (64) std::atomic<size_t> writeIndex {0};
	alignas (64) std::atomic<size_t> readIndex {0};
};

} // namespace Zorvani
