#include "plugin/controller.h"

#include "device/devicestate.h"
#include "plugin/paramtable.h"
#include "plugin/processormessages.h"
#include "foundation/utf.h"

#include "base/source/fstreamer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace Zorvani {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

/** True when text starts with a finite decimal number, as the SDK's parameters then read it: a
    whole number for a stepped range, a decimal one otherwise; what follows it (a unit) is the
    user's. The SDK reads with sscanf, which also takes "nan", "inf", hexadecimal and numbers
    beyond a double's range: none of them is a value anyone types. The SDK's own check also
    differs between platforms: on Windows it takes text that holds no number at all and leaves
    the value unset. */
bool startsWithNumber (const std::string& text, bool whole)
{
	const char* start = text.c_str ();
	while (std::isspace (static_cast<unsigned char> (*start))) // as sscanf skips it
		++start;
	const char* digits = start + (*start == '+' || *start == '-' ? 1 : 0);
	auto isDigit = [] (char c) { return std::isdigit (static_cast<unsigned char> (c)) != 0; };
	if (!isDigit (digits[0]) && !(!whole && digits[0] == '.' && isDigit (digits[1])))
		return false;
	if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
		return false;
	errno = 0;
	char* end = nullptr;
	if (whole)
	{
		std::strtoll (start, &end, 10);
		return errno != ERANGE;
	}
	return std::isfinite (std::strtod (start, &end));
}

} // namespace

tresult PLUGIN_API ZorvaniController::initialize (FUnknown* context)
{
	tresult result = EditControllerEx1::initialize (context);
	if (result != kResultOk)
		return result;
	registerParameters (parameters);
	return kResultOk;
}

tresult PLUGIN_API ZorvaniController::setComponentState (IBStream* state)
{
	// The processor reads a stream into its current state, so values that an
	// older stream version does not carry stay as they were; start from the
	// current values here too, so that both sides keep agreeing.
	DeviceState restored = deviceStateOfParameters (*this);
	restored.editorZoom = editorZoom;
	restored.editorPage = editorPage;
	if (!restored.readFrom (state))
		return kResultFalse;
	editorZoom = restored.editorZoom;
	editorPage = restored.editorPage;
	// The steps describe values the restored state replaced: taking one back would mix two
	// configurations. The compared configurations are whole ones and stay.
	if (!restoringAsStep)
		history.clear ();
	gestureDepth = 0;
	valuesBeforeGesture.clear ();
	comparisonBeforeGesture.reset ();

	// Observers hear once about the whole restore, not 192 times.
	notifyObservers = false;
	for (int32 index = 0; index < parameters.getParameterCount (); ++index)
	{
		Parameter* parameter = parameters.getParameterByIndex (index);
		if (!parameter)
			continue;
		ParamID id = parameter->getInfo ().id;
		bool found = false;
		ParamValue value = restored.getNormalized (id, &found);
		if (found) // the action parameters are not part of the device state
			setParamNormalized (id, value);
	}
	notifyObservers = true;
	followRestoredPreset (state, restored);
	tellObserversOfRestore ();
	tellObserversOfHistory ();
	return kResultOk;
}

// A preset the host names becomes the current one. A state it does not name keeps the current
// preset only when it holds that preset's values: otherwise the name would stand for another sound.
void ZorvaniController::followRestoredPreset (IBStream* state, const DeviceState& restored)
{
	CurrentPreset named = presetNamedByStream (state, restored);
	if (named.isSet ())
		currentPreset = std::move (named);
	else if (currentPreset.isSet () && !sameDeviceValues (currentPreset.values, restored))
		currentPreset = {};
}

void ZorvaniController::setCurrentPreset (CurrentPreset preset)
{
	currentPreset = std::move (preset);
	for (IParameterObserver* observer : observers)
		observer->currentPresetChanged ();
}

void ZorvaniController::tellObserversOfRestore ()
{
	for (IParameterObserver* observer : observers)
		observer->componentStateRestored ();
}

// Hosts call setState after setComponentState, so the zoom and page saved here win over the
// copies that ride in the processor's stream. A project without this state (one saved before
// it existed) keeps those copies.
tresult PLUGIN_API ZorvaniController::setState (IBStream* state)
{
	if (!state)
		return kResultFalse;
	IBStreamer streamer (state, kLittleEndian);
	int32 version = 0;
	double zoom = 0.;
	int32 page = 0;
	uint32 pace = 0; // a project of version 1 sent as fast as the host took it
	if (!streamer.readInt32 (version) || version < 1 || version > kControllerStateVersion ||
	    !streamer.readDouble (zoom) || !streamer.readInt32 (page) || (version >= 2 && !streamer.readInt32u (pace)))
		return kResultFalse;
	// The same bounds as the processor's stream gives these values; NaN fails the test.
	if (!(zoom > 0. && zoom <= 4.) || page < 0 || page > 1 || !isCablePaceRate (pace))
		return kResultFalse;
	editorZoom = zoom;
	editorPage = page;
	if (pace != cablePaceRate)
	{
		cablePaceRate = pace;
		tellProcessorOfCablePace ();
	}
	tellObserversOfRestore ();
	return kResultOk;
}

