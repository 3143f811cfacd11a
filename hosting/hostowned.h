// FUnknown for the host's own objects that a plug-in holds only while the host
// keeps them: lists, handlers, frames, run loops.
#pragma once

#include "pluginterfaces/base/funknown.h"

#include <atomic>

namespace Zorvani {
namespace Host {

/** FUnknown for objects that the host owns by value: reference counting never deletes them. Answers
    FUnknown (as Interface) and each of the interfaces it implements. */
template <typename Interface, typename... More>
class HostOwned : public Interface, public More...
{
public:
	Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) SMTG_OVERRIDE
	{
		*obj = nullptr;
		if (Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::FUnknown::iid))
			*obj = static_cast<Interface*> (this);
		else
			(findInterface<Interface> (iid, obj) || ... || findInterface<More> (iid, obj));
		if (!*obj)
			return Steinberg::kNoInterface;
		addRef ();
		return Steinberg::kResultOk;
	}
	Steinberg::uint32 PLUGIN_API addRef () SMTG_OVERRIDE { return ++references; }
	Steinberg::uint32 PLUGIN_API release () SMTG_OVERRIDE { return --references; }

private:
	template <typename Candidate>
	bool findInterface (const Steinberg::TUID iid, void** obj)
	{
		if (!Steinberg::FUnknownPrivate::iidEqual (iid, Candidate::iid))
			return false;
		*obj = static_cast<Candidate*> (this);
		return true;
	}

	std::atomic<Steinberg::uint32> references {1};
};

} // namespace Host
} // namespace Zorvani
