// The module's factory: what the host reads before it creates anything.
#include "plugin/cids.h"
#include "plugin/controller.h"
#include "plugin/processor.h"
#include "plugin/version.h"
#if ZORVANI_WITH_EDITOR
#include "editor/editor.h"
#if SMTG_OS_WINDOWS
#include "ui/offscreen.h"
#endif
#endif

#include "vst3/moduleentry.h"
#include "vst3/pluginfactory.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/vsttypes.h"

namespace Zorvani {
namespace {

using namespace Steinberg;

PluginFactory* theFactory = nullptr;

#if ZORVANI_WITH_EDITOR && SMTG_OS_WINDOWS
// The editors share the Direct2D and DirectWrite factories and their text formats for as long as
// the process runs, since making them again takes long. The last ExitDll lets go of them (an
// editor still open keeps them until it closes): once the host unloads the module nothing could
// release them. On Linux nothing is released here: the font caches are cairo's and fontconfig's,
// shared with the host, which may go on drawing with them.
[[maybe_unused]] const bool releasesFontCaches = addModuleTerminator ([] { UI::releaseFontCaches (); });
#endif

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