tresult PLUGIN_API ZorvaniController::connect (IConnectionPoint* other)
{
	const tresult result = EditControllerEx1::connect (other);
	if (result == kResultOk)
		tellProcessorOfCablePace ();
	return result;
}

bool ZorvaniController::setCablePace (uint32 bytesPerSecond)
{
	if (!isCablePaceRate (bytesPerSecond))
		return false;
	if (bytesPerSecond == cablePaceRate)
		return true;
	cablePaceRate = bytesPerSecond;
	tellProcessorOfCablePace ();
	tellHostOfOwnStateChange ();
	return true;
}

// The host passes the message to the processor, directly or through a proxy of its own; a host
// that never connects the two leaves the processor unpaced.
void ZorvaniController::tellProcessorOfCablePace ()
{
	if (IPtr<IMessage> message = owned (allocateMessage ()))
	{
		message->setMessageID (kCablePaceMessageId);
		if (IAttributeList* attributes = message->getAttributes ())
			attributes->setInt (kCablePaceRateAttribute, cablePaceRate);
		sendMessage (message);
	}
}

void ZorvaniController::setEditorZoom (double zoom)
{
	if (zoom == editorZoom)
		return;
	editorZoom = zoom;
	tellHostOfOwnStateChange ();
}

void ZorvaniController::setEditorPage (int32 page)
{
	if (page == editorPage)
		return;
	editorPage = page;
	tellHostOfOwnStateChange ();
}

// Hosts mark a project modified for parameter edits only; without this, quitting after a change
// of zoom or page offers no save. The restart flags name nothing for a state of this kind, so a
// host without IComponentHandler2 learns of it at the next save only.
void ZorvaniController::tellHostOfOwnStateChange ()
{
	FUnknownPtr<IComponentHandler2> host (componentHandler);
	if (host)
		host->setDirty (true);
}

tresult PLUGIN_API ZorvaniController::getState (IBStream* state)
{
	if (!state)
		return kResultFalse;
	IBStreamer streamer (state, kLittleEndian);
	bool written = streamer.writeInt32 (kControllerStateVersion) && streamer.writeDouble (editorZoom) &&
	               streamer.writeInt32 (editorPage) && streamer.writeInt32u (cablePaceRate);
	return written ? kResultOk : kResultFalse;
}

tresult PLUGIN_API ZorvaniController::getParameterInfo (int32 paramIndex, ParameterInfo& info)
{
	// The SDK's container looks the index up with a checked access that throws.
	if (paramIndex < 0 || paramIndex >= parameters.getParameterCount ())
		return kResultFalse;
	return EditControllerEx1::getParameterInfo (paramIndex, info);
}

tresult PLUGIN_API ZorvaniController::setParamNormalized (ParamID id, ParamValue value)
{
	if (notifyObservers) // not while a restore re-applies them
		dropHistoryOnOutsideChange (id, value);
	// The parameter clamps to 0..1 but would keep a NaN; store 0 for it instead.
	tresult result = EditControllerEx1::setParamNormalized (id, limitNormalized (value));
	if (result != kResultOk || !notifyObservers)
		return result;
	// Observers learn the value the parameter holds, never what a host handed in.
	const ParamValue held = getParamNormalized (id);
	for (IParameterObserver* observer : observers)
		observer->parameterChanged (id, held);
	return kResultOk;
}

tresult PLUGIN_API ZorvaniController::getParamStringByValue (ParamID id, ParamValue valueNormalized, String128 string)
{
	// The SDK's parameters index their entry lists and convert to integers
	// without a range check: a value outside 0..1 must not reach them.
	return EditControllerEx1::getParamStringByValue (id, limitNormalized (valueNormalized), string);
}

