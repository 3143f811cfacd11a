// The parameter traffic between the plug-in's controller and the processor
// driver, on the application's thread (the loop's, where the window runs).
// The window's edits, and the application's own requests for a full send,
// reach the forwarder as a host's component handler: it pushes each into the
// driver's edit queue, of which it is the only producer (the audio thread
// takes them), and keeps those that found the queue full in an overflow of its
// own, in order, until the next flush. It owns that overflow alone; the driver
// outlives it. The application owns the forwarder: the controller's references
// never delete it, and the controller lets go of it before it goes. The other
// way, applyChangesToController hands the controller what the processor
// reported, on the same thread.
#pragma once

#include "standalone/processdriver.h"

#include "hosting/hostowned.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <deque>
#include <functional>

namespace Zorvani {

class ZorvaniController;

/** The window's edits on their way to the processor, as a host's component handler takes them. */
class EditForwarder : public Host::HostOwned<Steinberg::Vst::IComponentHandler>
{
public:
	explicit EditForwarder (ProcessDriver& driver) : driver (driver) {}

	/** Edits that found the queue full go first, the next time round. */
	void flush ();

	Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
	Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
	Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
	Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32) override { return Steinberg::kResultOk; }

	/** A full send was asked for (SEND ALL, or the application's own request): false refuses
	    it, and the press goes no further. */
	std::function<bool ()> onSendAll;

private:
	ProcessDriver& driver;
	std::deque<ParameterEdit> overflow;
};

/** The changes the processor reported (and the controllers it maps), taken from the driver into the
    controller, so that the window shows them. */
void applyChangesToController (ProcessDriver& driver, ZorvaniController& controller);

} // namespace Zorvani
