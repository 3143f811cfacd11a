/*
 * Builds the strip's single status line from an AppStatus. statusText adds each part in a fixed
 * order, and append joins the non-empty ones with a middle dot. connectionText picks one of three
 * phrases, depending on whether a port was chosen and whether it is connected.
 */
#include "standalone/appstatus.h"

namespace Zorvani {

namespace {

void append (std::string& text, const std::string& part)
{
	// Empty parts are skipped, so no doubled separator appears: "A", then "", then "B" gives "A ·
	// B".
	if (part.empty ())
		return;
	if (!text.empty ())
		text += " \xC2\xB7 "; // a middle dot between the parts
	text += part;
}

std::string connectionText (const AppStatus& status)
{
	if (status.outputPort.empty ())
		return "MIDI Out not connected";
	if (status.outputConnected)
		return "Connected to " + status.outputPort;
	return "Waiting for " + status.outputPort + " (not connected)";
}

} // namespace

std::string statusText (const AppStatus& status)
{
	std::string text;
	if (status.secondInstance)
		append (text, "Second instance: not saving the state");
	append (text, connectionText (status));
	if (status.outputBridged)
		append (text, "this ALSA bridge may drop the configuration: use zorvani --backend alsa");
	// Progress wins over the last send: sendDone 3 of sendTotal 10 shows "Sending 3 of 10
	// messages", and the last send's time and bytes show only when no send is under way.
	if (status.isSending ())
		append (text, "Sending " + std::to_string (status.sendDone) + " of " + std::to_string (status.sendTotal) +
		                  " messages");
	else if (!status.lastSendTime.empty ())
		append (text,
		        "Last full send " + status.lastSendTime + ", " + std::to_string (status.lastSendBytes) + " bytes");
	if (status.waitingForRoom)
		append (text, "waiting for room in the output queue");
	if (status.portRetries > 0)
		append (text, "port busy " + std::to_string (status.portRetries) + " times, sent again");
	if (status.refusedMessages > 0)
		append (text, std::to_string (status.refusedMessages) + " messages refused by the port");
	// The latest message goes last; an empty one adds nothing.
	append (text, status.message);
	return text;
}

} // namespace Zorvani
