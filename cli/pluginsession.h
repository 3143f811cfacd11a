// The plug-in as the host's commands that talk to its controller open it.
#pragma once

#include "hosting/controllersession.h"
#include "hosting/hostsession.h"
#include "hosting/module.h"

#include <memory>
#include <string>

namespace Zorvani {
namespace Host {

/** A bundle's module, its processor and the controller the processor names. */
struct PluginSession
{
	std::unique_ptr<Module> module;
	std::unique_ptr<ProcessorSession> processor;
	std::unique_ptr<ControllerSession> controller;
};

/** Opens bundle as a host does: the processor first, restored when stateFile is given, then the
    controller, which follows the processor's saved state. False, with the reason on standard
    error, when a step fails. */
bool openPluginSession (const std::string& bundle, const std::string& stateFile, PluginSession& session);

} // namespace Host
} // namespace Zorvani
