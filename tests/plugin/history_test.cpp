// Undo and redo, A/B compare and randomize with locks: the controller made as a
// host makes it, its edits handed to the bundle's processor, the processor's MIDI
// decoded as the device reads it.
#include "support/viewclicks.h"
#include "support/devicedecoder.h"
#include "support/loadedprocessor.h"
#include "hosting/componenthandler.h"
#include "device/paramdescription.h"
#include "device/paramids.h"
#include "editor/editor.h"
#include "editor/historybar.h"
#include "plugin/controller.h"

#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace Zorvani {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace TestSupport;
using Host::RecordingComponentHandler;

bool isTrigger (ParamID id) { return id == kSendConfigId || id == kLoadSlotId || id == kSaveSlotId; }

// Wiring here means every channel-mode parameter, every gate parameter, and a voice's note
// channel, but no other voice field. The randomize test lets these change only while the wiring
// lock is off.
bool isWiring (ParamID id)
{
	// Both decoders fill these out-parameters; only the field is read, and only for a decoded
	// voice parameter.
	int32 index, field;
	return decodeChannelModeParamId (id, index) ||
	       (decodeVoiceParamId (id, index, field) && field == kVoiceNoteChannel) ||
	       decodeGateParamId (id, index, field);
}

/** The chip whose sound id is, or -1. */
int32 chipOfSound (ParamID id)
{
	int32 chip, field;
	// A chip's own parameters count as its sound. A locked chip must keep all of them through a
	// randomize.
	return decodeChipParamId (id, chip, field) ? chip : -1;
}

/** The direct parameter a message to the device sets, read as the device reads it; 0 for none. */
ParamID directParameterOf (const Event& e)
{
	// A note on channel 12 or above with pitch 1 to 10 sets chip (channel - 12)'s field of that
	// pitch number. For example, channel 13 pitch 5 gives chipParamId (1, 5).
	if (e.type == Event::kNoteOnEvent && e.noteOn.channel >= 12 && e.noteOn.pitch >= 1 && e.noteOn.pitch <= 10)
		return chipParamId (e.noteOn.channel - 12, e.noteOn.pitch);
	if (e.type != Event::kLegacyMIDICCOutEvent)
		return 0;
	const int channel = e.midiCCOut.channel, number = e.midiCCOut.controlNumber;
	// Controllers 7, 15 and 16 on channels 12 and up set that chip's volume, envelope period or
	// noise period. For example, channel 14 controller 15 gives chip 2's kEnvPeriod.
	if (channel >= 12 && (number == 7 || number == 15 || number == 16))
		return chipParamId (channel - 12, number == 7 ? kVolume : number == 15 ? kEnvPeriod : kNoisePeriod);
	// Controllers 20 to 55 on channel 12 come in threes per voice: offset 0 is transpose, 1 is
	// detune, 2 is skipped. For example, 27 gives 7 / 3 = 2 and 7 % 3 = 1, so voice 2's detune; 22
	// gives remainder 2, so 0.
	if (channel == 12 && number >= 20 && number < 56 && (number - 20) % 3 < 2)
		return voiceParamId ((number - 20) / 3, (number - 20) % 3 == 0 ? kTranspose : kDetune);
	return 0;
}

/** What a host does: the controller's edits handed to the bundle's processor. */
class HistoryTest : public ::testing::Test
{
protected:
	void SetUp () override
	{
		// The controller must be initialized before the handler is set and before any edit is
		// made.
		ASSERT_EQ (controller->initialize (Host::hostContext ()), kResultOk);
		// A host hands what does not fit into one call's list to the next call.
		handler.onPerform = [this] (ParamID id, ParamValue value) {
			// add fails when this call's input list is full. One processor run then empties it, so
			// the second add must succeed, or the edit would be lost.
			if (processor.harness.inputChanges.add (id, value))
				return;
			processor.run ();
			EXPECT_TRUE (processor.harness.inputChanges.add (id, value));
		};
		controller->setComponentHandler (&handler);
		// A fixed seed makes every randomize in a test draw the same values on each run.
		controller->seedRandomizer (20);
		// The new processor sends its whole state first. Draining it here, and clearing the
		// handler next, leaves each test only its own traffic.
		runUntilQuiet (); // the new processor's full send
		handler.clear ();
	}

	void TearDown () override
	{
		// The editor was made from the controller, so it is released before the handler is
		// detached and the controller terminated.
		editor = nullptr;
		controller->setComponentHandler (nullptr);
		controller->terminate ();
	}

	/** Every event that leaves "MIDI Out" until a call sends nothing. */
	std::vector<Event> runUntilQuiet ()
	{
		std::vector<Event> all;
		// The bound of 1000 calls ends the loop even if the processor never falls quiet.
		for (int call = 0; call < 1000; ++call)
		{
			const std::vector<Event>& events = processor.run ();
			// Quiet needs both no output and no pending input. Edits queued by onPerform must
			// still reach the processor even in a call that sends nothing.
			if (events.empty () && processor.harness.inputChanges.getParameterCount () == 0)
				break;
			for (const Event& e : events)
			{
				all.push_back (e);
				if (e.type == Event::kDataEvent)
					sysex.push_back (sysexBytes (e)); // copied while its bytes are valid
			}
		}
		return all;
	}

