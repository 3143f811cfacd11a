// The host's run loop on Windows: the thread's message queue.
#include "hosting/runloop.h"

#include <windows.h>

#include <algorithm>

namespace Zorvani {
namespace Host {

using Clock = std::chrono::steady_clock;

void RunLoop::runOnce (int timeoutMs)
{
	MsgWaitForMultipleObjectsEx (0, nullptr, static_cast<DWORD> (std::max (0, timeoutMs)), QS_ALLINPUT,
	                             MWMO_INPUTAVAILABLE);
	MSG message {};
	while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
	{
		if (beforeDispatch && beforeDispatch (message))
			continue;
		TranslateMessage (&message);
		DispatchMessageW (&message);
	}
}

bool RunLoop::runUntil (const std::function<bool ()>& done, int timeoutMs)
{
	auto end = Clock::now () + std::chrono::milliseconds (timeoutMs);
	while (!done ())
	{
		auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - Clock::now ()).count ();
		if (left <= 0)
			return false;
		runOnce (static_cast<int> (std::min<long long> (left, 20)));
	}
	return true;
}

void RunLoop::runFor (int milliseconds)
{
	runUntil ([] { return false; }, milliseconds);
}

} // namespace Host
} // namespace Zorvani
