/*
 * Holds the commands that work the same on every platform: exporting a state's full send to a .syx
 * file, printing what a preset holds, and following a send to a port. Each starts from
 * startingContents, which reads the named preset, else the saved state, else leaves the defaults.
 * The full send is worked out off line: a ProcessDriver activates the instance's processor and
 * runs blocks into a MemorySink until a block gives nothing. A live send is then watched through
 * SendProgress: waitUntilSent polls update every 5 ms until the driver's written and dropped
 * counts reach the number of messages counted off line, and finish ends the line.
 */
#include "standalone/application.h"
#include "standalone/appplatform.h"
#include "standalone/commands.h"
#include "standalone/processdriver.h"
#include "standalone/statefile.h"

#include "device/paramids.h"
#include "foundation/errortext.h"
#include "foundation/utf.h"
#include "presets/presetlibrary.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace Zorvani {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

#if defined(_WIN32)
// Windows takes both slashes as separators, so both split a path into folder and name.
constexpr const char* kPathSeparators = "/\\";
#else
constexpr const char* kPathSeparators = "/";
#endif

// Compares byte by byte, ignoring ASCII case; the cast to unsigned char keeps bytes of UTF-8 names
// valid for tolower. "Live.VSTPRESET" ends with ".vstpreset".
bool endsWithNoCase (const std::string& text, const std::string& end)
{
	return text.size () >= end.size () &&
	       std::equal (end.begin (), end.end (), text.end () - static_cast<long> (end.size ()), [] (char a, char b) {
		       return std::tolower (static_cast<unsigned char> (a)) == std::tolower (static_cast<unsigned char> (b));
	       });
}

// "presets/live.syx" gives "presets", "live.syx" gives "." and "/live.syx" gives "/", so the root
// is not cut down to an empty string.
std::string folderOfPath (const std::string& path)
{
	const size_t slash = path.find_last_of (kPathSeparators);
	if (slash == std::string::npos)
		return ".";
	return slash == 0 ? "/" : path.substr (0, slash);
}

/** Messages in memory, for the full send of a state without JACK. */
class MemorySink : public IMidiSink
{
public:
	// Copies each message and always answers kWritten, so the processor never finds this sink full
	// and nothing of an off-line send is dropped.
	WriteResult write (uint32, const uint8* bytes, uint32 size) override
	{
		messages.emplace_back (bytes, bytes + size);
		return WriteResult::kWritten;
	}
	std::vector<std::vector<uint8>> messages;
};

/** Paths are UTF-8 on every platform; Windows' own calls want them in UTF-16, which u8path makes. */
bool isFolder (const std::string& path)
{
	std::error_code error;
	// The error_code form returns false for a missing or unreadable path instead of throwing.
	return std::filesystem::is_directory (std::filesystem::u8path (path), error);
}

/** Why the export must not write to syxPath; empty when it may. */
std::string exportRefusal (const std::string& syxPath)
{
	// Raw MIDI written over a preset would destroy the preset: a slip of the shell's completion.
	std::vector<uint8> existing;
	// Only a file that exists and can be read counts, by its name or by its first four bytes being
	// "VST3"; a target that does not exist yet may be written.
	const bool isPreset = readWholeFile (syxPath, existing) &&
	                      (endsWithNoCase (syxPath, ".vstpreset") ||
	                       (existing.size () >= 4 && std::memcmp (existing.data (), "VST3", 4) == 0));
	if (isPreset)
		return "refusing to write raw MIDI over the preset " + syxPath + "; name a .syx file";
	// A folder is never replaced by a file: Windows would move the folder aside and put the file
	// in its place.
	if (isFolder (syxPath))
		return "cannot write " + syxPath + ": it is a folder; name a .syx file in it";
	// "out.syx" checks ".", so the file always has an existing folder to land in.
	const std::string folder = folderOfPath (syxPath);
	if (!isFolder (folder))
		return "cannot write " + syxPath + ": the folder " + folder + " does not exist";
	return {};
}

} // namespace

void report (const std::string& line) { std::fprintf (stderr, "zorvani: %s\n", line.c_str ()); }

