// The user's edits as steps that can be taken back and done again. A step holds
// each parameter it changed with its value before and after, and, for a switch
// or copy between the two compared configurations, which one was shown and what
// both held. The history is bounded: beyond its depth the oldest step goes.
#pragma once

#include "pluginterfaces/vst/vsttypes.h"

#include <array>
#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <vector>

namespace Zorvani {

using ParamValues = std::map<Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue>;

/** The two configurations the user compares: the shown one is the parameters themselves, the
    other is kept here. A configuration not yet taken is empty. */
struct CompareState
{
	Steinberg::int32 shown = 0; // 0 is A, 1 is B
	std::array<ParamValues, 2> stored;

	bool operator== (const CompareState& other) const { return shown == other.shown && stored == other.stored; }
};

struct ParamChange
{
	Steinberg::Vst::ParamID id;
	Steinberg::Vst::ParamValue before;
	Steinberg::Vst::ParamValue after;
};

struct EditStep
{
	std::vector<ParamChange> changes;
	std::optional<CompareState> compareBefore;
	std::optional<CompareState> compareAfter;

	bool isEmpty () const { return changes.empty () && compareBefore == compareAfter; }
};

class EditHistory
{
public:
	static constexpr size_t kDefaultDepth = 200;

	explicit EditHistory (size_t depth = kDefaultDepth) : depth (depth == 0 ? 1 : depth) {}

	/** A new step: what was undone can no longer be redone. */
	void record (EditStep step);
	/** The step to take back, now offered for redo; null when there is none. */
	const EditStep* stepBack ();
	/** The step to do again, now offered for undo; null when there is none. */
	const EditStep* stepForward ();
	void clear ();

	bool canUndo () const { return !done.empty (); }
	bool canRedo () const { return !undone.empty (); }
	size_t undoCount () const { return done.size (); }
	/** True when a step, done or undone, changes id. */
	bool touches (Steinberg::Vst::ParamID id) const;

private:
	void count (const EditStep& step, int delta);

	size_t depth;
	std::deque<EditStep> done;
	std::vector<EditStep> undone;
	/** How many steps change each parameter: asked at every change from outside the editor. */
	std::map<Steinberg::Vst::ParamID, int> stepsChanging;
};

} // namespace Zorvani
