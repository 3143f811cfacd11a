/*
 * Turns a text description of a preset into a device state. parsePresetSource reads "name:",
 * "category:" and "description:" lines and "parameter = value" lines, and keeps each setting's
 * line number. presetSourceState then looks each setting up in a fresh controller by title or
 * decimal identifier, and converts its text the way the controller's own display reads it. Both
 * functions leave their output untouched on failure and put the line number and reason in why.
 */
#include "presets/presetsource.h"

#include "plugin/controller.h"
#include "foundation/utf.h"

#include <cstdlib>
#include <map>
#include <sstream>

namespace Zorvani {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

std::string trimmed (const std::string& text)
{
	// Removing '\r' lets files with Windows line endings parse like any other.
	const char* blanks = " \t\r";
	const size_t first = text.find_first_not_of (blanks);
	if (first == std::string::npos)
		return {};
	return text.substr (first, text.find_last_not_of (blanks) - first + 1);
}

bool lineError (std::string& why, int line, const std::string& reason)
{
	why = "line " + std::to_string (line) + ": " + reason;
	return false;
}

/** The registered parameters by title and by identifier in decimal. */
std::map<std::string, ParamID> parameterNames (ZorvaniController& controller)
{
	std::map<std::string, ParamID> names;
	// Titles and identifiers share one map, so a later parameter overwrites a duplicate title, or
	// a title that reads like another parameter's identifier.
	for (int32 index = 0; index < controller.getParameterCount (); ++index)
	{
		ParameterInfo info {};
		if (controller.getParameterInfo (index, info) != kResultOk)
			continue;
		names[utf16ToUtf8 (info.title)] = info.id;
		names[std::to_string (info.id)] = info.id;
	}
	return names;
}

std::string shownText (ZorvaniController& controller, ParamID id, ParamValue value)
{
	String128 text {};
	if (controller.getParamStringByValue (id, value, text) != kResultOk)
		return {};
	return utf16ToUtf8 (text);
}

} // namespace

bool parsePresetSource (const std::string& text, PresetSource& source, std::string& why)
{
	PresetSource parsed;
	std::istringstream lines (text);
	std::string line;
	for (int number = 1; std::getline (lines, line); ++number)
	{
		line = trimmed (line);
		// A '#' starts a comment only as the first character left after trimming.
		if (line.empty () || line[0] == '#')
			continue;
		const size_t equals = line.find ('=');
		// '=' is looked for before ':', so "name = x" sets a parameter called name, and a value
		// such as "1:2" stays part of its setting.
		if (equals != std::string::npos)
		{
			PresetSourceValue value {trimmed (line.substr (0, equals)), trimmed (line.substr (equals + 1)), number};
			if (value.parameter.empty () || value.text.empty ())
				return lineError (why, number, "a parameter needs a name and a value");
			parsed.values.push_back (value);
			continue;
		}
		const size_t colon = line.find (':');
		// A line with no colon is taken whole as the key, so "name" alone sets an empty name.
		const std::string key = colon == std::string::npos ? line : trimmed (line.substr (0, colon));
		const std::string value = colon == std::string::npos ? std::string () : trimmed (line.substr (colon + 1));
		std::string* field = key == "name"          ? &parsed.name
		                     : key == "category"    ? &parsed.category
		                     : key == "description" ? &parsed.description
		                                            : nullptr;
		if (!field)
			return lineError (why, number, "neither 'name:', 'category:', 'description:' nor 'parameter = value'");
		// An empty value counts as not given, so a later line may still set that field.
		if (!field->empty ())
			return lineError (why, number, "'" + key + ":' given twice");
		*field = value;
	}
	if (parsed.name.empty ())
		return lineError (why, 1, "the preset has no name");
	source = std::move (parsed);
	return true;
}

bool presetSourceState (const PresetSource& source, DeviceState& state, std::string& why)
{
	IPtr<ZorvaniController> controller = owned (new ZorvaniController);
	if (controller->initialize (nullptr) != kResultOk)
	{
		why = "the controller cannot be made";
		return false;
	}
	const std::map<std::string, ParamID> names = parameterNames (*controller);
	DeviceState result;
	std::map<ParamID, int> givenOnLine;
	bool ok = true;
	for (const PresetSourceValue& value : source.values)
	{
		auto found = names.find (value.parameter);
		if (found == names.end ())
		{
			ok = lineError (why, value.line, "no parameter is called '" + value.parameter + "'");
			break;
		}
		const ParamID id = found->second;
		// Duplicates are found by identifier, so a parameter's title and its decimal identifier
		// given on two lines also clash.
		if (!givenOnLine.emplace (id, value.line).second)
		{
			ok = lineError (why, value.line, "'" + value.parameter + "' is given twice");
			break;
		}
		String128 text {};
		utf8ToUtf16 (value.text.c_str (), text, 128);
		ParamValue normalized = 0;
		// Conversion may round to the nearest value the parameter can hold, which is why the shown
		// text is compared next.
		if (controller->getParamValueByString (id, text, normalized) != kResultOk)
		{
			ok = lineError (why, value.line, "'" + value.text + "' is no value of '" + value.parameter + "'");
			break;
		}
		// The text must match exactly what the controller would show. For example, "3.4" for a
		// parameter that rounds it and shows "3" is rejected.
		if (shownText (*controller, id, normalized) != value.text)
		{
			ok = lineError (why, value.line,
			                "'" + value.parameter + "' cannot be '" + value.text + "' (the nearest value shows as '" +
			                    shownText (*controller, id, normalized) + "')");
			break;
		}
		// Fails for parameters that the DeviceState does not hold.
		if (!result.setNormalized (id, normalized))
		{
			ok = lineError (why, value.line, "'" + value.parameter + "' is no part of the device's state");
			break;
		}
	}
	// terminate runs on every path after initialize has succeeded, whether a line failed or not.
	controller->terminate ();
	if (ok)
		state = result;
	return ok;
}

} // namespace Zorvani