std::string withPortsThereAre (const IMidiBackend& midi, const std::string& error, const std::string& name,
                               PortDirection direction)
{
	// A port of that name exists, so the failure had another cause and listing the ports would not
	// help.
	if (!midi.findPort (direction, name).empty ())
		return error;
	std::string names;
	for (const MidiPortInfo& port : midi.listPorts (direction))
		names += (names.empty () ? "" : ", ") + port.name;
#if defined(_WIN32)
	// WinMM names the device's side: the ports the device listens on are its MIDI outputs.
	const bool deviceSide = direction != PortDirection::kDeviceInputs;
#else
	// Picks the word, inputs or outputs, under which the platform's own port lists show ports of
	// this direction.
	const bool deviceSide = direction == PortDirection::kDeviceInputs;
#endif
	return error + "; the MIDI " + (deviceSide ? "inputs" : "outputs") +
	       " there are: " + (names.empty () ? "none" : names) + " (zorvani ports lists them)";
}

bool loadPresetFile (const std::string& path, PresetContents& contents, std::string& error)
{
	std::vector<uint8> bytes;
	// Checked before reading, so a folder gets this message rather than a system error text.
	if (isFolder (path))
	{
		error = "cannot open " + path + ": it is a folder, not a preset";
		return false;
	}
	if (!readWholeFile (path, bytes))
	{
		error = "cannot open " + path + ": " + fileErrorText (errno);
		return false;
	}
	std::string why;
	if (!readPresetBytes (bytes, contents, &why))
	{
		error = "cannot open " + path + ": " + why;
		// 0xF0 starts a MIDI System Exclusive message, which is what export writes at the start of
		// a .syx file.
		if (!bytes.empty () && bytes[0] == 0xF0)
			error += " (it holds raw MIDI, as zorvani export writes it; presets are .vstpreset files)";
		return false;
	}
	return true;
}

bool startingContents (const std::string& preset, const std::string& statePath, PresetContents& contents,
                       bool& haveContents)
{
	haveContents = false;
	std::string error;
	if (!preset.empty ())
	{
		if (!loadPresetFile (preset, contents, error))
		{
			report (error);
			return false;
		}
		haveContents = true;
		return true;
	}
	std::vector<uint8> bytes;
	const std::string path = statePath.empty () ? defaultStatePath () : statePath;
	// A missing default state is no error: haveContents stays false and the defaults are used. A
	// state file that exists but cannot be parsed fails below, whichever path named it.
	const bool read = readWholeFile (path, bytes);
	if (!read && !statePath.empty ())
	{
		// A state named on purpose and not found is a mistake: the defaults would overwrite the device.
		report ("cannot read the state " + path + ": " + fileErrorText (errno));
		return false;
	}
	if (read)
	{
		std::string why;
		if (!readPresetBytes (bytes, contents, &why))
		{
			report (path + ": " + why);
			return false;
		}
		haveContents = true;
	}
	return true;
}

bool collectFullSend (PluginInstance& instance, std::vector<std::vector<uint8>>& messages)
{
	// The activation starts a full send, which the blocks below carry out.
	ProcessDriver driver (instance.getComponent (), instance.getProcessor ());
	if (!driver.activate (48000.0))
		return false;
	MemorySink sink;
	// 1000 blocks bound the loop; it normally ends at the first block for which runBlock returns
	// 0.
	constexpr int kMaxCalls = 1000; // a full send takes 46 calls
	for (int call = 0; call < kMaxCalls; ++call)
	{
		driver.beginBlock ();
		if (driver.runBlock (512, sink) == 0)
			break;
	}
	messages = std::move (sink.messages);
	return true;
}

bool prepareSend (const std::string& preset, const std::string& statePath, PluginInstance& instance,
                  std::vector<std::vector<uint8>>& fullSend)
{
	PresetContents contents;
	bool haveContents = false;
	if (!startingContents (preset, statePath, contents, haveContents))
		return false;
	// apply runs only when contents were read; any failure of the three gets the same report.
	if (!instance.isValid () || (haveContents && !instance.apply (contents)) || !collectFullSend (instance, fullSend))
	{
		report ("cannot set up the plug-in");
		return false;
	}
	return true;
}