	/** Every value a step may change: all parameters but the triggers. */
	ParamValues values () const
	{
		// A whole-state snapshot keyed by parameter id. Tests compare two snapshots with == to
		// tell whether a gesture changed anything.
		ParamValues all;
		for (int32 index = 0; index < controller->getParameterCount (); ++index)
		{
			ParameterInfo info {};
			controller->getParameterInfo (index, info);
			// Triggers are left out, so a pulse, which ends at 0 again, never shows as a change.
			if (!isTrigger (info.id))
				all[info.id] = controller->getParamNormalized (info.id);
		}
		return all;
	}

	/** The host value of a plain value, on the parameter's steps. */
	double onStep (ParamID id, double plain) const { return controller->plainParamToNormalized (id, plain); }

	/** A typed value, a switch or a configuration knob: one edit in one gesture. */
	void edit (ParamID id, double value)
	{
		controller->beginEdit (id);
		// The controller's value is set before performEdit reports it. The handler then hands it
		// on to the processor through onPerform.
		controller->setParamNormalized (id, value);
		controller->performEdit (id, value);
		controller->endEdit (id);
	}

	/** A knob dragged from press to release through values. */
	void drag (ParamID id, const std::vector<double>& positions)
	{
		// Every position is performed inside one begin/end pair, so the history sees the whole
		// drag as a single gesture.
		controller->beginEdit (id);
		for (double value : positions)
		{
			controller->setParamNormalized (id, value);
			controller->performEdit (id, value);
		}
		controller->endEdit (id);
	}

	/** What a preset or a paste does: several edits in one group. */
	void group (const ParamValues& changes)
	{
		// Each edit keeps its own begin/end inside the group bracket; the tests expect the whole
		// group to become one step.
		controller->startGroupEdit ();
		for (const auto& [id, value] : changes)
			edit (id, value);
		controller->finishGroupEdit ();
	}

	void pulse (ParamID id)
	{
		// Two gestures whose net effect leaves the trigger at 0. The tests expect no step from it.
		edit (id, 1.0);
		edit (id, 0.0);
	}

	/** A host's automation lane: the processor gets the value at its input, the controller is told. */
	void automate (ParamID id, double value)
	{
		// The value goes straight into the processor's input, and the controller only hears
		// setParamNormalized, with no begin/perform/end. For the history this is a change from
		// outside.
		EXPECT_TRUE (processor.harness.inputChanges.add (id, value));
		controller->setParamNormalized (id, value);
	}

	/** A switch note at the processor's input: the host hands the change the processor reports on to
	    the controller. */
	void playSwitchNote (int32 chip, int32 field, float velocity)
	{
		// The control channel is kFirstControlChannel plus the chip, and the pitch is the field
		// number.
		processor.harness.addNoteOn (static_cast<int16> (kFirstControlChannel + chip), static_cast<int16> (field),
		                             velocity);
		processor.run ();
		IParameterChanges& changes = processor.harness.outputChanges;
		for (int32 i = 0; i < changes.getParameterCount (); ++i)
			if (IParamValueQueue* queue = changes.getParameterData (i); queue && queue->getPointCount () > 0)
			{
				ParamValue value = 0.0;
				int32 offset = 0;
				// Only the queue's last point is handed on, as the value the processor ended the
				// call with.
				ASSERT_EQ (queue->getPoint (queue->getPointCount () - 1, offset, value), kResultOk);
				controller->setParamNormalized (queue->getParameterId (), value);
			}
	}

	/** A host's restore: the processor takes state, and the controller follows it. */
	void restoreHostState (const DeviceState& state)
	{
		ASSERT_TRUE (processor.restore (state));
		// The controller reads the very bytes the processor saves, so both sides hold one state.
		std::vector<uint8> bytes = processor.session.saveState ();
		MemoryStream stream (bytes.data (), static_cast<TSize> (bytes.size ()));
		ASSERT_EQ (controller->setComponentState (&stream), kResultOk);
		runUntilQuiet ();
		// The restore's own traffic is cleared, so the checks that follow see only what comes
		// after it.
		handler.clear ();
		sysex.clear ();
	}

	/** The processor's saved state agrees with the controller's values. */
	void expectProcessorFollows ()
	{
		// Draining first lets every queued edit reach the processor before its state is saved.
		runUntilQuiet ();
		const DeviceState saved = processor.savedState ();
		for (const auto& [id, value] : values ())
		{
			bool held = false;
			const double kept = saved.getNormalized (id, &held);
			// Only parameters the saved state holds are compared, within 1e-6 to allow for
			// rounding in storage.
			if (held)
			{
				EXPECT_NEAR (kept, value, 1e-6) << "parameter " << id;
			}
		}
	}

