#include "standalone/titlekeeper.h"

#include "standalone/application.h"
#include "standalone/plugininstance.h"

namespace Zorvani {

void TitleKeeper::setSaved (const std::string& path)
{
	presetPath = path;
	saved = instance.capture ().componentState;
}

std::string TitleKeeper::title () const
{
	const bool changed = instance.capture ().componentState != saved;
	return std::string (changed ? "*" : "") + (presetPath.empty () ? "" : presetDisplayName (presetPath) + " - ") +
	       "Zorvani";
}

} // namespace Zorvani
