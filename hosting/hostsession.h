// A processor instance set up as a host sets it up: created from a loaded
// module, initialised with a host context, its controller class known.
#pragma once

#include "hosting/module.h"

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include <memory>
#include <string>
#include <vector>

namespace Zorvani {
namespace Host {

std::string toUtf8 (const Steinberg::Vst::TChar* text);
std::string uidToString (const Steinberg::TUID uid);

/** Whole files as bytes, for saved states and MIDI dumps; paths in UTF-8 on every platform. */
bool readFile (const std::string& path, std::vector<Steinberg::uint8>& bytes);
bool writeFile (const std::string& path, const std::vector<Steinberg::uint8>& bytes);
bool removeFile (const std::string& path);

/** The audio module class of the factory (category "Audio Module Class"); false when there is none. */
bool findAudioModuleClass (Steinberg::IPluginFactory* factory, Steinberg::PClassInfo& info);

/** Owns an initialised component and its audio processor interface. */
class ProcessorSession
{
public:
	ProcessorSession (const Module& module, const Steinberg::TUID cid);
	~ProcessorSession ();

	bool isValid () const { return component && processor; }
	Steinberg::Vst::IComponent* getComponent () const { return component; }
	Steinberg::Vst::IAudioProcessor* getProcessor () const { return processor; }

	std::vector<Steinberg::uint8> saveState () const;
	bool restoreState (const std::vector<Steinberg::uint8>& bytes) const;

private:
	Steinberg::Vst::IComponent* component = nullptr;
	Steinberg::Vst::IAudioProcessor* processor = nullptr;
	bool initialized = false;
};

/** The module's processor, created and initialised as a host does and, when stateFile
    is not empty, restored from it; null with the reason in error when a step fails. */
std::unique_ptr<ProcessorSession> openProcessor (const Module& module, const std::string& stateFile,
                                                 std::string& error);

/** The host application object handed to initialize, shared by every session. */
Steinberg::FUnknown* hostContext ();

} // namespace Host
} // namespace Zorvani