	IPtr<ZorvaniController> controller = Steinberg::owned (new ZorvaniController);
	LoadedProcessor processor;
	RecordingComponentHandler handler;
	IPtr<ZorvaniEditor> editor;
	// Filled by runUntilQuiet with each data event's bytes; tests clear it before the traffic they
	// check.
	std::vector<Bytes> sysex;
};

//------------------------------------------------------------------------
// Undo and redo

enum class Gesture
{
	// Each gesture picks one branch of the test's switch; several of them use the gesture's
	// ordinal n to choose a fresh value.
	kTypedVolume,
	kSwitch,
	kKnobDrag,
	kConfigurationKnob,
	kPresetGroup,
	kSlotSelection,
	kTriggerPulse,
	kRandomize,
	kCompareSwitch,
	kCopyAToB,
};

struct GestureSequence
{
	// The label SCOPED_TRACE shows for a failing sequence.
	const char* what;
	std::vector<Gesture> gestures;
};

TEST_F (HistoryTest, EachGestureIsOneStepThatUndoTakesBackExactlyAndRedoDoesAgain)
{
	using G = Gesture;
	const GestureSequence sequences[] = {
	    {"one typed value", {G::kTypedVolume}},
	    {"a knob dragged through many values", {G::kKnobDrag}},
	    {"the same value typed twice, then a switch", {G::kTypedVolume, G::kTypedVolume, G::kSwitch}},
	    {"configuration knobs commit once per gesture", {G::kConfigurationKnob, G::kConfigurationKnob}},
	    {"a preset is one step", {G::kSwitch, G::kPresetGroup, G::kKnobDrag}},
	    {"the slot selection is a value", {G::kSlotSelection, G::kTypedVolume}},
	    {"triggers are no step", {G::kTypedVolume, G::kTriggerPulse, G::kSwitch}},
	    {"randomize is one step", {G::kKnobDrag, G::kRandomize, G::kRandomize}},
	    {"A/B switches and copies",
	     {G::kTypedVolume, G::kCompareSwitch, G::kKnobDrag, G::kCopyAToB, G::kCompareSwitch}},
	    {"everything",
	     {G::kPresetGroup, G::kCompareSwitch, G::kRandomize, G::kSlotSelection, G::kTriggerPulse, G::kConfigurationKnob,
	      G::kSwitch, G::kCopyAToB, G::kKnobDrag, G::kTypedVolume}},
	};
	// The wiring is unlocked so randomize may draw the wiring parameters too.
	controller->randomizeLocks.wiring = false;
	for (const GestureSequence& sequence : sequences)
	{
		SCOPED_TRACE (sequence.what);
		// Each sequence starts from a default restore, which must also leave no step to undo.
		restoreHostState (DeviceState ());
		ASSERT_FALSE (controller->canUndo ());

		std::vector<ParamValues> before;
		std::vector<int32> shownBefore;
		int32 n = 0;
		for (Gesture gesture : sequence.gestures)
		{
			const ParamValues was = values ();
			const int32 wasShown = controller->shownComparison ();
			const size_t steps = controller->editHistory ().undoCount ();
			++n;
			switch (gesture)
			{
				// The volume falls by one plain step per gesture. For example, n = 1 types 89 and
				// n = 2 types 88.
				case G::kTypedVolume: edit (chipParamId (0, kVolume), onStep (chipParamId (0, kVolume), 90 - n)); break;
				case G::kSwitch:
				{
					const ParamID id = chipParamId (1, kEnvToB);
					// Flipping to whichever side the switch is not on guarantees a change.
					edit (id, controller->getParamNormalized (id) > 0.5 ? 0.0 : 1.0);
					break;
				}
				case G::kKnobDrag:
				{
					const ParamID id = voiceParamId (3, kDetune);
					// With n = 2 the knob passes 2, 4 and 7, and only the net change should land
					// in the step.
					drag (id, {onStep (id, n), onStep (id, 2 * n), onStep (id, 3 * n + 1)});
					break;
				}
				case G::kConfigurationKnob:
					edit (gateParamId (2, kGateNote), onStep (gateParamId (2, kGateNote), 40 + n));
					break;
				case G::kPresetGroup:
					group ({{chipParamId (2, kNoisePeriod), onStep (chipParamId (2, kNoisePeriod), 7 + n)},
					        {chipParamId (2, kNoiseToA), 1.0},
					        {voiceParamId (5, kVoiceNoteChannel), onStep (voiceParamId (5, kVoiceNoteChannel), 4)},
					        {channelModeParamId (3), 1.0}});
					break;
				// 1 + n % 8 keeps the slot in 1 to 8. For example, n = 4 selects slot 5.
				case G::kSlotSelection: edit (kSlotId, onStep (kSlotId, 1 + n % 8)); break;
				case G::kTriggerPulse: pulse (kSendConfigId); break;
				case G::kRandomize: controller->randomize (); break;
				case G::kCompareSwitch: controller->switchComparison (); break;
				case G::kCopyAToB: controller->copyComparison (0, 1); break;
			}
			// A compare switch or copy is a step even when no value changes, because B may equal
			// A. A trigger pulse never is.
			const bool isStep = gesture != G::kTriggerPulse &&
			                    (values () != was || gesture == G::kCompareSwitch || gesture == G::kCopyAToB);
			EXPECT_EQ (controller->editHistory ().undoCount (), steps + (isStep ? 1 : 0)) << "gesture " << n;
			if (isStep)
			{
				before.push_back (was);
				shownBefore.push_back (wasShown);
			}
		}
		const ParamValues last = values ();
		const int32 lastShown = controller->shownComparison ();
		expectProcessorFollows ();

		std::vector<ParamValues> after (before.size ());
		// Steps are undone newest first. after[i] holds the state just before undoing step i,
		// which redo of step i must bring back.
		for (size_t i = before.size (); i-- > 0;)
		{
			after[i] = values ();
			handler.clear ();
			ASSERT_TRUE (controller->undo ());
			EXPECT_EQ (values (), before[i]) << "undo back to before step " << i;
			EXPECT_EQ (controller->shownComparison (), shownBefore[i]);
			const auto& edits = handler.edits ();
			// An undo that sends edits to the host wraps them in one group.
			if (!edits.empty ()) // the host records the step as one group of whole gestures
			{
				EXPECT_EQ (edits.front ().kind, RecordingComponentHandler::Kind::kStartGroup);
				EXPECT_EQ (edits.back ().kind, RecordingComponentHandler::Kind::kFinishGroup);
			}
			// Each parameter of the restored state has its edits, if any, inside begin/end, as a
			// host needs for its automation.
			for (const auto& [id, value] : before[i])
				EXPECT_TRUE (handler.editsAreBracketed (id));
		}
		// Nothing is left to undo once every recorded step is taken back.
		EXPECT_FALSE (controller->undo ());
		expectProcessorFollows ();
		// Redo replays the steps oldest first and must reach the exact state each undo started
		// from.
		for (size_t i = 0; i < before.size (); ++i)
		{
			ASSERT_TRUE (controller->redo ());
			EXPECT_EQ (values (), after[i]) << "redo of step " << i;
		}
		EXPECT_FALSE (controller->redo ());
		EXPECT_EQ (values (), last);
		EXPECT_EQ (controller->shownComparison (), lastShown);
		expectProcessorFollows ();
	}
}

