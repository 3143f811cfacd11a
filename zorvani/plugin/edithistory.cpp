/*
 * Keeps the done steps in a deque bounded by depth and the undone ones in a vector, with a
 * per-parameter count of the steps in either list that change it; moving a step between the lists
 * leaves the counts as they are.
 */
#include "plugin/edithistory.h"

namespace Zorvani {

void EditHistory::count (const EditStep& step, int delta)
{
	for (const ParamChange& change : step.changes)
	{
		auto entry = stepsChanging.emplace (change.id, 0).first;
		entry->second += delta;
		// Erasing at zero keeps touches exact: a step changing id 5, once trimmed, takes its count
		// from 1 to 0 and removes the entry.
		if (entry->second <= 0)
			stepsChanging.erase (entry);
	}
}

void EditHistory::record (EditStep step)
{
	// A new step ends any redo, so the undone steps' counts go with them.
	for (const EditStep& dropped : undone)
		count (dropped, -1);
	undone.clear ();
	count (step, 1);
	done.push_back (std::move (step));
	// Depth is at least 1, so the step just recorded always stays.
	while (done.size () > depth)
	{
		count (done.front (), -1);
		done.pop_front ();
	}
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
	stepsChanging.clear ();
}

bool EditHistory::touches (Steinberg::Vst::ParamID id) const { return stepsChanging.count (id) != 0; }

} // namespace Zorvani
