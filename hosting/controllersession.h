// An edit controller set up as a host sets it up: created by the class that the
// processor names, initialised, connected with the processor (each one's
// IConnectionPoint handed to the other, so that their messages pass as in a
// host) and handed the processor's saved state.
#pragma once

#include "hosting/hostsession.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"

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

	/** The controller's own state, as a host saves it with the project and restores it after the
	    component state; empty bytes and false when the controller refuses. */
	std::vector<Steinberg::uint8> saveOwnState () const;
	bool restoreOwnState (const std::vector<Steinberg::uint8>& bytes) const;

	/** Both components took the other's connection point. */
	bool isConnected () const { return connected; }

private:
	void connect (Steinberg::Vst::IComponent* component);
	void disconnect ();

	Steinberg::Vst::IEditController* controller = nullptr;
	Steinberg::Vst::IConnectionPoint* processorPoint = nullptr;
	Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
	bool connected = false;
	bool initialized = false;
	bool stateAccepted = false;
};

/** A parameter's value as the controller shows it. */
std::string valueText (Steinberg::Vst::IEditController* controller, Steinberg::Vst::ParamID id,
                       Steinberg::Vst::ParamValue normalized);

} // namespace Host
} // namespace Zorvani
