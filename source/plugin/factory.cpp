// The module's factory: what the host reads before it creates anything.
#include "plugin/cids.h"
#include "plugin/controller.h"
#include "plugin/processor.h"
#include "plugin/version.h"
#if ZORVANI_WITH_EDITOR
#include "editor/editor.h"
#endif

#include "sdk/pluginfactory.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/vsttypes.h"

namespace Zorvani {
namespace {

using namespace Steinberg;

PluginFactory* theFactory = nullptr;

/** Forgets the module's single factory when the host releases its last reference. */
class ZorvaniFactory : public PluginFactory
{
public:
	using PluginFactory::PluginFactory;
	~ZorvaniFactory () override { theFactory = nullptr; }
};

FUnknown* createControllerInstance (void*)
{
#if ZORVANI_WITH_EDITOR
	return static_cast<Vst::IEditController*> (new ZorvaniController (&createEditor));
#else
	// A build without a window system for the editor: the controller offers no view.
	return static_cast<Vst::IEditController*> (new ZorvaniController ());
#endif
}

PluginFactory* createFactory ()
{
	auto* factory =
	    new ZorvaniFactory (PFactoryInfo (ZORVANI_VENDOR, ZORVANI_URL, ZORVANI_EMAIL, PFactoryInfo::kUnicode));
	factory->registerClass (PClassInfo2 (kProcessorUID, PClassInfo::kManyInstances, kVstAudioEffectClass, "Zorvani",
	                                     Vst::kDistributable, Vst::PlugType::kInstrumentExternal, nullptr,
	                                     ZORVANI_VERSION_STR, kVstVersionString),
	                        &ZorvaniProcessor::createInstance);
	factory->registerClass (PClassInfo2 (kControllerUID, PClassInfo::kManyInstances, kVstComponentControllerClass,
	                                     "ZorvaniController", 0, "", nullptr, ZORVANI_VERSION_STR, kVstVersionString),
	                        &createControllerInstance);
	return factory;
}

} // namespace
} // namespace Zorvani

extern "C" SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory ()
{
	using namespace Zorvani;
	if (!theFactory)
		theFactory = createFactory ();
	else
		theFactory->addRef ();
	return theFactory;
}