TEST_F (HistoryTest, SeededWalkOfGesturesUndoAndRedoFollowsAModel)
{
	// The model: the whole state before each step that can be undone, and after each undone one.
	std::vector<ParamValues> undoable, redoable;
	// A fixed seed makes the walk the same 400 turns on every run.
	std::mt19937 random (4711);
	const std::vector<ParamID> ids = [this] {
		std::vector<ParamID> all;
		for (const auto& entry : values ())
			all.push_back (entry.first);
		return all;
	}();
	auto anyId = [&] { return ids[std::uniform_int_distribution<size_t> (0, ids.size () - 1) (random)]; };
	auto anyValue = [&] (ParamID id) {
		const ParamDescription* description = findParamDescription (id);
		// Parameters without a description are drawn as 0 or 1.
		const int32 low = description ? description->minimum : 0, high = description ? description->maximum : 1;
		return onStep (id, std::uniform_int_distribution<int32> (low, high) (random));
	};
	for (int turn = 0; turn < 400; ++turn)
	{
		SCOPED_TRACE ("turn " + std::to_string (turn));
		const ParamValues was = values ();
		// Values 0 to 2 undo, 3 and 4 redo, 5 and 6 type, 7 drags, 8 groups two edits, and 9
		// pulses the load trigger.
		const int action = std::uniform_int_distribution<int> (0, 9) (random);
		if (action <= 2)
		{
			// Undo must succeed exactly when the model holds a step.
			ASSERT_EQ (controller->undo (), !undoable.empty ());
			if (!undoable.empty ())
			{
				// The state before the undo is what a later redo must restore.
				redoable.push_back (was);
				EXPECT_EQ (values (), undoable.back ());
				undoable.pop_back ();
			}
		}
		else if (action <= 4)
		{
			ASSERT_EQ (controller->redo (), !redoable.empty ());
			if (!redoable.empty ())
			{
				undoable.push_back (was);
				EXPECT_EQ (values (), redoable.back ());
				redoable.pop_back ();
			}
		}
		else
		{
			if (action <= 6)
			{
				const ParamID id = anyId ();
				edit (id, anyValue (id));
			}
			else if (action == 7)
			{
				const ParamID id = anyId ();
				drag (id, {anyValue (id), anyValue (id)});
			}
			else if (action == 8)
			{
				const ParamID first = anyId (), second = anyId ();
				group ({{first, anyValue (first)}, {second, anyValue (second)}});
			}
			else
				pulse (kLoadSlotId);
			// Whatever the action, a change of values is a new step and drops everything undone.
			if (values () != was) // an edit that changes nothing is no step
			{
				undoable.push_back (was);
				redoable.clear ();
			}
		}
		// After every turn the controller's flags must agree with the model's stacks.
		ASSERT_EQ (controller->canUndo (), !undoable.empty ());
		ASSERT_EQ (controller->canRedo (), !redoable.empty ());
	}
	expectProcessorFollows ();
}

