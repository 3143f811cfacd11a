// The host's side of IComponentHandler: records every edit a controller reports
// (begin, perform, end, restart), in order, and hands performed values on.
#pragma once

#include "hosting/hostowned.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <functional>
#include <string>
#include <vector>

namespace Zorvani {
namespace Host {

class RecordingComponentHandler
: public HostOwned<Steinberg::Vst::IComponentHandler, Steinberg::Vst::IComponentHandler2>
{
public:
	enum class Kind
	{
		kBegin,
		kPerform,
		kEnd,
		kRestart,
		kStartGroup,
		kFinishGroup
	};
	struct Edit
	{
		Kind kind;
		Steinberg::Vst::ParamID id;
		Steinberg::Vst::ParamValue value;
	};

	/** Called for every performed edit, for example to hand it to the processor. */
	std::function<void (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue)> onPerform;

	const std::vector<Edit>& edits () const { return recorded; }
	void clear () { recorded.clear (); }
	/** The values of the performed edits of id, in order. */
	std::vector<Steinberg::Vst::ParamValue> performedValues (Steinberg::Vst::ParamID id) const;
	/** True when every perform of id lies inside a begin and end of id. */
	bool editsAreBracketed (Steinberg::Vst::ParamID id) const;
	/** True once count values of id were performed and every gesture on id has ended. */
	bool hasFinishedEdits (Steinberg::Vst::ParamID id, size_t count) const;
	/** The begins, performs and ends of id in order, as "begin", "perform 0.500000", "end". */
	std::vector<std::string> describedEdits (Steinberg::Vst::ParamID id) const;

	Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID id) override;
	Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
	Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID id) override;
	Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override;

	// IComponentHandler2: a group of edits the user made at once (recorded with identifier 0).
	Steinberg::tresult PLUGIN_API setDirty (Steinberg::TBool) override { return Steinberg::kResultOk; }
	Steinberg::tresult PLUGIN_API requestOpenEditor (Steinberg::FIDString) override { return Steinberg::kResultFalse; }
	Steinberg::tresult PLUGIN_API startGroupEdit () override;
	Steinberg::tresult PLUGIN_API finishGroupEdit () override;

private:
	std::vector<Edit> recorded;
};

} // namespace Host
} // namespace Zorvani
