// The plug-in's two components, made and joined as a host makes them, but
// linked into the application instead of loaded from the bundle: the
// processor and the controller, initialised, connected to each other, the
// controller following the processor's state.
#pragma once

#include "presets/presetfile.h"

#include "plugin/controller.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

namespace Zorvani {

class PluginInstance
{
public:
	/** withEditor: the controller can make its editor (createView). */
	explicit PluginInstance (bool withEditor);
	~PluginInstance ();
	PluginInstance (const PluginInstance&) = delete;
	PluginInstance& operator= (const PluginInstance&) = delete;

	bool isValid () const { return valid; }
	Steinberg::Vst::IComponent* getComponent () const { return component; }
	Steinberg::Vst::IAudioProcessor* getProcessor () const { return processor; }
	ZorvaniController* getController () const { return controller; }

	/** Loads a preset as a host loads one: the processor's state, the same state handed to the
	    controller, then the controller's own state. False when a component refuses. */
	bool apply (const PresetContents& contents);
	/** What a host saves: the processor's state and the controller's own; the meta information
	    names the current preset. */
	PresetContents capture () const;
	/** Before activation: the processor's first activation sends nothing to the device. */
	void leaveDeviceAtActivation ();

private:
	Steinberg::Vst::IComponent* component = nullptr;
	Steinberg::Vst::IAudioProcessor* processor = nullptr;
	ZorvaniController* controller = nullptr;
	bool connected = false;
	bool valid = false;
};

} // namespace Zorvani
