// A lock for the few bytes that the host's UI thread and the audio thread hand
// to each other. The UI thread may wait for it; the audio thread only ever
// tries it and, when it is taken, does the exchange in a later process call.
#pragma once

#include <atomic>
#include <thread>

namespace Zorvani {

class SpinLock
{
public:
	bool tryLock () { return !flag.test_and_set (std::memory_order_acquire); }
	/** Not for the audio thread. The audio thread holds the lock only for a copy of a few hundred bytes. */
	void lock ()
	{
		while (!tryLock ())
			std::this_thread::yield ();
	}
	void unlock () { flag.clear (std::memory_order_release); }

private:
	std::atomic_flag flag = ATOMIC_FLAG_INIT;
};

/** Holds a SpinLock for one scope on a thread that may wait. */
class SpinLockGuard
{
public:
	explicit SpinLockGuard (SpinLock& lock) : lock (lock) { lock.lock (); }
	~SpinLockGuard () { lock.unlock (); }
	SpinLockGuard (const SpinLockGuard&) = delete;
	SpinLockGuard& operator= (const SpinLockGuard&) = delete;

private:
	SpinLock& lock;
};

} // namespace Zorvani
