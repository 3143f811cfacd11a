#include "standalone/fullsendwatch.h"

#include "standalone/appstatus.h"
#include "standalone/commands.h"
#include "standalone/platformfiles.h"
#include "standalone/processdriver.h"

#include <algorithm>
#include <vector>

namespace Zorvani {

using namespace Steinberg;

void FullSendWatch::begin (const PresetContents& contents)
{
	std::vector<std::vector<uint8>> messages;
	if (!collectFullSend (&contents, messages))
		return;
	base = driver.messagesWritten.load ();
	total = messages.size ();
	bytes = 0;
	strayed = false;
	for (const auto& message : messages)
		bytes += message.size ();
}

void FullSendWatch::update (AppStatus& status)
{
	// Lost for good: a message the port can never take (one it refused for now is tried again).
	status.refusedMessages = driver.messagesDropped.load ();
	status.portRetries = driver.getOutputStatus ().portRefusals.load (std::memory_order_relaxed);
	status.waitingForRoom = driver.getOutputStatus ().waiting.load (std::memory_order_relaxed);
	if (total == 0)
		return;
	// Messages written with no port connected are gone: such a send is not told as sent.
	strayed = strayed || !status.outputConnected;
	const uint64 done = std::min<uint64> (driver.messagesWritten.load () - base, total);
	status.sendDone = done;
	status.sendTotal = total;
	if (done < total)
		return;
	if (!strayed)
	{
		status.lastSendTime = PlatformFiles::localTimeText ("%H:%M:%S");
		status.lastSendBytes = bytes;
	}
	status.sendTotal = status.sendDone = 0;
	total = 0;
	// A notice about this send ("…sending the configuration in full") is stale once it ended.
	if (!status.noticeUntilSendEnds.empty () && status.message == status.noticeUntilSendEnds)
		status.message.clear ();
	status.noticeUntilSendEnds.clear ();
}

bool FullSendWatch::takesSendAll (AppStatus& status)
{
	update (status);
	if (total == 0 || strayed || !status.outputConnected)
		return true;
	status.message = "A full send is on its way: SEND ALL sends again once it has ended";
	return false;
}

bool FullSendWatch::mayQuit (bool asked, AppStatus& status)
{
	const bool sending = total > 0 && status.outputConnected;
	if (!asked)
		return quitAsked && !sending;
	if (quitAsked || !sending)
		return true;
	quitAsked = true;
	status.message = "Quitting after the send (Ctrl+Q: now)";
	return false;
}

} // namespace Zorvani