TEST_F (HistoryTest, HistoryHoldsItsDepthOfStepsAndDropsTheOldest)
{
	const ParamID id = gateParamId (0, kGateLength);
	const size_t depth = EditHistory::kDefaultDepth;
	// The test needs a depth of at least 100 so that 30 extra edits push steps out.
	ASSERT_GE (depth, 100u);
	const size_t edits = depth + 30;
	for (size_t i = 1; i <= edits; ++i)
		edit (id, onStep (id, static_cast<double> (i % 250 + 1)));
	for (size_t i = 0; i < depth; ++i)
		ASSERT_TRUE (controller->undo ()) << "undo " << i;
	EXPECT_FALSE (controller->undo ());
	// The oldest steps are gone: undo stops at the value of the last edit that fell out.
	EXPECT_EQ (controller->getParamNormalized (id), onStep (id, static_cast<double> ((edits - depth) % 250 + 1)));
	expectProcessorFollows ();
}

TEST_F (HistoryTest, HostRestoreAndOutsideChangesOfRecordedValuesClearTheHistory)
{
	struct Case
	{
		const char* what;
		std::function<void ()> outside;
		bool clears;
	};
	const ParamID volume = chipParamId (0, kVolume);
	// clears is true only where the outside change is a restore or a new value for a parameter a
	// step holds.
	const Case cases[] = {
	    {"the host restores a state", [this] { restoreHostState (DeviceState ()); }, true},
	    {"the host sets a recorded value", [&] { controller->setParamNormalized (volume, 0.25); }, true},
	    {"the host sets another value", [this] { controller->setParamNormalized (chipParamId (3, kVolume), 0.25); },
	     false},
	    {"the host echoes a recorded value unchanged",
	     [&] { controller->setParamNormalized (volume, controller->getParamNormalized (volume)); }, false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		restoreHostState (DeviceState ());
		edit (volume, 0.5);
		edit (volume, 0.75);
		// One step undone leaves both an undo and a redo, so the case can check that both are
		// cleared.
		ASSERT_TRUE (controller->undo ());
		ASSERT_TRUE (controller->canRedo ());
		c.outside ();
		EXPECT_EQ (controller->canUndo (), !c.clears);
		EXPECT_EQ (controller->canRedo (), !c.clears);
		const ParamValues now = values ();
		handler.clear ();
		EXPECT_EQ (controller->undo (), !c.clears);
		if (c.clears)
		{
			EXPECT_FALSE (controller->redo ());
			EXPECT_EQ (values (), now);
			// Undo after a clear sends the host nothing.
			EXPECT_TRUE (handler.edits ().empty ());
		}
	}

	// An undone step that a new edit dropped holds its value no longer.
	restoreHostState (DeviceState ());
	const ParamID noise = chipParamId (3, kNoisePeriod);
	edit (volume, 0.5);
	// The new noise edit drops the undone volume step, so volume is no longer held and setting it
	// keeps the history.
	ASSERT_TRUE (controller->undo ());
	edit (noise, onStep (noise, 9));
	controller->setParamNormalized (volume, 0.25);
	EXPECT_TRUE (controller->canUndo ());
}

// The processor mirrors a switch note that arrives at its input into the parameter: the host
// reports that change to the controller, and a history that recorded the switch is dropped.
TEST_F (HistoryTest, SwitchTheProcessorMirroredClearsAHistoryThatRecordedIt)
{
	const ParamID envToA = chipParamId (0, kEnvToA);
	edit (envToA, 1.0);
	runUntilQuiet ();
	ASSERT_TRUE (controller->canUndo ());
	Event note {};
	note.type = Event::kNoteOnEvent;
	note.noteOn.channel = kFirstControlChannel;
	note.noteOn.pitch = kEnvToA;
	note.noteOn.velocity = 0.f; // switches it off
	processor.harness.inputEvents.addEvent (note);
	processor.run ();
	bool mirrored = false;
	IParameterChanges& changes = processor.harness.outputChanges;
	// The host hands each reported change on; here only the envToA queue's last point matters.
	for (int32 i = 0; i < changes.getParameterCount (); ++i)
		if (IParamValueQueue* queue = changes.getParameterData (i); queue && queue->getParameterId () == envToA)
		{
			ParamValue value = 1.0;
			int32 offset = 0;
			ASSERT_EQ (queue->getPoint (queue->getPointCount () - 1, offset, value), kResultOk);
			controller->setParamNormalized (envToA, value); // as the host hands it on
			mirrored = true;
		}
	ASSERT_TRUE (mirrored);
	EXPECT_EQ (controller->getParamNormalized (envToA), 0.0);
	// The mirrored value changed a parameter the only step held, so the history is dropped.
	EXPECT_FALSE (controller->canUndo ());
	EXPECT_FALSE (controller->undo ());
	EXPECT_EQ (controller->getParamNormalized (envToA), 0.0);
}

// While the user drags a knob of the editor, the host's automation and the processor go on changing
// other parameters: the drag's step holds what the user changed and nothing else, and a change of a
// value an earlier step holds drops the history, as it does between gestures.
TEST_F (HistoryTest, UndoOfADragLeavesWhatChangedMeanwhileFromOutside)
{
	struct Case
	{
		const char* what;
		ParamID changed;
		double value;
		std::function<void ()> meanwhile;
		bool earlierStepHoldsIt;
	};
	const ParamID chip2Volume = chipParamId (1, kVolume), chip3EnvToA = chipParamId (2, kEnvToA);
	const Case cases[] = {
	    {"the host automates another chip's volume", chip2Volume, 0.9, [&] { automate (chip2Volume, 0.9); }, false},
	    {"the processor mirrors a switch note", chip3EnvToA, 1.0, [this] { playSwitchNote (2, kEnvToA, 1.0f); }, false},
	    {"the host automates a value an earlier step holds", chip2Volume, 0.9, [&] { automate (chip2Volume, 0.9); },
	     true},
	};
	const ParamID dragged = chipParamId (0, kVolume);
	editor = Steinberg::owned (new ZorvaniEditor (controller));
	ASSERT_TRUE (editor->openOffscreen ());
	UI::CControl* knob = editor->getControl (dragged);
	ASSERT_NE (knob, nullptr);
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		restoreHostState (DeviceState ());
		// The earlier step holds the parameter the outside change will set; that change must drop
		// the step.
		if (c.earlierStepHoldsIt)
			edit (c.changed, 0.5);
		ParamValues expectedAfterUndo = values ();
		// The expected state after undo is the state before the drag plus the outside change.
		expectedAfterUndo[c.changed] = c.value;

		// Pressed, dragged down, the outside change, dragged further, let go.
		UI::CPoint where = knob->getViewSize ().getCenter ();
		// The knob is pressed at its centre and moved down 40 pixels twice, with the outside
		// change in between.
		UI::CButtonState left (UI::kLButton);
		knob->onMouseDown (where, left);
		where.y += 40;
		knob->onMouseMoved (where, left);
		c.meanwhile ();
		where.y += 40;
		knob->onMouseMoved (where, left);
		knob->onMouseUp (where, left);
		// Guards the test against a knob that did not move, which would make the undo check
		// vacuous.
		ASSERT_NE (controller->getParamNormalized (dragged), expectedAfterUndo.at (dragged)) << "the knob moved";
		ASSERT_EQ (controller->getParamNormalized (c.changed), c.value);
		const ParamValues afterDrag = values ();

		ASSERT_TRUE (controller->undo ());
		EXPECT_EQ (controller->getParamNormalized (dragged), expectedAfterUndo.at (dragged)) << "the drag taken back";
		EXPECT_EQ (controller->getParamNormalized (c.changed), c.value) << "the change from outside kept";
		EXPECT_EQ (values (), expectedAfterUndo);
		// In the third case the outside change cleared the earlier step mid-drag, and the drag's
		// step was recorded on release.
		EXPECT_FALSE (controller->canUndo ()) << "the drag was the only step left";
		ASSERT_TRUE (controller->redo ());
		EXPECT_EQ (values (), afterDrag);
		expectProcessorFollows ();
	}
}

