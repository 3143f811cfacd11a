#include "plugin/edithistory.h"

#include <algorithm>

namespace Zorvani {

void EditHistory::record (EditStep step)
{
	undone.clear ();
	done.push_back (std::move (step));
	while (done.size () > depth)
		done.pop_front ();
}

const EditStep* EditHistory::stepBack ()
{
	if (done.empty ())
		return nullptr;
	undone.push_back (std::move (done.back ()));
	done.pop_back ();
	return &undone.back ();
}

const EditStep* EditHistory::stepForward ()
{
	if (undone.empty ())
		return nullptr;
	done.push_back (std::move (undone.back ()));
	undone.pop_back ();
	return &done.back ();
}

void EditHistory::clear ()
{
	done.clear ();
	undone.clear ();
}

bool EditHistory::touches (Steinberg::Vst::ParamID id) const
{
	auto changesId = [id] (const EditStep& step) {
		return std::any_of (step.changes.begin (), step.changes.end (),
		                    [id] (const ParamChange& change) { return change.id == id; });
	};
	return std::any_of (done.begin (), done.end (), changesId) ||
	       std::any_of (undone.begin (), undone.end (), changesId);
}

} // namespace Zorvani
