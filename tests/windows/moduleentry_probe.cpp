// A library built with the module's own entry code (InitDll, ExitDll, DllMain)
// that counts its initialiser and terminator runs and reports what DllMain
// recorded, so that a test can load it as a host loads the plug-in.
#include "vst3/moduleentry.h"

#include "pluginterfaces/base/fplatform.h"

#include <string>

namespace {

int initializerRuns = 0;
int terminatorRuns = 0;

[[maybe_unused]] const bool hooksAdded = Zorvani::addModuleInitializer ([] { ++initializerRuns; }) &&
                                         Zorvani::addModuleTerminator ([] { ++terminatorRuns; });

} // namespace

extern "C" {
SMTG_EXPORT_SYMBOL int probeInitializerRuns () { return initializerRuns; }
SMTG_EXPORT_SYMBOL int probeTerminatorRuns () { return terminatorRuns; }
SMTG_EXPORT_SYMBOL void* probeModuleHandle () { return Zorvani::getModuleHandle (); }
SMTG_EXPORT_SYMBOL const char* probeModuleFolder ()
{
	static std::string folder;
	folder = Zorvani::getModuleFolder ();
	return folder.c_str ();
}
}
