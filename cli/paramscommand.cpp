/*
 * Implements the params, value-text and text-value commands. runParamsCommand parses the arguments
 * and opens the plug-in through openPluginSession, restoring the state file when given. It then
 * hands the controller to the parameter listing or to one of the two conversions. Every text shown
 * comes from the controller's own value-to-text and text-to-value calls.
 */
#include "cli/paramscommand.h"

#include "cli/pluginsession.h"

#include "hosting/controllersession.h"
#include "hosting/hostsession.h"
#include "hosting/module.h"

#include "pluginterfaces/base/ustring.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace Zorvani {
namespace Host {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

struct Arguments
{
	std::string command;
	std::string stateFile;
	std::vector<std::string> positional; // bundle, then the command's own operands
};

// argv[1] is read without a check, because runCommand calls this only after isParamsCommand has
// matched argv[1]. "--state" may appear anywhere after the command word. "params" needs exactly
// one operand, the bundle. The other two need three: the bundle, an id, and a value or a text.
bool parseArguments (int argc, char** argv, Arguments& args)
{
	args.command = argv[1];
	for (int i = 2; i < argc; ++i)
	{
		if (std::strcmp (argv[i], "--state") == 0)
		{
			if (++i >= argc)
				return false;
			args.stateFile = argv[i];
		}
		else
			args.positional.emplace_back (argv[i]);
	}
	size_t operands = args.command == "params" ? 1 : 3;
	return args.positional.size () == operands;
}

// Takes decimal digits only, as the whole text, and refuses an empty text or a number above 32
// bits.
bool parseParamId (const std::string& text, ParamID& id)
{
	char* end = nullptr;
	unsigned long value = std::strtoul (text.c_str (), &end, 10);
	if (text.empty () || *end != 0 || value > 0xFFFFFFFFul)
		return false;
	id = static_cast<ParamID> (value);
	return true;
}

void listParameters (IEditController* controller)
{
	int32 count = controller->getParameterCount ();
	std::printf ("parameters: %d\n", count);
	std::printf ("index    id  title                      range           steps  default          units  value\n");
	for (int32 index = 0; index < count; ++index)
	{
		ParameterInfo info {};
		if (controller->getParameterInfo (index, info) != kResultOk)
			continue;
		// The range is the controller's text at normalised 0 and at normalised 1.
		std::string range = valueText (controller, info.id, 0.) + " .. " + valueText (controller, info.id, 1.);
		// to_string writes six decimals, and the cut keeps eight characters: a default of 0.5
		// shows as "0.500000".
		std::string defaultText = valueText (controller, info.id, info.defaultNormalizedValue) + " (" +
		                          std::to_string (info.defaultNormalizedValue).substr (0, 8) + ")";
		std::printf ("%5d %5u  %-26s %-15s %5d  %-16s %-6s %s\n", index, info.id, toUtf8 (info.title).c_str (),
		             range.c_str (), info.stepCount, defaultText.c_str (), toUtf8 (info.units).c_str (),
		             valueText (controller, info.id, controller->getParamNormalized (info.id)).c_str ());
	}
}

int showValueText (IEditController* controller, const Arguments& args)
{
	ParamID id = 0;
	char* end = nullptr;
	// The value is parsed before the id check, but the result is refused when anything follows the
	// number.
	double value = std::strtod (args.positional[2].c_str (), &end);
	if (!parseParamId (args.positional[1], id) || *end != 0)
	{
		std::fprintf (stderr, "zorvani-host: value-text needs a parameter id and a normalised value\n");
		return 2;
	}
	String128 text {};
	// Any result other than kResultOk is reported as an unknown parameter id.
	if (controller->getParamStringByValue (id, value, text) != kResultOk)
	{
		std::fprintf (stderr, "zorvani-host: %u is not a parameter\n", id);
		return 1;
	}
	std::printf ("%s\n", toUtf8 (text).c_str ());
	return 0;
}

int showTextValue (IEditController* controller, const Arguments& args)
{
	ParamID id = 0;
	if (!parseParamId (args.positional[1], id))
	{
		std::fprintf (stderr, "zorvani-host: text-value needs a parameter id and a text\n");
		return 2;
	}
	String128 typed {};
	// The typed text is copied as ASCII into the 128-character UTF-16 buffer the controller call
	// takes.
	UString (typed, str16BufferSize (String128)).fromAscii (args.positional[2].c_str ());
	ParamValue value = 0.;
	if (controller->getParamValueByString (id, typed, value) != kResultOk)
	{
		std::fprintf (stderr, "zorvani-host: \"%s\" is no value of parameter %u\n", args.positional[2].c_str (), id);
		return 1;
	}
	// %.17g prints enough digits to round-trip the double, and the controller's text for that
	// value follows it.
	std::printf ("%.17g \"%s\"\n", value, valueText (controller, id, value).c_str ());
	return 0;
}

} // namespace

bool isParamsCommand (const char* command)
{
	return std::strcmp (command, "params") == 0 || std::strcmp (command, "value-text") == 0 ||
	       std::strcmp (command, "text-value") == 0;
}

const char* paramsCommandUsage ()
{
	return "       zorvani-host params [--state FILE] BUNDLE.vst3\n"
	       "       zorvani-host value-text [--state FILE] BUNDLE.vst3 ID VALUE\n"
	       "       zorvani-host text-value [--state FILE] BUNDLE.vst3 ID TEXT\n"
	       "  params           the controller's parameters: index, id, title, range, steps, default, units, value\n"
	       "  value-text       the controller's text for a normalised value of parameter ID\n"
	       "  text-value       the normalised value that typed TEXT gives parameter ID\n";
}

// Returns 2 for a usage error, 1 when the plug-in cannot be opened, and otherwise the command's
// own code.
int runParamsCommand (int argc, char** argv)
{
	Arguments args;
	if (!parseArguments (argc, argv, args))
	{
		std::fprintf (stderr, "usage:\n%s", paramsCommandUsage ());
		return 2;
	}
	PluginSession session;
	if (!openPluginSession (args.positional[0], args.stateFile, session))
		return 1;
	const ControllerSession& controller = *session.controller;
	if (args.command == "params")
	{
		listParameters (controller.getController ());
		return 0;
	}
	if (args.command == "value-text")
		return showValueText (controller.getController (), args);
	return showTextValue (controller.getController (), args);
}

} // namespace Host
} // namespace Zorvani
