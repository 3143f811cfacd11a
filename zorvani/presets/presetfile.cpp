#include "presets/presetfile.h"

#include <cstring>

#include "device/devicestate.h"
#include "plugin/cids.h"
#include "plugin/controller.h"

#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/vstpresetfile.h"

namespace Zorvani {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

bool fail (std::string* why, const char* reason)
{
	if (why)
		*why = reason;
	return false;
}

int64 streamLength (IBStream& stream)
{
	int64 end = -1;
	if (stream.seek (0, IBStream::kIBSeekEnd, &end) != kResultOk)
		return -1;
	return end;
}

/** The bytes of one chunk, after checking that the list's offset and size lie inside the stream. */
bool readChunk (IBStream& stream, const PresetFile::Entry& entry, int64 length, std::vector<uint8>& bytes)
{
	if (entry.offset < 0 || entry.size < 0 || entry.size > kMaxPresetChunkSize || entry.offset > length ||
	    entry.size > length - entry.offset)
		return false;
	int64 position = -1;
	if (stream.seek (entry.offset, IBStream::kIBSeekSet, &position) != kResultOk || position != entry.offset)
		return false;
	bytes.assign (static_cast<size_t> (entry.size), 0);
	int32 read = 0;
	if (entry.size > 0 && stream.read (bytes.data (), static_cast<int32> (entry.size), &read) != kResultOk)
		return false;
	return read == static_cast<int32> (entry.size);
}

bool processorAccepts (const std::vector<uint8>& bytes)
{
	DeviceState state;
	MemoryStream stream (const_cast<uint8*> (bytes.data ()), static_cast<TSize> (bytes.size ()));
	return state.readFrom (&stream);
}

/** Whether a fresh controller takes the chunk as its own state. A controller that keeps
    no state of its own answers kNotImplemented and ignores the chunk, as DAWs do. */
bool controllerAccepts (const std::vector<uint8>& bytes)
{
	if (bytes.empty ())
		return true;
	IPtr<ZorvaniController> controller = owned (new ZorvaniController);
	if (controller->initialize (nullptr) != kResultOk)
		return false;
	MemoryStream stream (const_cast<uint8*> (bytes.data ()), static_cast<TSize> (bytes.size ()));
	tresult result = controller->setState (&stream);
	controller->terminate ();
	return result == kResultOk || result == kNotImplemented;
}

/** The meta information is only a description: one that cannot be read, or that the chunk list
    places outside the file, is left out. */
void readMetaInfo (IBStream& stream, const PresetFile& file, int64 length, std::string& xml)
{
	const PresetFile::Entry* entry = file.getEntry (kMetaInfo);
	std::vector<uint8> bytes;
	if (entry && readChunk (stream, *entry, length, bytes))
		xml.assign (bytes.begin (), bytes.end ());
}

/** Whether the stream begins as every VST 3 preset does: a file that does, and still cannot be
    read, was a preset once (cut short by a full disk or a copy that stopped). */
bool startsAsPreset (IBStream& stream)
{
	char magic[4] {};
	int32 read = 0;
	const bool begins = stream.seek (0, IBStream::kIBSeekSet, nullptr) == kResultOk &&
	                    stream.read (magic, sizeof (magic), &read) == kResultOk && read == sizeof (magic) &&
	                    std::memcmp (magic, "VST3", sizeof (magic)) == 0;
	stream.seek (0, IBStream::kIBSeekSet, nullptr);
	return begins;
}

} // namespace

bool readPreset (IBStream& stream, PresetContents& contents, std::string* why)
{
	const int64 length = streamLength (stream);
	if (length <= 0)
		return fail (why, "the file is empty");
	PresetFile file (&stream);
	if (!file.readChunkList ())
		return fail (why, startsAsPreset (stream) ? "a damaged preset (cut short or overwritten)"
		                                          : "not a VST 3 preset");
	if (file.getClassID () != kProcessorUID)
		return fail (why, "a preset of another plug-in");
	const PresetFile::Entry* component = file.getEntry (kComponentState);
	if (!component)
		return fail (why, "the preset holds no processor state");
	PresetContents read;
	if (!readChunk (stream, *component, length, read.componentState))
		return fail (why, "the processor state lies outside the file");
	if (!processorAccepts (read.componentState))
		return fail (why, "the processor state is damaged");
	if (const PresetFile::Entry* controller = file.getEntry (kControllerState))
	{
		if (!readChunk (stream, *controller, length, read.controllerState))
			return fail (why, "the controller state lies outside the file");
		if (!controllerAccepts (read.controllerState))
			return fail (why, "the controller state is damaged");
	}
	readMetaInfo (stream, file, length, read.metaInfo);
	contents = std::move (read);
	return true;
}

bool writePreset (IBStream& stream, const PresetContents& contents)
{
	MemoryStream component (const_cast<uint8*> (contents.componentState.data ()),
	                        static_cast<TSize> (contents.componentState.size ()));
	MemoryStream controller (const_cast<uint8*> (contents.controllerState.data ()),
	                         static_cast<TSize> (contents.controllerState.size ()));
	return PresetFile::savePreset (&stream, kProcessorUID, &component,
	                               contents.controllerState.empty () ? nullptr : &controller,
	                               contents.metaInfo.empty () ? nullptr : contents.metaInfo.c_str (),
	                               static_cast<int32> (contents.metaInfo.size ()));
}

bool readPresetBytes (const std::vector<uint8>& bytes, PresetContents& contents, std::string* why)
{
	MemoryStream stream (const_cast<uint8*> (bytes.data ()), static_cast<TSize> (bytes.size ()));
	return readPreset (stream, contents, why);
}

std::vector<uint8> presetBytes (const PresetContents& contents)
{
	MemoryStream stream;
	if (!writePreset (stream, contents))
		return {};
	const auto* data = reinterpret_cast<const uint8*> (stream.getData ());
	return std::vector<uint8> (data, data + stream.getSize ());
}

} // namespace Zorvani