tresult PLUGIN_API ZorvaniController::getParamValueByString (ParamID id, TChar* string, ParamValue& valueNormalized)
{
	if (!string)
		return kResultFalse;
	// Hosts hand a String128. One filled to its end carries no terminator, so
	// nothing beyond its 128 units is read: the text is copied and terminated.
	constexpr size_t kHostStringUnits = sizeof (String128) / sizeof (TChar);
	TChar text[kHostStringUnits + 1] {};
	for (size_t i = 0; i < kHostStringUnits && string[i]; ++i)
		text[i] = string[i];
	// Text that is not valid UTF-16 is refused on every platform (the SDK's conversion throws on
	// some and passes it on others).
	if (!isValidUtf16 (text))
		return kResultFalse;
	Parameter* parameter = getParameterObject (id);
	if (parameter && !FCast<StringListParameter> (parameter) &&
	    !startsWithNumber (utf16ToUtf8 (text), parameter->getInfo ().stepCount > 1))
		return kResultFalse;
	ParamValue value = 0.;
	tresult result = kResultFalse;
	try
	{
		result = EditControllerEx1::getParamValueByString (id, text, value);
	}
	catch (const std::exception&)
	{
		return kResultFalse;
	}
	if (result == kResultOk)
		valueNormalized = limitNormalized (value); // typed values beyond a stepped range are not clamped by the SDK
	return result;
}

ParamValue PLUGIN_API ZorvaniController::normalizedParamToPlain (ParamID id, ParamValue valueNormalized)
{
	if (!getParameterObject (id))
		return valueNormalized; // the SDK's answer for an identifier that is no parameter
	return EditControllerEx1::normalizedParamToPlain (id, limitNormalized (valueNormalized));
}

IPlugView* PLUGIN_API ZorvaniController::createView (FIDString name)
{
	if (!editorFactory || !name || std::strcmp (name, ViewType::kEditor) != 0)
		return nullptr;
	// The host takes over the one reference the new editor starts with.
	return editorFactory (*this);
}

tresult PLUGIN_API ZorvaniController::getMidiControllerAssignment (int32 busIndex, int16 channel,
                                                                   CtrlNumber midiControllerNumber, ParamID& id)
{
	// Channels are zero-based; taken unsigned, a negative one is refused too.
	if (busIndex != 0 || static_cast<uint16> (channel) > 15)
		return kResultFalse;
	ParamID mapped = 0;
	if (!paramIdForController (channel, midiControllerNumber, mapped))
		return kResultFalse;
	id = mapped;
	return kResultOk;
}

void ZorvaniController::addParameterObserver (IParameterObserver* observer) { observers.push_back (observer); }

void ZorvaniController::removeParameterObserver (IParameterObserver* observer)
{
	observers.erase (std::remove (observers.begin (), observers.end (), observer), observers.end ());
}

//------------------------------------------------------------------------
// Undo and redo

namespace {

// A value counts as changed beyond the rounding of a float on its way through a control.
constexpr double kSameValue = 1e-9;

bool differs (ParamValue a, ParamValue b) { return std::abs (a - b) > kSameValue; }

} // namespace

// The triggers act on the device and cannot be taken back; the slot selection is a value.
bool ZorvaniController::isUndoable (ParamID id) const
{
	return isRegisteredParamId (id) && (!isActionParamId (id) || id == kSlotId);
}

// A gesture holds the parameters it began, and those alone: the host's automation or the
// processor may change others while the user's gesture is open, and those changes are not the
// user's to take back.
void ZorvaniController::noteValueBeforeGesture (ParamID id)
{
	if (gestureDepth > 0 && !replaying && isUndoable (id) && valuesBeforeGesture.count (id) == 0)
		valuesBeforeGesture[id] = getParamNormalized (id);
}

bool ZorvaniController::isInGesture (ParamID id) const
{
	return gestureDepth > 0 && valuesBeforeGesture.count (id) != 0;
}

// A change from outside the editor's gestures (the host's automation or undo, a note the
// processor mirrored into a switch), while a gesture is open or between gestures, of a value the
// history holds would make its steps lie: taking one back would set the value the step remembers,
// not the one the user saw. The history is dropped then; changes of values it does not hold leave
// it as it is.
void ZorvaniController::dropHistoryOnOutsideChange (ParamID id, ParamValue value)
{
	if (replaying || isInGesture (id) || !history.touches (id) ||
	    !differs (limitNormalized (value), getParamNormalized (id)))
		return;
	history.clear ();
	tellObserversOfHistory ();
}

void ZorvaniController::openGesture ()
{
	if (gestureDepth++ > 0 || replaying)
		return;
	valuesBeforeGesture.clear ();
	comparisonBeforeGesture.reset ();
}

void ZorvaniController::closeGesture ()
{
	if (gestureDepth == 0 || --gestureDepth > 0 || replaying)
		return;
	EditStep step;
	for (const auto& [id, before] : valuesBeforeGesture)
	{
		const ParamValue after = getParamNormalized (id);
		if (differs (before, after))
			step.changes.push_back ({id, before, after});
	}
	valuesBeforeGesture.clear ();
	if (comparisonBeforeGesture)
	{
		step.compareBefore = std::move (comparisonBeforeGesture);
		step.compareAfter = comparison;
		comparisonBeforeGesture.reset ();
	}
	if (step.isEmpty ())
		return;
	history.record (std::move (step));
	tellObserversOfHistory ();
}

