#include "hosting/componenthandler.h"

namespace Zorvani {
namespace Host {

using namespace Steinberg;
using namespace Steinberg::Vst;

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

tresult PLUGIN_API RecordingComponentHandler::startGroupEdit ()
{
	recorded.push_back ({Kind::kStartGroup, 0, 0});
	return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::finishGroupEdit ()
{
	recorded.push_back ({Kind::kFinishGroup, 0, 0});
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

bool RecordingComponentHandler::hasFinishedEdits (ParamID id, size_t count) const
{
	return performedValues (id).size () >= count && editsAreBracketed (id);
}

std::vector<std::string> RecordingComponentHandler::describedEdits (ParamID id) const
{
	std::vector<std::string> result;
	for (const Edit& edit : recorded)
		if (edit.id == id && edit.kind != Kind::kRestart)
			result.push_back (edit.kind == Kind::kBegin ? "begin"
			                  : edit.kind == Kind::kEnd ? "end"
			                                            : "perform " + std::to_string (edit.value));
	return result;
}

} // namespace Host
} // namespace Zorvani