//------------------------------------------------------------------------
// A/B compare

TEST_F (HistoryTest, CompareSwitchRoundTripsAndSendsOnlyTheDifference)
{
	// untouched is set before A is taken and never differs between A and B, so no switch should
	// perform it.
	const ParamID volume = chipParamId (1, kVolume), noise = chipParamId (2, kNoisePeriod),
	              gateNote = gateParamId (4, kGateNote), untouched = chipParamId (3, kEnvPeriod);
	edit (volume, onStep (volume, 70));
	edit (untouched, onStep (untouched, 300));
	const ParamValues a = values ();
	runUntilQuiet ();
	sysex.clear ();

	// B starts as a copy of A: showing it changes nothing and sends nothing.
	controller->switchComparison ();
	// B starts as a copy of A.
	EXPECT_EQ (controller->shownComparison (), 1);
	EXPECT_EQ (values (), a);
	EXPECT_TRUE (runUntilQuiet ().empty ());

	edit (volume, onStep (volume, 40));
	edit (noise, onStep (noise, 12));
	const ParamValues b = values ();
	runUntilQuiet ();
	sysex.clear ();

	struct Switch
	{
		int32 shows;
		const ParamValues* expected;
		bool wiringDiffers;
	};
	// gateNote has no direct message in directParameterOf, so a difference in it shows only as
	// sysex.
	edit (gateNote, onStep (gateNote, 50)); // B's wiring differs from A's from here on
	const ParamValues bWithGate = values ();
	runUntilQuiet ();
	sysex.clear ();
	// The configurations switch A, B, A; each switch must carry the same two direct parameters and
	// some sysex.
	for (const Switch& s : {Switch {0, &a, true}, Switch {1, &bWithGate, true}, Switch {0, &a, true}})
	{
		SCOPED_TRACE ("showing " + std::string (s.shows == 0 ? "A" : "B"));
		handler.clear ();
		controller->switchComparison ();
		EXPECT_EQ (controller->shownComparison (), s.shows);
		EXPECT_EQ (values (), *s.expected);
		std::set<ParamID> sent;
		for (const Event& e : runUntilQuiet ())
			if (ParamID id = directParameterOf (e))
				sent.insert (id);
		// Only volume and noise differ between A and B among the direct parameters.
		EXPECT_EQ (sent, (std::set<ParamID> {volume, noise})) << "only what differs goes to the device";
		EXPECT_EQ (!sysex.empty (), s.wiringDiffers);
		sysex.clear ();
		EXPECT_EQ (handler.edits ().front ().kind, RecordingComponentHandler::Kind::kStartGroup);
		EXPECT_EQ (handler.edits ().back ().kind, RecordingComponentHandler::Kind::kFinishGroup);
		EXPECT_TRUE (handler.performedValues (untouched).empty ());
	}
	(void)b;
	expectProcessorFollows ();

	// Copying A over B while A is shown changes nothing now; B then shows A's values.
	controller->copyComparison (0, 1);
	EXPECT_EQ (values (), a);
	EXPECT_TRUE (runUntilQuiet ().empty ());
	controller->switchComparison ();
	EXPECT_EQ (values (), a);
	EXPECT_EQ (controller->shownComparison (), 1);
	EXPECT_TRUE (runUntilQuiet ().empty ());

	// Undo takes back the switch and the copy: A shown, B as it was.
	ASSERT_TRUE (controller->undo ());
	ASSERT_TRUE (controller->undo ());
	EXPECT_EQ (controller->shownComparison (), 0);
	controller->switchComparison ();
	EXPECT_EQ (values (), bWithGate);
	expectProcessorFollows ();
}

