/*
 * Makes the plug-in's processor through its factory function and its controller directly,
 * initialises both with one shared host application context, connects them both ways, and hands
 * the controller the processor's state. valid records whether all of that succeeded: the
 * destructor terminates and disconnects only then, but always releases whatever references it
 * holds. apply and capture move preset bytes through memory streams in the order a host uses.
 */
#include "standalone/plugininstance.h"

#include "presets/presetlibrary.h"

#include "editor/editor.h"
#include "plugin/processor.h"

#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

namespace Zorvani {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// One static HostApplication lives for the whole program, so both components and every instance
// get the same context.
FUnknown* applicationContext ()
{
	static HostApplication application;
	return static_cast<IHostApplication*> (&application);
}

// Copies all the bytes the stream holds, wherever its position stands.
std::vector<uint8> bytesOf (MemoryStream& stream)
{
	const auto* data = reinterpret_cast<const uint8*> (stream.getData ());
	return std::vector<uint8> (data, data + stream.getSize ());
}

} // namespace

PluginInstance::PluginInstance (bool withEditor)
{
	FUnknown* created = ZorvaniProcessor::createInstance (nullptr);
	if (!created)
		return;
	// Each query adds its own reference, so releasing the created object leaves the two query
	// references, which the destructor releases.
	created->queryInterface (IComponent::iid, reinterpret_cast<void**> (&component));
	created->queryInterface (IAudioProcessor::iid, reinterpret_cast<void**> (&processor));
	created->release ();
	controller = new ZorvaniController (withEditor ? &createEditor : nullptr);
	// When either interface is missing or the processor refuses to initialise, valid stays false
	// and the destructor only releases references.
	if (!component || !processor || component->initialize (applicationContext ()) != kResultOk)
		return;
	if (controller->initialize (applicationContext ()) != kResultOk)
	{
		component->terminate ();
		return;
	}
	FUnknownPtr<IConnectionPoint> processorPoint (component);
	FUnknownPtr<IConnectionPoint> controllerPoint (static_cast<IEditController*> (controller));
	if (processorPoint && controllerPoint)
	{
		processorPoint->connect (controllerPoint);
		controllerPoint->connect (processorPoint);
		connected = true;
	}
	// The controller starts from the processor's state, as a host hands it over.
	MemoryStream state;
	// getState leaves the position at the end of what it wrote; the comma expression seeks back to
	// the start before the controller reads the same bytes.
	valid = component->getState (&state) == kResultOk &&
	        (state.seek (0, IBStream::kIBSeekSet, nullptr), controller->setComponentState (&state) == kResultOk);
	// Both components are terminated here, so the destructor, seeing valid false, does not
	// terminate them a second time.
	if (!valid)
	{
		controller->terminate ();
		component->terminate ();
	}
}

PluginInstance::~PluginInstance ()
{
	if (valid)
	{
		if (connected)
		{
			FUnknownPtr<IConnectionPoint> processorPoint (component);
			FUnknownPtr<IConnectionPoint> controllerPoint (static_cast<IEditController*> (controller));
			processorPoint->disconnect (controllerPoint);
			controllerPoint->disconnect (processorPoint);
		}
		controller->terminate ();
		component->terminate ();
	}
	if (controller)
		controller->release ();
	if (processor)
		processor->release ();
	if (component)
		component->release ();
}

// componentState is read twice, by the processor and then by the controller, with a seek to the
// start between the two reads.
bool PluginInstance::apply (const PresetContents& contents)
{
	MemoryStream componentState (const_cast<uint8*> (contents.componentState.data ()),
	                             static_cast<TSize> (contents.componentState.size ()));
	if (component->setState (&componentState) != kResultOk)
		return false;
	componentState.seek (0, IBStream::kIBSeekSet, nullptr);
	if (controller->setComponentState (&componentState) != kResultOk)
		return false;
	// A preset without controller bytes is complete after the component state.
	if (contents.controllerState.empty ())
		return true;
	MemoryStream controllerState (const_cast<uint8*> (contents.controllerState.data ()),
	                              static_cast<TSize> (contents.controllerState.size ()));
	const tresult result = controller->setState (&controllerState);
	// kNotImplemented counts as success: it means the controller keeps no state of its own.
	return result == kResultOk || result == kNotImplemented;
}

PresetContents PluginInstance::capture () const
{
	PresetContents contents;
	MemoryStream componentState;
	if (component->getState (&componentState) == kResultOk)
		contents.componentState = bytesOf (componentState);
	MemoryStream controllerState;
	if (controller->getState (&controllerState) == kResultOk)
		contents.controllerState = bytesOf (controllerState);
	// The meta information names the controller's current preset, not anything stored in the two
	// streams.
	contents.metaInfo = currentPresetMetaInfo (controller->currentPreset);
	return contents;
}

void PluginInstance::leaveDeviceAtActivation ()
{
	// The processor is made here, so its component is known to be ours.
	if (component)
		static_cast<ZorvaniProcessor*> (component)->leaveDeviceAtNextActivation ();
}

} // namespace Zorvani
