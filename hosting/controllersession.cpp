#include "hosting/controllersession.h"

#include "public.sdk/source/common/memorystream.h"
#include "pluginterfaces/vst/ivstmessage.h"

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
	if (!initialized)
		return;
	connect (processor.getComponent ());
	stateAccepted = setComponentState (processor.saveState ()) == kResultOk;
}

ControllerSession::~ControllerSession ()
{
	if (!controller)
		return;
	disconnect ();
	if (initialized)
		controller->terminate ();
	controller->release ();
}

// Hosts connect the two components after both are initialised and before the states are restored,
// and disconnect them before they terminate. The processor's point is held until then, so that a
// processor that ends first is never reached through a dangling pointer.
void ControllerSession::connect (IComponent* component)
{
	if (component->queryInterface (IConnectionPoint::iid, reinterpret_cast<void**> (&processorPoint)) != kResultOk)
		processorPoint = nullptr;
	if (controller->queryInterface (IConnectionPoint::iid, reinterpret_cast<void**> (&controllerPoint)) != kResultOk)
		controllerPoint = nullptr;
	if (!processorPoint || !controllerPoint)
		return;
	connected = processorPoint->connect (controllerPoint) == kResultOk;
	connected = controllerPoint->connect (processorPoint) == kResultOk && connected;
}

void ControllerSession::disconnect ()
{
	if (processorPoint && controllerPoint)
	{
		controllerPoint->disconnect (processorPoint);
		processorPoint->disconnect (controllerPoint);
	}
	for (IConnectionPoint** point : {&processorPoint, &controllerPoint})
		if (*point)
		{
			(*point)->release ();
			*point = nullptr;
		}
	connected = false;
}

std::vector<uint8> ControllerSession::saveOwnState () const
{
	MemoryStream stream;
	if (!controller || controller->getState (&stream) != kResultOk)
		return {};
	const auto* data = reinterpret_cast<const uint8*> (stream.getData ());
	return std::vector<uint8> (data, data + stream.getSize ());
}

bool ControllerSession::restoreOwnState (const std::vector<uint8>& bytes) const
{
	MemoryStream stream (const_cast<uint8*> (bytes.data ()), static_cast<TSize> (bytes.size ()));
	return controller && controller->setState (&stream) == kResultOk;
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
