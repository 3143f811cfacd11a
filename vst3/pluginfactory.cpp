#include "pluginfactory.h"

#include <cstring>

namespace Zorvani {

using namespace Steinberg;

PluginFactory::PluginFactory (const PFactoryInfo& info) : factoryInfo (info) {}

bool PluginFactory::registerClass (const PClassInfo2& info, CreateInstanceFunction create)
{
	if (!create)
		return false;
	classes.push_back ({info, create});
	return true;
}

const PluginFactory::ClassEntry* PluginFactory::entryAt (int32 index) const
{
	if (index < 0 || index >= static_cast<int32> (classes.size ()))
		return nullptr;
	return &classes[static_cast<size_t> (index)];
}

tresult PLUGIN_API PluginFactory::getFactoryInfo (PFactoryInfo* info)
{
	if (!info)
		return kInvalidArgument;
	*info = factoryInfo;
	return kResultOk;
}

int32 PLUGIN_API PluginFactory::countClasses () { return static_cast<int32> (classes.size ()); }

tresult PLUGIN_API PluginFactory::getClassInfo (int32 index, PClassInfo* info)
{
	const ClassEntry* entry = entryAt (index);
	if (!info || !entry)
		return kInvalidArgument;
	*info = PClassInfo (entry->info.cid, entry->info.cardinality, entry->info.category, entry->info.name);
	return kResultOk;
}

tresult PLUGIN_API PluginFactory::getClassInfo2 (int32 index, PClassInfo2* info)
{
	const ClassEntry* entry = entryAt (index);
	if (!info || !entry)
		return kInvalidArgument;
	*info = entry->info;
	return kResultOk;
}

tresult PLUGIN_API PluginFactory::getClassInfoUnicode (int32 index, PClassInfoW* info)
{
	const ClassEntry* entry = entryAt (index);
	if (!info || !entry)
		return kInvalidArgument;
	info->fromAscii (entry->info);
	return kResultOk;
}

tresult PLUGIN_API PluginFactory::createInstance (FIDString cid, FIDString iid, void** obj)
{
	if (!obj)
		return kInvalidArgument;
	*obj = nullptr;
	if (!cid || !iid)
		return kInvalidArgument;
	for (const ClassEntry& entry : classes)
	{
		if (std::memcmp (entry.info.cid, cid, sizeof (TUID)) != 0)
			continue;
		FUnknown* instance = entry.create (nullptr);
		if (!instance)
			return kOutOfMemory;
		// The create function hands over one reference; the caller gets its own
		// through queryInterface, so ours is given back either way.
		tresult result = instance->queryInterface (iid, obj);
		instance->release ();
		if (result != kResultOk)
			*obj = nullptr;
		return result == kResultOk ? kResultOk : kNoInterface;
	}
	return kNoInterface;
}

tresult PLUGIN_API PluginFactory::setHostContext (FUnknown*) { return kNotImplemented; }

tresult PLUGIN_API PluginFactory::queryInterface (const TUID iid, void** obj)
{
	if (!obj)
		return kInvalidArgument;
	if (FUnknownPrivate::iidEqual (iid, IPluginFactory3::iid) ||
	    FUnknownPrivate::iidEqual (iid, IPluginFactory2::iid) || FUnknownPrivate::iidEqual (iid, IPluginFactory::iid) ||
	    FUnknownPrivate::iidEqual (iid, FUnknown::iid))
	{
		addRef ();
		*obj = static_cast<IPluginFactory3*> (this);
		return kResultOk;
	}
	*obj = nullptr;
	return kNoInterface;
}

uint32 PLUGIN_API PluginFactory::addRef () { return ++refCount; }

uint32 PLUGIN_API PluginFactory::release ()
{
	uint32 remaining = --refCount;
	if (remaining == 0)
		delete this;
	return remaining;
}

} // namespace Zorvani
