#include "standalone/settings.h"

#include "standalone/platformfiles.h"
#include "standalone/statefile.h"

#include <sstream>
#include <utility>

namespace Zorvani {

namespace {

constexpr const char* kMidiOutKey = "midi-out";
constexpr const char* kMidiInKey = "midi-in";
constexpr const char* kBackendKey = "backend";
constexpr const char* kAlsaMidiOutKey = "alsa-midi-out";
constexpr const char* kAlsaMidiInKey = "alsa-midi-in";

} // namespace

std::string& AppSettings::port (const std::string& backendName, bool output)
{
	if (backendName == kAlsaBackend)
		return output ? alsaMidiOut : alsaMidiIn;
	return output ? midiOut : midiIn;
}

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
		else if (key == kBackendKey)
			settings.backend = value;
		else if (key == kAlsaMidiOutKey)
			settings.alsaMidiOut = value;
		else if (key == kAlsaMidiInKey)
			settings.alsaMidiIn = value;
	}
	return settings;
}

bool writeSettings (const std::string& path, const AppSettings& settings, std::string& error)
{
	// Port names hold no line breaks; one that did could not be remembered faithfully.
	std::string text = "# Zorvani's settings, written by the application\n";
	const std::pair<const char*, const std::string*> values[] = {{kMidiOutKey, &settings.midiOut},
	                                                             {kMidiInKey, &settings.midiIn},
	                                                             {kBackendKey, &settings.backend},
	                                                             {kAlsaMidiOutKey, &settings.alsaMidiOut},
	                                                             {kAlsaMidiInKey, &settings.alsaMidiIn}};
	for (const auto& [key, value] : values)
	{
		if (value->find_first_of ("\r\n") != std::string::npos)
		{
			error = "a port name with a line break cannot be remembered";
			return false;
		}
		// The keys of another platform's back end are written only when they hold something.
		if (!value->empty () || key == kMidiOutKey || key == kMidiInKey)
			text += std::string (key) + "=" + *value + "\n";
	}
	return writeFileAtomically (path, std::vector<Steinberg::uint8> (text.begin (), text.end ()), error);
}

} // namespace Zorvani
