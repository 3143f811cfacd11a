// The plug-in factory that Debian's VST 3 SDK subset lacks: a table of class
// descriptions with their create functions, answering IPluginFactory,
// IPluginFactory2 and IPluginFactory3.
#pragma once

#include "pluginterfaces/base/ipluginbase.h"

#include <atomic>
#include <vector>

namespace Zorvani {

using CreateInstanceFunction = Steinberg::FUnknown* (*)(void* context);

class PluginFactory : public Steinberg::IPluginFactory3
{
public:
	explicit PluginFactory (const Steinberg::PFactoryInfo& info);
	virtual ~PluginFactory () = default;

	/** Adds a class; classes are offered in the order they are registered. */
	bool registerClass (const Steinberg::PClassInfo2& info, CreateInstanceFunction create);

	//---IPluginFactory---
	Steinberg::tresult PLUGIN_API getFactoryInfo (Steinberg::PFactoryInfo* info) SMTG_OVERRIDE;
	Steinberg::int32 PLUGIN_API countClasses () SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API getClassInfo (Steinberg::int32 index, Steinberg::PClassInfo* info) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API createInstance (Steinberg::FIDString cid, Steinberg::FIDString iid,
	                                              void** obj) SMTG_OVERRIDE;
	//---IPluginFactory2---
	Steinberg::tresult PLUGIN_API getClassInfo2 (Steinberg::int32 index, Steinberg::PClassInfo2* info) SMTG_OVERRIDE;
	//---IPluginFactory3---
	Steinberg::tresult PLUGIN_API getClassInfoUnicode (Steinberg::int32 index,
	                                                   Steinberg::PClassInfoW* info) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API setHostContext (Steinberg::FUnknown* context) SMTG_OVERRIDE;

	//---FUnknown---
	Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) SMTG_OVERRIDE;
	Steinberg::uint32 PLUGIN_API addRef () SMTG_OVERRIDE;
	Steinberg::uint32 PLUGIN_API release () SMTG_OVERRIDE;

private:
	struct ClassEntry
	{
		Steinberg::PClassInfo2 info;
		CreateInstanceFunction create;
	};
	const ClassEntry* entryAt (Steinberg::int32 index) const;

	std::atomic<Steinberg::uint32> refCount {1};
	Steinberg::PFactoryInfo factoryInfo;
	std::vector<ClassEntry> classes;
};

} // namespace Zorvani
