// Keeps the application's state on the disk: written a quiet time after it
// last changed, a few seconds after the first of changes that never pause, and
// once more at the end. The keeper owns what it knows of the state (the bytes
// on the disk, the bytes it last saw, the latest error); the plug-in instance
// and the state file are the application's and outlive it. All of it runs on
// the application's thread: tick at every step of the loop, flush at the end
// and in the window's last words (the X server lost, before the process ends).
#pragma once

#include "pluginterfaces/base/ftypes.h"

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Zorvani {

class PluginInstance;
class StateFile;

/** Writes the state a quiet time after it last changed, and at the end. Changes that never pause
    (a sequencer's switch notes) are written a few seconds after the first of them all the same. */
class StateKeeper
{
public:
	using Clock = std::chrono::steady_clock;
	static constexpr std::chrono::seconds kLongestUnsaved {3};

	StateKeeper (PluginInstance& instance, StateFile& file, bool writable, int delayMs);

	/** What is on the disk now, so that an unchanged state is not written again. */
	void setWritten (std::vector<Steinberg::uint8> bytes) { written = seen = std::move (bytes); }

	void tick ();
	void flush ();

	/** The last write failed: the state on the disk is not the state in memory. */
	bool failed () const { return !lastError.empty (); }
	/** Told of a failed write, once per distinct problem, besides the terminal. */
	std::function<void (const std::string&)> onProblem;

private:
	void write (const std::vector<Steinberg::uint8>& bytes);

	PluginInstance& instance;
	StateFile& file;
	bool writable;
	Clock::duration delay;
	Clock::duration longestUnsaved;
	std::vector<Steinberg::uint8> written, seen;
	Clock::time_point changedAt {};
	Clock::time_point firstUnsavedAt {};
	Clock::time_point nextLook {};
	std::string lastError;
};

} // namespace Zorvani