TEST_F (HistoryTest, CopyIntoTheShownConfigurationChangesTheParameters)
{
	const ParamID volume = chipParamId (0, kVolume);
	edit (volume, onStep (volume, 60));
	const ParamValues a = values ();
	controller->switchComparison ();
	edit (volume, onStep (volume, 80));
	// Copying into the shown configuration changes the live parameters, so it is undoable like an
	// edit.
	controller->copyComparison (0, 1); // B shown: it takes A's values
	EXPECT_EQ (values (), a);
	ASSERT_TRUE (controller->undo ());
	// Undo brings back B's own value, 80.
	EXPECT_EQ (controller->getParamNormalized (volume), onStep (volume, 80));
	expectProcessorFollows ();
}

//------------------------------------------------------------------------
// Randomize

TEST_F (HistoryTest, RandomizeKeepsLockedChipsAndTheWiringAndIsOneStep)
{
	struct Locks
	{
		const char* what;
		RandomizeLocks locks;
	};
	// Each row gives four chip lock flags, then the wiring lock.
	const Locks table[] = {
	    {"nothing locked but the wiring", {{false, false, false, false}, true}},
	    {"chips 1 and 3 locked", {{true, false, true, false}, true}},
	    {"every chip locked", {{true, true, true, true}, true}},
	    {"the wiring unlocked, chip 2 locked", {{false, true, false, false}, false}},
	};
	for (const Locks& row : table)
	{
		SCOPED_TRACE (row.what);
		controller->randomizeLocks = row.locks;
		std::set<ParamID> changedEver;
		// Forty seeds give every open parameter a good chance to change at least once.
		for (uint32 seed = 1; seed <= 40; ++seed)
		{
			controller->seedRandomizer (seed);
			const ParamValues was = values ();
			const size_t steps = controller->editHistory ().undoCount ();
			controller->randomize ();
			const ParamValues now = values ();
			for (const auto& [id, value] : now)
			{
				if (value == was.at (id))
					continue;
				changedEver.insert (id);
				const int32 chip = chipOfSound (id);
				const bool wiring = isWiring (id);
				// Any drawn change must be a chip's sound parameter, or wiring while the wiring is
				// unlocked.
				ASSERT_TRUE (chip >= 0 || (wiring && !row.locks.wiring)) << "parameter " << id << " drawn";
				if (chip >= 0)
				{
					// A locked chip keeps all of its sound parameters.
					ASSERT_FALSE (row.locks.chips[static_cast<size_t> (chip)]) << "locked chip's " << id;
				}
			}
			for (int32 chip = 0; chip < kNumChips; ++chip)
			{
				const double volume = controller->normalizedParamToPlain (chipParamId (chip, kVolume),
				                                                          now.at (chipParamId (chip, kVolume)));
				if (!row.locks.chips[static_cast<size_t> (chip)])
				{
					// An unlocked chip's volume is drawn at 50 or above in plain units, and its
					// envelope period between 20 and 4000.
					EXPECT_GE (volume, 50.);
				}
				const double envelope = controller->normalizedParamToPlain (chipParamId (chip, kEnvPeriod),
				                                                            now.at (chipParamId (chip, kEnvPeriod)));
				if (!row.locks.chips[static_cast<size_t> (chip)])
				{
					EXPECT_TRUE (envelope >= 20. && envelope <= 4000.) << envelope;
				}
			}
			// Only a draw that changes something is a step. With every chip and the wiring locked,
			// values stay equal.
			if (now != was)
			{
				EXPECT_EQ (controller->editHistory ().undoCount (), steps + 1);
				handler.clear ();
				ASSERT_TRUE (controller->undo ());
				EXPECT_EQ (values (), was);
				ASSERT_TRUE (controller->redo ());
				EXPECT_EQ (values (), now);
			}
		}
		// What is open is drawn.
		for (int32 chip = 0; chip < kNumChips; ++chip)
			EXPECT_EQ (changedEver.count (chipParamId (chip, kVolume)) == 1,
			           !row.locks.chips[static_cast<size_t> (chip)])
			    << "chip " << chip + 1;
		// The note of gate 0 serves as the sample of whether the wiring was ever drawn.
		const bool wiringDrawn = changedEver.count (gateParamId (0, kGateNote)) == 1;
		EXPECT_EQ (wiringDrawn, !row.locks.wiring);
	}
	expectProcessorFollows ();
}

