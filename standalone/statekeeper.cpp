/*
 * Saves the captured preset bytes through the state file once they stay unchanged for the delay or
 * stay unsaved too long; tick looks every 50 ms, and flush writes any difference.
 */
#include "standalone/statekeeper.h"

#include "standalone/commands.h"
#include "standalone/plugininstance.h"
#include "standalone/statefile.h"

#include <algorithm>
#include <utility>

namespace Zorvani {

using namespace Steinberg;

// The forced write never comes before the quiet delay: a 5000 ms delay makes it 5 s too.
StateKeeper::StateKeeper (PluginInstance& instance, StateFile& file, bool writable, int delayMs)
: instance (instance), file (file), writable (writable), delay (std::chrono::milliseconds (delayMs)),
  longestUnsaved (std::max<Clock::duration> (delay, kLongestUnsaved))
{}

void StateKeeper::tick ()
{
	const auto now = Clock::now ();
	if (now < nextLook)
		return;
	nextLook = now + std::chrono::milliseconds (50);
	std::vector<uint8> bytes = presetBytes (instance.capture ());
	if (bytes != seen)
	{
		// Only the first change after a write starts the unsaved span; later changes move only
		// changedAt.
		if (seen == written)
			firstUnsavedAt = now;
		seen = std::move (bytes);
		changedAt = now;
	}
	if (seen != written && (now - changedAt >= delay || now - firstUnsavedAt >= longestUnsaved))
	{
		write (seen);
		firstUnsavedAt = now; // a write that failed is tried again this long later
	}
}

void StateKeeper::flush ()
{
	std::vector<uint8> bytes = presetBytes (instance.capture ());
	if (bytes != written)
		write (bytes);
}

void StateKeeper::write (const std::vector<uint8>& bytes)
{
	// An empty capture is never written.
	if (!writable || bytes.empty ())
		return;
	std::string error;
	if (file.save (bytes, error))
		written = bytes;
	else if (error != lastError)
	{
		report (error); // once, not at every attempt
		if (onProblem)
			onProblem ("the state cannot be saved: " + error);
	}
	lastError = error;
}

} // namespace Zorvani
