/*
 * Opens the module, the processor and the controller, in that order, into session, stopping with
 * the error on standard error at the first step that fails.
 */
#include "cli/pluginsession.h"

#include <cstdio>

namespace Zorvani {
namespace Host {

bool openPluginSession (const std::string& bundle, const std::string& stateFile, PluginSession& session)
{
	std::string error;
	session.module = Module::load (bundle, error);
	session.processor = session.module ? openProcessor (*session.module, stateFile, error) : nullptr;
	if (!session.processor)
	{
		std::fprintf (stderr, "zorvani-host: %s\n", error.c_str ());
		return false;
	}
	// The controller is built from both the module and the processor that was just opened.
	session.controller = std::make_unique<ControllerSession> (*session.module, *session.processor);
	if (!session.controller->isValid ())
	{
		std::fprintf (stderr, "zorvani-host: cannot create the controller or hand it the processor's state\n");
		return false;
	}
	return true;
}

} // namespace Host
} // namespace Zorvani