TEST_F (HistoryTest, TheSameSeedDrawsTheSameValues)
{
	restoreHostState (DeviceState ());
	controller->seedRandomizer (99);
	// Each draw starts from a default restore, so equal seeds must give equal values.
	controller->randomize ();
	const ParamValues first = values ();
	restoreHostState (DeviceState ());
	controller->seedRandomizer (99);
	controller->randomize ();
	for (const auto& [id, value] : values ())
		EXPECT_EQ (value, first.at (id)) << "parameter " << id;
	controller->seedRandomizer (100);
	controller->randomize ();
	EXPECT_NE (values (), first);
}

//------------------------------------------------------------------------
// The header's row in the editor

using ViewClicks::press;

// A button counts as available only when it takes the mouse and is drawn fully opaque.
bool isAvailable (const UI::CControl* button) { return button->getMouseEnabled () && button->getAlphaValue () == 1.f; }

TEST_F (HistoryTest, EditorButtonsFollowTheHistoryThroughACloseAndAHostRestore)
{
	auto open = [this] {
		editor = Steinberg::owned (new ZorvaniEditor (controller));
		EXPECT_TRUE (editor->openOffscreen ());
		return editor->getHistoryBar ();
	};
	HistoryBar* bar = open ();
	ASSERT_NE (bar, nullptr);
	EXPECT_FALSE (isAvailable (bar->getUndoButton ()));
	EXPECT_FALSE (isAvailable (bar->getRedoButton ()));

	const ParamID volume = chipParamId (2, kVolume);
	const double before = controller->getParamNormalized (volume);
	edit (volume, onStep (volume, 60));
	EXPECT_TRUE (isAvailable (bar->getUndoButton ()));
	press (bar->getUndoButton ());
	EXPECT_EQ (controller->getParamNormalized (volume), before);
	EXPECT_FALSE (isAvailable (bar->getUndoButton ()));
	EXPECT_TRUE (isAvailable (bar->getRedoButton ()));
	EXPECT_EQ (editor->getStatusText ().substr (10), "Undone");

	// A new editor shows the same history and the shown configuration.
	press (bar->getCompareButton ());
	EXPECT_EQ (bar->getCompareButton ()->getTitle (), "B");
	editor->close ();
	bar = open ();
	EXPECT_EQ (bar->getCompareButton ()->getTitle (), "B");
	EXPECT_TRUE (isAvailable (bar->getUndoButton ())) << "the switch to B";
	EXPECT_TRUE (editor->undo ());
	EXPECT_EQ (bar->getCompareButton ()->getTitle (), "A");
	// The volume step was already undone, so after undoing the switch nothing is left.
	EXPECT_FALSE (editor->undo ()) << "the volume's step was undone already";
	press (bar->getRedoButton ());
	EXPECT_EQ (bar->getCompareButton ()->getTitle (), "B");
	// Pressing compare was a new step, which dropped the undone volume step, so only the switch
	// can be redone.
	EXPECT_FALSE (editor->redo ()) << "the switch, a new step, dropped what was undone before it";
	EXPECT_EQ (controller->getParamNormalized (volume), before);

	// The locks are the controller's too, the wiring's locked unless the user unlocks it.
	EXPECT_EQ (bar->getWiringLock ()->getValue (), 1.f);
	press (bar->getChipLock (3));
	EXPECT_TRUE (controller->randomizeLocks.chips[3]);
	editor->close ();
	bar = open ();
	EXPECT_EQ (bar->getChipLock (3)->getValue (), 1.f);

	// A host restore clears the history, and the open bar follows it at once.
	restoreHostState (DeviceState ());
	EXPECT_FALSE (isAvailable (bar->getUndoButton ()));
	EXPECT_FALSE (isAvailable (bar->getRedoButton ()));
	EXPECT_FALSE (editor->undo ());
}

} // namespace
} // namespace Zorvani
