#include "standalone/settings.h"

#include "standalone/platformfiles.h"
#include "standalone/statefile.h"

#include <sstream>

namespace Zorvani {

namespace {

constexpr const char* kMidiOutKey = "midi-out";
constexpr const char* kMidiInKey = "midi-in";

} // namespace

std::string defaultSettingsPath ()
{
	return folderOf (defaultStatePath ()) + PlatformFiles::kSeparator + "settings";
}

AppSettings readSettings (const std::string& path)
{
	AppSettings settings;
	std::vector<Steinberg::uint8> bytes;
	if (!readWholeFile (path, bytes))
		return settings;
	std::string text (bytes.begin (), bytes.end ());
	// A file saved again by an editor such as Notepad may start with a byte order mark.
	if (text.compare (0, 3, "\xEF\xBB\xBF") == 0)
		text.erase (0, 3);
	std::istringstream lines (text);
	std::string line;
	while (std::getline (lines, line))
	{
		// ... and end its lines with CR LF, where a port name ends before the CR.
		if (!line.empty () && line.back () == '\r')
			line.pop_back ();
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
	if (settings.midiOut.find_first_of ("\r\n") != std::string::npos ||
	    settings.midiIn.find_first_of ("\r\n") != std::string::npos)
	{
		error = "a port name with a line break cannot be remembered";
		return false;
	}
	const std::string text = std::string ("# Zorvani's settings, written by the application\n") + kMidiOutKey + "=" +
	                         settings.midiOut + "\n" + kMidiInKey + "=" + settings.midiIn + "\n";
	return writeFileAtomically (path, std::vector<Steinberg::uint8> (text.begin (), text.end ()), error);
}

} // namespace Zorvani
