/*
 * Parameter edits go from the window into the driver's edit queue, with any that find it full kept
 * in an ordered overflow, and the processor's reported changes come back into the controller.
 */
#include "standalone/editforwarder.h"

#include "device/paramids.h"
#include "plugin/controller.h"

namespace Zorvani {

using namespace Steinberg;
using namespace Steinberg::Vst;

void EditForwarder::flush ()
{
	while (!overflow.empty () && driver.edits.push (overflow.front ()))
		overflow.pop_front ();
}

tresult PLUGIN_API EditForwarder::performEdit (ParamID id, ParamValue value)
{
	// A SEND ALL press that onSendAll refuses is dropped here, but still answered as handled.
	if (id == kSendConfigId && value > 0.5 && onSendAll && !onSendAll ())
		return kResultOk;
	flush ();
	// While anything waits in the overflow, a new edit joins its tail instead, so edits reach the
	// processor in the order they were made.
	if (!overflow.empty () || !driver.edits.push ({id, value}))
		overflow.push_back ({id, value});
	return kResultOk;
}

void applyChangesToController (ProcessDriver& driver, ZorvaniController& controller)
{
	ParameterEdit change;
	while (driver.changesForController.pop (change))
		controller.setParamNormalized (change.id, change.value);
}

} // namespace Zorvani
