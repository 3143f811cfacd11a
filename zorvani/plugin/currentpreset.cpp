#include "plugin/currentpreset.h"

#include "foundation/utf.h"

#include "public.sdk/source/common/memorystream.h"
#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/ivstattributes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace Zorvani {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// A parameter counts as changed from the preset beyond the rounding of a float on its way
// through a control.
constexpr double kSameValue = 1e-6;

// The attribute keys and the state type of the VST 3 preset format's stream attributes.
constexpr const char* kFilePathAttribute = "FilePathString";
constexpr const char* kStateTypeAttribute = "StateType";
constexpr const char* kPresetStateType = "Default";
constexpr const char* kPresetExtension = ".vstpreset";

/** A text attribute of the list as UTF-8; empty when it has none or it is no valid UTF-16. */
std::string textAttribute (IAttributeList& list, const char* id)
{
	TChar text[1024] {};
	if (list.getString (id, text, sizeof (text) - sizeof (TChar)) != kResultTrue)
		return {};
	text[1023] = 0;
	return isValidUtf16 (text) ? utf16ToUtf8 (text) : std::string ();
}

bool endsWithNoCase (const std::string& text, const std::string& end)
{
	return text.size () >= end.size () &&
	       std::equal (end.begin (), end.end (), text.end () - static_cast<std::ptrdiff_t> (end.size ()),
	                   [] (char a, char b) {
		                   return std::tolower (static_cast<unsigned char> (a)) ==
		                          std::tolower (static_cast<unsigned char> (b));
	                   });
}

std::vector<uint8> streamBytes (const DeviceState& state)
{
	MemoryStream stream;
	state.writeTo (&stream);
	const auto* data = reinterpret_cast<const uint8*> (stream.getData ());
	return std::vector<uint8> (data, data + stream.getSize ());
}

} // namespace

bool differsFromPreset (IEditController& controller, const CurrentPreset& preset)
{
	if (!preset.isSet ())
		return false;
	for (int32 index = 0; index < controller.getParameterCount (); ++index)
	{
		ParameterInfo info {};
		if (controller.getParameterInfo (index, info) != kResultOk)
			continue;
		bool held = false;
		const double value = preset.values.getNormalized (info.id, &held);
		if (held && std::abs (value - controller.getParamNormalized (info.id)) > kSameValue)
			return true;
	}
	return false;
}

bool sameDeviceValues (const DeviceState& a, const DeviceState& b)
{
	DeviceState other = b;
	other.editorZoom = a.editorZoom;
	other.editorPage = a.editorPage;
	return streamBytes (a) == streamBytes (other);
}

// A host says where a state comes from through the stream's attributes, when it says it at all:
// the path of the preset file, or (getFileName) the file's name, which for a project's state is the
// project's: that one counts only where the state type says a preset is loaded.
CurrentPreset presetNamedByStream (IBStream* stream, const DeviceState& values)
{
	CurrentPreset preset;
	FUnknownPtr<IStreamAttributes> attributes (stream);
	if (!attributes)
		return preset;
	std::string stateType;
	if (IAttributeList* list = attributes->getAttributes ())
	{
		const std::string path = textAttribute (*list, kFilePathAttribute);
		if (endsWithNoCase (path, kPresetExtension))
		{
			preset.path = path;
			const std::string file = path.substr (path.find_last_of ("/\\") + 1);
			preset.name = file.substr (0, file.size () - std::strlen (kPresetExtension));
		}
		stateType = textAttribute (*list, kStateTypeAttribute);
	}
	String128 fileName {};
	if (!preset.isSet () && stateType == kPresetStateType && attributes->getFileName (fileName) == kResultTrue)
	{
		fileName[127] = 0;
		if (isValidUtf16 (fileName))
			preset.name = utf16ToUtf8 (fileName);
	}
	if (preset.isSet ())
		preset.values = values;
	return preset;
}

} // namespace Zorvani
