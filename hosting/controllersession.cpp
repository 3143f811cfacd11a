#include "hosting/controllersession.h"

#include "public.sdk/source/common/memorystream.h"

namespace Zorvani {
namespace Host {

using namespace Steinberg;
using namespace Steinberg::Vst;

ControllerSession::ControllerSession (const Module& module, const ProcessorSession& processor)
{
	TUID controllerId {};
	if (!processor.isValid () || processor.getComponent ()->getControllerClassId (controllerId) != kResultOk)
		return;
	controller = module.createInstance<IEditController> (controllerId);
	if (!controller)
		return;
	initialized = controller->initialize (hostContext ()) == kResultOk;
	if (initialized)
		stateAccepted = setComponentState (processor.saveState ()) == kResultOk;
}

ControllerSession::~ControllerSession ()
{
	if (!controller)
		return;
	if (initialized)
		controller->terminate ();
	controller->release ();
}

tresult ControllerSession::setComponentState (const std::vector<uint8>& bytes) const
{
	if (!controller)
		return kResultFalse;
	MemoryStream stream (const_cast<uint8*> (bytes.data ()), static_cast<TSize> (bytes.size ()));
	return controller->setComponentState (&stream);
}

std::string valueText (IEditController* controller, ParamID id, ParamValue normalized)
{
	String128 text {};
	if (!controller || controller->getParamStringByValue (id, normalized, text) != kResultOk)
		return {};
	return toUtf8 (text);
}

} // namespace Host
} // namespace Zorvani
