// An edit controller set up as a host sets it up: created by the class that the
// processor names, initialised, and handed the processor's saved state.
#pragma once

#include "hosting/hostsession.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <vector>

namespace Zorvani {
namespace Host {

class ControllerSession
{
public:
	ControllerSession (const Module& module, const ProcessorSession& processor);
	~ControllerSession ();

	ControllerSession (const ControllerSession&) = delete;
	ControllerSession& operator= (const ControllerSession&) = delete;

	/** True when the controller exists, is initialised and took the processor's first state. */
	bool isValid () const { return controller && initialized && stateAccepted; }
	Steinberg::Vst::IEditController* getController () const { return controller; }

	/** Hands bytes to the controller as the processor's component state. */
	Steinberg::tresult setComponentState (const std::vector<Steinberg::uint8>& bytes) const;

private:
	Steinberg::Vst::IEditController* controller = nullptr;
	bool initialized = false;
	bool stateAccepted = false;
};

/** A parameter's value as the controller shows it. */
std::string valueText (Steinberg::Vst::IEditController* controller, Steinberg::Vst::ParamID id,
                       Steinberg::Vst::ParamValue normalized);

} // namespace Host
} // namespace Zorvani
