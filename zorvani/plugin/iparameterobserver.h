// How the controller tells an open editor about parameter changes. Observers are
// not reference-counted: whoever registers one removes it before destroying it.
#pragma once

#include "pluginterfaces/vst/vsttypes.h"

namespace Zorvani {

class IParameterObserver
{
public:
	virtual ~IParameterObserver () = default;

	/** The normalised value of parameter id was set on the controller. */
	virtual void parameterChanged (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue normalizedValue) = 0;
	/** Every parameter, the editor zoom and page were just re-applied from the processor's state,
	    or the zoom and page from the controller's own state. */
	virtual void componentStateRestored () = 0;
	/** What can be undone or redone, or which compared configuration is shown, changed. */
	virtual void editHistoryChanged () {}
	/** Another preset became the current one (ZorvaniController::currentPreset). */
	virtual void currentPresetChanged () {}
};

} // namespace Zorvani
