// The application's last state, kept as a preset file, and whole files read.
// Every file the application writes (the state, the settings, the presets and
// the exported MIDI) is written whole or not at all by foundation/atomicwrite.h,
// which comes with this header.
#pragma once

#include "presets/presetfile.h"
#include "foundation/atomicwrite.h"

#include <string>
#include <vector>

namespace Zorvani {

/** Reads a whole file; false when it cannot be opened or read, with errno telling why (ENOENT:
    there is none). */
bool readWholeFile (const std::string& path, std::vector<Steinberg::uint8>& bytes);

/** $XDG_CONFIG_HOME/zorvani/state.vstpreset, with ~/.config when the variable is unset or empty;
    on Windows %APPDATA%\Zorvani\state.vstpreset (the roaming application data folder). */
std::string defaultStatePath ();

/** The application's last state, kept as a preset file. */
class StateFile
{
public:
	explicit StateFile (std::string path) : path (std::move (path)) {}
	~StateFile ();
	StateFile (const StateFile&) = delete;
	StateFile& operator= (const StateFile&) = delete;

	/** Takes the state for this process alone, before load: false when another running instance
	    holds it. Then this one neither saves the state nor sets anything aside, and getStatus
	    says so. */
	bool lock ();
	bool isHeldElsewhere () const { return heldElsewhere; }
	/** One line for the window about the state; empty when all is well. */
	const std::string& getStatus () const { return status; }

	enum class LoadResult
	{
		kMissing, ///< no file yet: start from the defaults
		kLoaded,
		kSetAside, ///< damaged or foreign: renamed, and message says where
		kUnusable  ///< cannot be read or moved aside: left alone, and nothing may replace it
	};
	/** Reads the state. A file that is not a whole preset of this plug-in is renamed aside
	    (state.vstpreset.damaged-<time>), never overwritten. */
	LoadResult load (PresetContents& contents, std::string& message);
	/** Writes the state atomically, creating the folder when needed. */
	bool save (const std::vector<Steinberg::uint8>& bytes, std::string& error);

	const std::string& getPath () const { return path; }

private:
	std::string lockPath () const;

	std::string path;
#ifdef _WIN32
	void* lockHandle = nullptr;
#else
	int lockFd = -1;
#endif
	bool heldElsewhere = false;
	std::string status;
};

} // namespace Zorvani