bool collectFullSend (const PresetContents* contents, std::vector<std::vector<uint8>>& messages)
{
	PluginInstance instance (false);
	// A null contents leaves the fresh instance at its defaults.
	return instance.isValid () && (!contents || instance.apply (*contents)) && collectFullSend (instance, messages);
}

int runExportCommand (const std::string& presetPath, const std::string& syxPath, const std::string& statePath)
{
	// Checked before the plug-in is set up, so a wrong target fails at once.
	const std::string refusal = exportRefusal (syxPath);
	if (!refusal.empty ())
	{
		report (refusal);
		return 1;
	}
	PresetContents contents;
	bool haveContents = false;
	if (!startingContents (presetPath, statePath, contents, haveContents))
		return 1;
	std::vector<std::vector<uint8>> fullSend;
	if (!collectFullSend (haveContents ? &contents : nullptr, fullSend))
	{
		report ("cannot set up the plug-in");
		return 1;
	}
	std::vector<uint8> bytes;
	// The messages go back to back in send order, with nothing between them.
	for (const auto& message : fullSend)
		bytes.insert (bytes.end (), message.begin (), message.end ());
	std::string error;
	if (!writeFileAtomically (syxPath, bytes, error))
	{
		report (error);
		return 1;
	}
	// Prints, for example, "wrote 1200 bytes (46 messages) to out.syx".
	std::printf ("wrote %zu bytes (%zu messages) to %s\n", bytes.size (), fullSend.size (), syxPath.c_str ());
	return 0;
}

namespace {

/** What a host's preset browser shows of the preset: its name, category and description. */
void printPresetDescription (const std::string& metaInfo)
{
	const std::string name = metaInfoValue (metaInfo, "Name");
	// An empty name is taken as no meta information at all; category and description are not
	// looked up then.
	if (name.empty ())
	{
		std::printf ("name: (none: the preset holds no meta information)\n");
		return;
	}
	std::printf ("name: %s\n", name.c_str ());
	// Each label maps to a meta-information key; empty values are left out.
	for (const auto& [label, id] : {std::pair {"category", "MusicalCategory"}, {"description", "MediaComment"}})
		if (const std::string value = metaInfoValue (metaInfo, id); !value.empty ())
			std::printf ("%s: %s\n", label, value.c_str ());
}

} // namespace

int runInfoCommand (const std::string& presetPath)
{
	PresetContents contents;
	std::string error;
	if (!loadPresetFile (presetPath, contents, error))
	{
		report (error);
		return 1;
	}
	PluginInstance instance (false);
	if (!instance.isValid () || !instance.apply (contents))
	{
		report (presetPath + ": the plug-in refuses this preset");
		return 1;
	}
	ZorvaniController& controller = *instance.getController ();
	std::printf ("preset: %s\n", presetPath.c_str ());
	printPresetDescription (contents.metaInfo);
	// Rounds to the nearest percent: a zoom of 0.755 gives 76 %. Page 1 is "gates", any other
	// value "synth".
	std::printf ("editor: zoom %d %%, %s page\n", static_cast<int> (controller.editorZoom * 100.0 + 0.5),
	             controller.editorPage == 1 ? "gates" : "synth");
	// The device's operations (SEND ALL, the slot buttons) are parameters too, but no part of what it holds.
	std::vector<ParameterInfo> held;
	for (int32 i = 0; i < controller.getParameterCount (); ++i)
	{
		ParameterInfo info {};
		// A parameter whose info cannot be read is left out as well.
		if (controller.getParameterInfo (i, info) == kResultOk && !isActionParamId (info.id))
			held.push_back (info);
	}
	std::printf ("parameters: %d\n", static_cast<int> (held.size ()));
	for (const ParameterInfo& info : held)
	{
		String128 text {};
		// The controller formats its own current value, so the text matches what the editor shows.
		controller.getParamStringByValue (info.id, controller.getParamNormalized (info.id), text);
		std::string value = utf16ToUtf8 (text);
		std::string units = utf16ToUtf8 (info.units);
		// Units follow after a space only when there are any: "Cutoff: 440 Hz".
		std::printf ("%s: %s%s%s\n", utf16ToUtf8 (info.title).c_str (), value.c_str (), units.empty () ? "" : " ",
		             units.c_str ());
	}
	return 0;
}