tresult ZorvaniController::beginEdit (ParamID id)
{
	openGesture ();
	noteValueBeforeGesture (id);
	return EditControllerEx1::beginEdit (id);
}

tresult ZorvaniController::endEdit (ParamID id)
{
	tresult result = EditControllerEx1::endEdit (id);
	closeGesture ();
	return result;
}

tresult ZorvaniController::startGroupEdit ()
{
	openGesture ();
	return EditControllerEx1::startGroupEdit ();
}

tresult ZorvaniController::finishGroupEdit ()
{
	tresult result = EditControllerEx1::finishGroupEdit ();
	closeGesture ();
	return result;
}

void ZorvaniController::applyValues (const ParamValues& values)
{
	startGroupEdit ();
	for (const auto& [id, value] : values)
	{
		if (!differs (value, getParamNormalized (id)))
			continue;
		beginEdit (id);
		setParamNormalized (id, value);
		performEdit (id, value);
		endEdit (id);
	}
	finishGroupEdit ();
}

void ZorvaniController::takeBack (const EditStep& step, bool redoing)
{
	ParamValues values;
	for (const ParamChange& change : step.changes)
		values[change.id] = redoing ? change.after : change.before;
	replaying = true;
	applyValues (values);
	replaying = false;
	const std::optional<CompareState>& compared = redoing ? step.compareAfter : step.compareBefore;
	if (compared)
		comparison = *compared;
	tellObserversOfHistory ();
}

bool ZorvaniController::restoreAsOneStep (const std::function<bool ()>& restore)
{
	const ParamValues before = shownValues ();
	restoringAsStep = true;
	const bool restored = restore ();
	restoringAsStep = false;
	EditStep step;
	for (const auto& [id, value] : before)
		if (isUndoable (id) && differs (value, getParamNormalized (id)))
			step.changes.push_back ({id, value, getParamNormalized (id)});
	if (!step.isEmpty ())
		history.record (std::move (step));
	tellObserversOfHistory ();
	return restored;
}

bool ZorvaniController::undo ()
{
	if (gestureDepth > 0)
		return false;
	const EditStep* step = history.stepBack ();
	if (!step)
		return false;
	takeBack (*step, false);
	return true;
}

bool ZorvaniController::redo ()
{
	if (gestureDepth > 0)
		return false;
	const EditStep* step = history.stepForward ();
	if (!step)
		return false;
	takeBack (*step, true);
	return true;
}

void ZorvaniController::tellObserversOfHistory ()
{
	for (IParameterObserver* observer : observers)
		observer->editHistoryChanged ();
}

//------------------------------------------------------------------------
// A/B compare and randomize

ParamValues ZorvaniController::shownValues () const
{
	ParamValues values;
	for (int32 index = 0; index < parameters.getParameterCount (); ++index)
		if (Parameter* parameter = parameters.getParameterByIndex (index))
		{
			const ParamID id = parameter->getInfo ().id;
			if (!isActionParamId (id))
				values[id] = parameter->getNormalized ();
		}
	return values;
}

void ZorvaniController::switchComparison ()
{
	if (gestureDepth > 0)
		return;
	startGroupEdit ();
	comparisonBeforeGesture = comparison;
	comparison.stored[static_cast<size_t> (comparison.shown)] = shownValues ();
	comparison.shown = 1 - comparison.shown;
	ParamValues& other = comparison.stored[static_cast<size_t> (comparison.shown)];
	if (other.empty ())
		other = comparison.stored[static_cast<size_t> (1 - comparison.shown)];
	const ParamValues target = other;
	applyValues (target);
	finishGroupEdit ();
}

void ZorvaniController::copyComparison (int32 from, int32 to)
{
	if (gestureDepth > 0 || from == to || from < 0 || from > 1 || to < 0 || to > 1)
		return;
	startGroupEdit ();
	comparisonBeforeGesture = comparison;
	ParamValues source = from == comparison.shown || comparison.stored[static_cast<size_t> (from)].empty ()
	                         ? shownValues ()
	                         : comparison.stored[static_cast<size_t> (from)];
	if (to == comparison.shown)
		applyValues (source);
	comparison.stored[static_cast<size_t> (to)] = std::move (source);
	finishGroupEdit ();
}

void ZorvaniController::randomize ()
{
	if (gestureDepth > 0)
		return;
	applyValues (drawRandomValues (randomizeLocks, randomGenerator));
}

} // namespace Zorvani
