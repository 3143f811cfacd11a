#include "standalone/settings.h"

#include "standalone/statefile.h"

#include <sstream>

namespace Zorvani {

namespace {

constexpr const char* kMidiOutKey = "midi-out";
constexpr const char* kMidiInKey = "midi-in";

} // namespace

std::string defaultSettingsPath ()
{
	const std::string statePath = defaultStatePath ();
	return statePath.substr (0, statePath.rfind ('/')) + "/settings";
}

AppSettings readSettings (const std::string& path)
{
	AppSettings settings;
	std::vector<Steinberg::uint8> bytes;
	if (!readWholeFile (path, bytes))
		return settings;
	std::istringstream lines (std::string (bytes.begin (), bytes.end ()));
	std::string line;
	while (std::getline (lines, line))
	{
		const size_t equals = line.find ('=');
		if (equals == std::string::npos)
			continue;
		const std::string key = line.substr (0, equals), value = line.substr (equals + 1);
		if (key == kMidiOutKey)
			settings.midiOut = value;
		else if (key == kMidiInKey)
			settings.midiIn = value;
	}
	return settings;
}

bool writeSettings (const std::string& path, const AppSettings& settings, std::string& error)
{
	// JACK port names hold no line breaks; one that did could not be remembered faithfully.
	if (settings.midiOut.find ('\n') != std::string::npos || settings.midiIn.find ('\n') != std::string::npos)
	{
		error = "a port name with a line break cannot be remembered";
		return false;
	}
	const std::string text = std::string ("# Zorvani's settings, written by the application\n") + kMidiOutKey + "=" +
	                         settings.midiOut + "\n" + kMidiInKey + "=" + settings.midiIn + "\n";
	return writeFileAtomically (path, std::vector<Steinberg::uint8> (text.begin (), text.end ()), error);
}

} // namespace Zorvani