std::string withPresetExtension (std::string path)
{
	// "live." means "live" to a user: the dot would otherwise stay inside the name.
	const size_t nameStart = path.find_last_of (kPathSeparators) + 1;
	// With no separator, npos + 1 wraps to 0 and the whole path is the name. At least one
	// character of the name stays: "dir/live.." becomes "dir/live", then "dir/live.vstpreset".
	while (path.size () > nameStart + 1 && path.back () == '.')
		path.pop_back ();
	if (!endsWithNoCase (path, ".vstpreset"))
		path += ".vstpreset";
	return path;
}

std::string presetDisplayName (const std::string& path)
{
	// "presets/Live.vstpreset" gives "Live"; the extension is matched without regard to case.
	std::string name = path.substr (path.find_last_of (kPathSeparators) + 1);
	if (endsWithNoCase (name, ".vstpreset"))
		name.resize (name.size () - std::strlen (".vstpreset"));
	return name;
}

SendProgress::SendProgress (const ProcessDriver& driver, const std::vector<std::vector<uint8>>& fullSend)
: driver (driver), messages (fullSend.size ())
{
	for (const auto& message : fullSend)
		totalBytes += message.size ();
#if defined(_WIN32)
	// Only a terminal gets the line rewritten in place; a pipe or file gets one final line from
	// finish.
	onTerminal = _isatty (_fileno (stdout)) != 0;
#else
	onTerminal = isatty (STDOUT_FILENO) != 0;
#endif
}

bool SendProgress::update ()
{
	// Clamped to the total, so the percentage never passes 100.
	const uint64 bytes = std::min (driver.getOutputStatus ().bytesSent.load (), totalBytes);
	// shown starts at the largest value, so the first update always prints; "\r" returns to the
	// line's start to overwrite it.
	if (onTerminal && bytes != shown)
	{
		std::printf ("\r");
		printSent (bytes);
		std::fflush (stdout);
		shown = bytes;
	}
	// Dropped messages count as finished, so a send that loses some still ends; sendOutcome
	// reports them.
	return driver.messagesWritten.load () + driver.messagesDropped.load () >= messages;
}

bool waitUntilSent (SendProgress& progress)
{
	bool sent = false;
	// A stop request ends the wait with sent false; finish runs either way, so the line is always
	// ended.
	while (!stopWasRequested () && !sent)
	{
		sent = progress.update ();
		if (!sent)
			std::this_thread::sleep_for (std::chrono::milliseconds (5));
	}
	progress.finish ();
	return sent;
}

int sendOutcome (bool sent, const ProcessDriver& driver)
{
	if (!sent)
	{
		report ("stopped before the send was complete");
		return 1;
	}
	// A send that completed but lost any message still exits with 1.
	if (const uint64 dropped = driver.messagesDropped.load ())
	{
		report (std::to_string (dropped) + " MIDI messages could not be sent and were lost");
		return 1;
	}
	return 0;
}

void SendProgress::printSent (uint64 bytes) const
{
	// 500 of 2000 bytes gives 25 %; an empty send shows 100 % rather than dividing by zero.
	std::printf ("sent %llu of %llu bytes (%d %%)", static_cast<unsigned long long> (bytes),
	             static_cast<unsigned long long> (totalBytes),
	             totalBytes ? static_cast<int> (bytes * 100 / totalBytes) : 100);
}

// A script or a log gets the outcome as one line, where a terminal watched it grow.
void SendProgress::finish ()
{
	// On a terminal the last update already shows the count, so only the newline is needed.
	if (!onTerminal)
		printSent (std::min (driver.getOutputStatus ().bytesSent.load (), totalBytes));
	std::printf ("\n");
	std::fflush (stdout);
}

} // namespace Zorvani
