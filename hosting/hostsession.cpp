/*
 * Host-side helpers for bringing up a plug-in's processor: whole-file reads and writes with UTF-8
 * paths, lookup of the factory's audio module class, and ProcessorSession, which holds a created
 * component and its audio processor interface. openProcessor chains them: it finds the class, then
 * constructs the session, which creates the component, queries IAudioProcessor and initializes
 * with the shared hostContext. It then reads an optional state file and hands its bytes to
 * setState. The session's destructor undoes construction in reverse, calling terminate only when
 * initialize succeeded. saveState and restoreState carry the component's state as byte vectors
 * through an in-memory stream.
 */
#include "hosting/hostsession.h"

#include "foundation/utf.h"

#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <cstdio>
#include <cstring>
#include <memory>

#if SMTG_OS_WINDOWS
#include "foundation/utf.h"
#endif

namespace Zorvani {
namespace Host {

using namespace Steinberg;
using namespace Steinberg::Vst;

std::string toUtf8 (const TChar* text) { return utf16ToUtf8 (text); }

std::string uidToString (const TUID uid)
{
	// 33 bytes: the 32 characters toString writes plus the terminator.
	char text[33] = {};
	FUID::fromTUID (uid).toString (text);
	return text;
}

namespace {

struct FileCloser
{
	void operator() (std::FILE* file) const { std::fclose (file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

/** mode is "rb" or "wb". On Windows the path goes to the UTF-16 function: the narrow one reads
    it in the ANSI code page, which cannot name every file. */
File openFile (const std::string& path, const char* mode)
{
#if SMTG_OS_WINDOWS
	// Both the path and the mode are widened, since _wfopen takes wide strings for each.
	return File (_wfopen (toWide (path).c_str (), toWide (mode).c_str ()));
#else
	return File (std::fopen (path.c_str (), mode));
#endif
}

} // namespace

bool readFile (const std::string& path, std::vector<uint8>& bytes)
{
	File file = openFile (path, "rb");
	if (!file)
		return false;
	// Cleared only after the open succeeds, so a missing file leaves the caller's bytes as they
	// were.
	bytes.clear ();
	uint8 buffer[65536];
	while (size_t count = std::fread (buffer, 1, sizeof (buffer), file.get ()))
		bytes.insert (bytes.end (), buffer, buffer + count);
	// A zero count from fread ends the loop both at end of file and on error; ferror tells the two
	// apart.
	return std::ferror (file.get ()) == 0;
}

bool writeFile (const std::string& path, const std::vector<uint8>& bytes)
{
	File file = openFile (path, "wb");
	if (!file)
		return false;
	const bool written = std::fwrite (bytes.data (), 1, bytes.size (), file.get ()) == bytes.size ();
	// Closed by hand rather than by the deleter so that a failing close, such as a final flush
	// that fails, is reported too; an empty vector writes an empty file.
	return std::fclose (file.release ()) == 0 && written;
}

bool removeFile (const std::string& path)
{
#if SMTG_OS_WINDOWS
	return _wremove (toWide (path).c_str ()) == 0;
#else
	return std::remove (path.c_str ()) == 0;
#endif
}

bool findAudioModuleClass (IPluginFactory* factory, PClassInfo& info)
{
	// A null factory gives false; otherwise the first class in the audio module category wins.
	for (int32 i = 0; factory && i < factory->countClasses (); ++i)
		if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
			return true;
	return false;
}

FUnknown* hostContext ()
{
	// Constructed on the first call and shared by every session after it.
	static HostApplication application;
	return static_cast<IHostApplication*> (&application);
}

ProcessorSession::ProcessorSession (const Module& module, const TUID cid)
{
	component = module.createInstance<IComponent> (cid);
	if (!component)
		return;
	if (component->queryInterface (IAudioProcessor::iid, reinterpret_cast<void**> (&processor)) != kResultOk)
		processor = nullptr;
	// If initialize fails, the processor reference is dropped so that isValid turns false; the
	// component stays referenced, and with initialized false the destructor releases it without
	// terminate.
	initialized = component->initialize (hostContext ()) == kResultOk;
	if (!initialized && processor)
	{
		processor->release ();
		processor = nullptr;
	}
}

ProcessorSession::~ProcessorSession ()
{
	if (processor)
		processor->release ();
	if (component)
	{
		if (initialized)
			component->terminate ();
		component->release ();
	}
}

std::unique_ptr<ProcessorSession> openProcessor (const Module& module, const std::string& stateFile, std::string& error)
{
	PClassInfo processorClass {};
	if (!findAudioModuleClass (module.getFactory (), processorClass))
	{
		error = "the factory offers no audio module class";
		return nullptr;
	}
	auto session = std::make_unique<ProcessorSession> (module, processorClass.cid);
	if (!session->isValid ())
	{
		error = "cannot create and initialise the processor";
		return nullptr;
	}
	std::vector<uint8> bytes;
	// An empty stateFile skips restoring; a read or setState failure destroys the session on
	// return.
	if (!stateFile.empty () && (!readFile (stateFile, bytes) || !session->restoreState (bytes)))
	{
		error = "cannot restore the state in " + stateFile;
		return nullptr;
	}
	return session;
}

std::vector<uint8> ProcessorSession::saveState () const
{
	MemoryStream stream;
	// An empty vector stands for both a failed getState and an empty state.
	if (!component || component->getState (&stream) != kResultOk)
		return {};
	auto size = static_cast<size_t> (stream.getSize ());
	const auto* data = reinterpret_cast<const uint8*> (stream.getData ());
	return std::vector<uint8> (data, data + size);
}

bool ProcessorSession::restoreState (const std::vector<uint8>& bytes) const
{
	MemoryStream stream (const_cast<uint8*> (bytes.data ()), static_cast<TSize> (bytes.size ()));
	return component && component->setState (&stream) == kResultOk;
}

} // namespace Host
} // namespace Zorvani
