#include "standalone/statefile.h"

#include "standalone/platformfiles.h"

#include "foundation/errortext.h"

#include <cerrno>
#include <cstring>
#include <ctime>

namespace Zorvani {

using namespace Steinberg;

namespace {

std::string asideName (const std::string& path)
{
	const std::string stamp = PlatformFiles::localTimeText ("%Y%m%d-%H%M%S");
	std::string name = path + ".damaged-" + stamp;
	for (int n = 2; PlatformFiles::exists (name); ++n)
		name = path + ".damaged-" + stamp + "-" + std::to_string (n);
	return name;
}

} // namespace

std::string PlatformFiles::localTimeText (const char* format)
{
	const std::time_t now = std::time (nullptr);
	std::tm local {};
#ifdef _WIN32
	localtime_s (&local, &now);
#else
	localtime_r (&now, &local);
#endif
	char text[32] = {};
	std::strftime (text, sizeof (text), format, &local);
	return text;
}

std::string StateFile::lockPath () const
{
	// Hidden: the user's folder shows the state alone.
	const std::string name = PlatformFiles::nameOf (path);
	return path.substr (0, path.size () - name.size ()) + "." + name + ".lock";
}

StateFile::LoadResult StateFile::load (PresetContents& contents, std::string& message)
{
	// Temporary files of another running instance are its writes in progress, not leftovers.
	if (!heldElsewhere)
		removeUnfinishedWrites (path);
	std::vector<uint8> bytes;
	if (!readWholeFile (path, bytes))
	{
		if (errno == ENOENT)
			return LoadResult::kMissing;
		message = "cannot read " + path + ": " + fileErrorText (errno);
		return LoadResult::kUnusable;
	}
	std::string why;
	if (readPresetBytes (bytes, contents, &why))
		return LoadResult::kLoaded;
	const std::string aside = asideName (path);
	if (heldElsewhere)
	{
		message = path + " is damaged or not a Zorvani state (" + why + ")";
		return LoadResult::kUnusable;
	}
	if (!PlatformFiles::renameFile (path, aside))
	{
		message = path + " is damaged or not a Zorvani state (" + why +
		          ") and cannot be moved aside: " + fileErrorText (errno);
		return LoadResult::kUnusable;
	}
	message =
	    path + " is damaged or not a Zorvani state (" + why + "); moved to " + aside + ", starting from the defaults";
	return LoadResult::kSetAside;
}

bool StateFile::save (const std::vector<uint8>& bytes, std::string& error)
{
	if (heldElsewhere)
	{
		error = status;
		return false;
	}
	return writeFileAtomically (path, bytes, error);
}

} // namespace Zorvani
