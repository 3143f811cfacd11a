#include "host/componenthandler.h"

namespace Zorvani {
namespace Host {

using namespace Steinberg;
using namespace Steinberg::Vst;

tresult PLUGIN_API RecordingComponentHandler::queryInterface (const TUID iid, void** obj)
{
	if (FUnknownPrivate::iidEqual (iid, IComponentHandler::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
	{
		*obj = static_cast<IComponentHandler*> (this);
		return kResultOk;
	}
	*obj = nullptr;
	return kNoInterface;
}

tresult PLUGIN_API RecordingComponentHandler::beginEdit (ParamID id)
{
	recorded.push_back ({Kind::kBegin, id, 0});
	return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::performEdit (ParamID id, ParamValue value)
{
	recorded.push_back ({Kind::kPerform, id, value});
	if (onPerform)
		onPerform (id, value);
	return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::endEdit (ParamID id)
{
	recorded.push_back ({Kind::kEnd, id, 0});
	return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::restartComponent (int32 flags)
{
	recorded.push_back ({Kind::kRestart, 0, static_cast<ParamValue> (flags)});
	return kResultOk;
}

std::vector<ParamValue> RecordingComponentHandler::performedValues (ParamID id) const
{
	std::vector<ParamValue> values;
	for (const Edit& edit : recorded)
		if (edit.kind == Kind::kPerform && edit.id == id)
			values.push_back (edit.value);
	return values;
}

bool RecordingComponentHandler::editsAreBracketed (ParamID id) const
{
	int open = 0;
	for (const Edit& edit : recorded)
	{
		if (edit.id != id)
			continue;
		if (edit.kind == Kind::kBegin)
			++open;
		else if (edit.kind == Kind::kEnd && --open < 0)
			return false;
		else if (edit.kind == Kind::kPerform && open == 0)
			return false;
	}
	return open == 0;
}

} // namespace Host
} // namespace Zorvani
