// The edit controller as a host meets it: created from the loaded bundle by the
// class the processor names, its parameter list, value texts, MIDI mapping, and
// the processor's saved state handed over with setComponentState.
#include "support/bundle.h"
#include "hosting/controllersession.h"

#include "plugin/cids.h"
#include "plugin/controller.h"
#include "plugin/version.h"
#include "device/devicestate.h"

#include "base/source/fstreamer.h"
#include "public.sdk/source/common/memorystream.h"
#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <gtest/gtest.h>

#include <memory>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Zorvani;

namespace {

// ---------------------------------------------------------------------------
// A processor and its controller, set up from the loaded bundle as a host does.
struct HostedPlugin
{
	// Members are built in declaration order, so the processor session exists before the
	// controller session that is created from it.
	Host::ProcessorSession processor {TestSupport::loadedModule (), kProcessorUID};
	Host::ControllerSession session {TestSupport::loadedModule (), processor};
	// Tests check session.isValid before they use this pointer.
	IEditController* controller () const { return session.getController (); }

	/** Restores bytes into the processor, then hands its saved state to the controller. */
	void restore (const std::vector<uint8>& bytes)
	{
		// The controller gets the processor's own re-serialised state, not the input bytes, as a
		// host hands it over. So anything the processor drops or keeps also shapes what the
		// controller shows.
		ASSERT_TRUE (processor.restoreState (bytes));
		ASSERT_EQ (session.setComponentState (processor.saveState ()), kResultOk);
	}
};

/** A controller made directly, for what a host cannot reach: its observers. */
struct DirectController
{
	// owned adopts the reference that new creates, so the IPtr is the only owner. The
	// constructor's initialize is paired with the destructor's terminate.
	IPtr<ZorvaniController> controller = owned (new ZorvaniController);
	DirectController () { EXPECT_EQ (controller->initialize (Host::hostContext ()), kResultOk); }
	~DirectController () { controller->terminate (); }
};

// Serialises a state through writeTo into memory and returns every written byte. A failed write
// fails the running test.
std::vector<uint8> bytesOf (const DeviceState& state)
{
	MemoryStream stream;
	EXPECT_TRUE (state.writeTo (&stream));
	return TestSupport::readAll (stream);
}

// The const_cast exists only because the stream constructor takes a non-const pointer;
// setComponentState reads the stream.
tresult giveState (IEditController* controller, const std::vector<uint8>& bytes)
{
	MemoryStream stream (const_cast<uint8*> (bytes.data ()), static_cast<TSize> (bytes.size ()));
	return controller->setComponentState (&stream);
}

std::string text (IEditController* controller, ParamID id, ParamValue value)
{
	return Host::valueText (controller, id, value);
}

// Collects normalised values in parameter-list order, a snapshot that later comparisons use to
// show a refused restore changed nothing.
std::vector<ParamValue> allValues (IEditController* controller)
{
	std::vector<ParamValue> values;
	for (int32 i = 0; i < controller->getParameterCount (); ++i)
	{
		ParameterInfo info {};
		controller->getParameterInfo (i, info);
		values.push_back (controller->getParamNormalized (info.id));
	}
	return values;
}

/** A state that differs from the defaults in every block. */
DeviceState sampleState ()
{
	// Each assignment moves a different block off its default: channel modes, chip switches and
	// levels, voices, gates and the editor. A restore that skips any block therefore shows.
	DeviceState state;
	state.channelUnison[5] = true;
	state.chips[2].switches[2] = true;
	state.chips[0].volume = 0.25;
	state.chips[3].envPeriod = 0.75;
	state.voices[4].transpose = 1.0;
	state.voices[1].noteChannel = 7;
	state.gates[3].mode = 2;
	state.gates[11].length = 200;
	state.editorZoom = 1.5;
	state.editorPage = 1;
	return state;
}

// When controller is set, the observer also reads the value back during the callback. That shows
// whether the controller stores a value before it notifies.
struct RecordingObserver : IParameterObserver
{
	std::vector<std::pair<ParamID, ParamValue>> changes;
	std::vector<ParamValue> storedDuringCall;
	int restored = 0;
	IEditController* controller = nullptr;

	void parameterChanged (ParamID id, ParamValue value) override
	{
		changes.emplace_back (id, value);
		if (controller)
			storedDuringCall.push_back (controller->getParamNormalized (id));
	}
	// Counts whole-state restores apart from per-parameter changes; a restore is expected to raise
	// only this one.
	void componentStateRestored () override { ++restored; }
};

// ---------------------------------------------------------------------------
// The parameter table as the host must see it, position by position.
struct ExpectedParameter
{
	ParamID id;
	std::string title;
	// For a list, the range fields stay at 0 and stepCount comes from the entry count.
	std::vector<std::string> entries; // a list parameter when not empty
	double minimum = 0, maximum = 1, defaultPlain = 0;
	int32 stepCount = 0;
	std::string units;
};

// The host order is four actions, 16 channel modes, 4 chips of 13, 12 voices of 3 and 12 gates of
// 7, so 4 + 16 + 52 + 36 + 84 = 192 positions.
std::vector<ExpectedParameter> expectedTable ()
{
	std::vector<ExpectedParameter> table;
	// A list of n entries has n - 1 steps, so a two-entry switch gets stepCount 1.
	auto list = [&] (ParamID id, const std::string& title, std::vector<std::string> entries) {
		table.push_back ({id, title, entries, 0, 0, 0, static_cast<int32> (entries.size ()) - 1, ""});
	};
	// A step count of 0 marks a continuous range, such as Env Period or Gate Length.
	auto range = [&] (ParamID id, const std::string& title, double minimum, double maximum, double defaultPlain,
	                  int32 steps, const std::string& units = "") {
		table.push_back ({id, title, {}, minimum, maximum, defaultPlain, steps, units});
	};
	list (30, "Send Config", {"Idle", "Send"});
	range (31, "Slot", 1, 8, 1, 7);
	list (32, "Load Slot", {"Idle", "Load"});
	list (33, "Save Slot", {"Idle", "Save"});
	for (int i = 0; i < 16; ++i)
		list (10 + i, "Channel " + std::to_string (i + 1) + " Mode", {"Poly", "Unison"});
	const char* switches[] = {"Env to A",   "Env to B",     "Env to C",   "Env Hold",   "Env Alternate",
	                          "Env Attack", "Env Continue", "Noise to A", "Noise to B", "Noise to C"};
	for (ParamID chip = 1; chip <= 4; ++chip)
	{
		std::string prefix = "Chip " + std::to_string (chip) + " ";
		// Chip IDs are 100 × chip + field, so chip 2's fourth switch, "Env Hold", is 204.
		for (ParamID field = 1; field <= 10; ++field)
			list (100 * chip + field, prefix + switches[field - 1], {"Off", "On"});
		range (100 * chip + 11, prefix + "Env Period", 0, 13005, 0, 0);
		range (100 * chip + 12, prefix + "Noise Period", 0, 31, 0, 31);
		range (100 * chip + 13, prefix + "Volume", 0, 100, 100, 100, "%");
	}
	// The index is split into a row digit and a column letter: 0 gives "1A", 4 gives "2B" and 11
	// gives "4C".
	auto label = [] (int index) { return std::string {char ('1' + index / 3), char ('A' + index % 3)}; };
	for (int v = 0; v < 12; ++v)
	{
		// Voices list field 4 (Note Channel) before fields 1 and 2. Field 3 has no published
		// parameter.
		ParamID base = 1000 + 50 * static_cast<ParamID> (v);
		std::string prefix = "Voice " + label (v) + " ";
		range (base + 4, prefix + "Note Channel", 1, 12, 1, 11);
		range (base + 1, prefix + "Transpose", -12, 12, 0, 24, "semi");
		range (base + 2, prefix + "Detune", -63, 64, 0, 127);
	}
	for (int g = 0; g < 12; ++g)
	{
		ParamID base = 2000 + 50 * static_cast<ParamID> (g);
		std::string prefix = "Gate " + label (g) + " ";
		list (base + 1, prefix + "Mode", {"Voice", "Clock", "Note"});
		// The AY Voice default depends on the gate, so gate g starts on voice g + 1.
		range (base + 2, prefix + "AY Voice", 1, 12, g + 1, 11);
		range (base + 3, prefix + "Clock Div", 1, 32, 1, 0);
		range (base + 4, prefix + "Note Channel", 1, 16, 10, 15);
		range (base + 5, prefix + "Note", 0, 127, 36, 127);
		range (base + 6, prefix + "Gate Length", 0, 250, 0, 0, "ms");
		range (base + 7, prefix + "Min Velocity", 1, 127, 1, 0);
	}
	return table;
}

// ---------------------------------------------------------------------------
// How each kind of parameter travels: the processor's value in device units
// for grid index k, and the plain value and text the controller must show.
struct GridKind
{
	const char* name;
	int32 count; // chips, voices, gates or channels
	std::function<ParamID (int32 index)> id;
	// Grid values run over k = 0..gridSize-1. plain and shown give the controller's expected plain
	// value and text for each k, store writes the device value, and storedPlain turns a state back
	// into the plain value.
	int32 gridSize;
	std::function<double (int32 k)> plain;
	std::function<std::string (int32 k)> shown;
	std::function<void (DeviceState&, int32 index, int32 k)> store;
	std::function<double (const DeviceState&, int32 index)> storedPlain;
};

std::string number (int32 k) { return std::to_string (k); }

std::vector<GridKind> gridKinds ()
{
	// Returns a lookup that turns grid index k into that list entry's text.
	auto entry = [] (std::vector<std::string> entries) {
		return [entries] (int32 k) { return entries[static_cast<size_t> (k)]; };
	};
	auto chipId = [] (ParamID field) {
		return [field] (int32 c) { return 100 * static_cast<ParamID> (c + 1) + field; };
	};
	auto voiceId = [] (ParamID field) {
		return [field] (int32 v) { return 1000 + 50 * static_cast<ParamID> (v) + field; };
	};
	auto gateId = [] (ParamID field) {
		return [field] (int32 g) { return 2000 + 50 * static_cast<ParamID> (g) + field; };
	};
	// Pairs a plain-value and a text function offset by the range's minimum. For from(-12), k = 0
	// gives -12.0 and "-12", and k = 24 gives 12.
	auto from = [] (int32 minimum) {
		return std::make_pair ([minimum] (int32 k) { return double (minimum + k); },
		                       [minimum] (int32 k) { return number (minimum + k); });
	};
	auto p0 = from (0), p1 = from (1), pT = from (-12), pD = from (-63);
	// The counts add to 16 + 40 + 12 + 36 + 84 = 188, which is every parameter but the four
	// actions. Each store writes k / (gridSize - 1) as the device value. For chip switches, index
	// i maps to chip i/10 and field i%10 + 1, so i = 13 is ID 204.
	return {
	    {"channel mode", 16, [] (int32 i) { return ParamID (10 + i); }, 2, p0.first, entry ({"Poly", "Unison"}),
	     [] (DeviceState& s, int32 i, int32 k) { s.channelUnison[i] = k == 1; },
	     [] (const DeviceState& s, int32 i) { return s.channelUnison[i] ? 1.0 : 0.0; }},
	    {"chip switch", 40, [] (int32 i) { return 100 * ParamID (i / 10 + 1) + ParamID (i % 10 + 1); }, 2, p0.first,
	     entry ({"Off", "On"}), [] (DeviceState& s, int32 i, int32 k) { s.chips[i / 10].switches[i % 10] = k == 1; },
	     [] (const DeviceState& s, int32 i) { return s.chips[i / 10].switches[i % 10] ? 1.0 : 0.0; }},
	    {"Env Period", 4, chipId (11), 13006, p0.first, p0.second,
	     [] (DeviceState& s, int32 c, int32 k) { s.chips[c].envPeriod = k / 13005.0; },
	     [] (const DeviceState& s, int32 c) { return s.chips[c].envPeriod * 13005; }},
	    {"Noise Period", 4, chipId (12), 32, p0.first, p0.second,
	     [] (DeviceState& s, int32 c, int32 k) { s.chips[c].noisePeriod = k / 31.0; },
	     [] (const DeviceState& s, int32 c) { return s.chips[c].noisePeriod * 31; }},
	    {"Volume", 4, chipId (13), 101, p0.first, p0.second,
	     [] (DeviceState& s, int32 c, int32 k) { s.chips[c].volume = k / 100.0; },
	     [] (const DeviceState& s, int32 c) { return s.chips[c].volume * 100; }},
	    {"voice Note Channel", 12, voiceId (4), 12, p1.first, p1.second,
	     [] (DeviceState& s, int32 v, int32 k) { s.voices[v].noteChannel = k + 1; },
	     [] (const DeviceState& s, int32 v) { return double (s.voices[v].noteChannel); }},
	    {"Transpose", 12, voiceId (1), 25, pT.first, pT.second,
	     [] (DeviceState& s, int32 v, int32 k) { s.voices[v].transpose = k / 24.0; },
	     [] (const DeviceState& s, int32 v) { return s.voices[v].transpose * 24 - 12; }},
	    {"Detune", 12, voiceId (2), 128, pD.first, pD.second,
	     [] (DeviceState& s, int32 v, int32 k) { s.voices[v].detune = k / 127.0; },
	     [] (const DeviceState& s, int32 v) { return s.voices[v].detune * 127 - 63; }},
	    {"gate Mode", 12, gateId (1), 3, p0.first, entry ({"Voice", "Clock", "Note"}),
	     [] (DeviceState& s, int32 g, int32 k) { s.gates[g].mode = k; },
	     [] (const DeviceState& s, int32 g) { return double (s.gates[g].mode); }},
	    {"AY Voice", 12, gateId (2), 12, p1.first, p1.second,
	     [] (DeviceState& s, int32 g, int32 k) { s.gates[g].ayVoice = k + 1; },
	     [] (const DeviceState& s, int32 g) { return double (s.gates[g].ayVoice); }},
	    {"Clock Div", 12, gateId (3), 32, p1.first, p1.second,
	     [] (DeviceState& s, int32 g, int32 k) { s.gates[g].clockDiv = k + 1; },
	     [] (const DeviceState& s, int32 g) { return double (s.gates[g].clockDiv); }},
	    {"gate Note Channel", 12, gateId (4), 16, p1.first, p1.second,
	     [] (DeviceState& s, int32 g, int32 k) { s.gates[g].noteChannel = k + 1; },
	     [] (const DeviceState& s, int32 g) { return double (s.gates[g].noteChannel); }},
	    {"Note", 12, gateId (5), 128, p0.first, p0.second,
	     [] (DeviceState& s, int32 g, int32 k) { s.gates[g].note = k; },
	     [] (const DeviceState& s, int32 g) { return double (s.gates[g].note); }},
	    {"Gate Length", 12, gateId (6), 251, p0.first, p0.second,
	     [] (DeviceState& s, int32 g, int32 k) { s.gates[g].length = k; },
	     [] (const DeviceState& s, int32 g) { return double (s.gates[g].length); }},
	    {"Min Velocity", 12, gateId (7), 127, p1.first, p1.second,
	     [] (DeviceState& s, int32 g, int32 k) { s.gates[g].minVelocity = k + 1; },
	     [] (const DeviceState& s, int32 g) { return double (s.gates[g].minVelocity); }},
	};
}

/** Collects the first mismatches of a long sweep instead of thousands of failures. */
struct Mismatches
{
	// Only the first 20 texts are kept, while total counts every mismatch, so the report stays
	// short even over thousands of misses.
	std::vector<std::string> found;
	int total = 0;
	void add (const std::string& what)
	{
		if (found.size () < 20)
			found.push_back (what);
		++total;
	}
	std::string report () const
	{
		std::string out = std::to_string (total) + " mismatches:";
		for (const auto& line : found)
			out += "\n  " + line;
		return out;
	}
};

} // namespace

// ---------------------------------------------------------------------------
TEST (ControllerClass, IsClassOneAndTheProcessorNamesIt)
{
	IPluginFactory* factory = TestSupport::loadedModule ().getFactory ();
	// Two classes, with the controller at index 1 and index 0 left to the processor.
	EXPECT_EQ (factory->countClasses (), 2);
	FUnknownPtr<IPluginFactory2> factory2 (factory);
	ASSERT_TRUE (factory2);
	PClassInfo2 info {};
	ASSERT_EQ (factory2->getClassInfo2 (1, &info), kResultOk);
	EXPECT_TRUE (FUID::fromTUID (info.cid) == kControllerUID);
	EXPECT_STREQ (info.category, "Component Controller Class");
	EXPECT_STREQ (info.name, "ZorvaniController");
	EXPECT_STREQ (info.subCategories, "");
	EXPECT_STREQ (info.vendor, "");
	EXPECT_STREQ (info.version, ZORVANI_VERSION_STR);
	EXPECT_STREQ (info.sdkVersion, kVstVersionString);
	EXPECT_EQ (info.classFlags, 0u);
	EXPECT_EQ (info.cardinality, PClassInfo::kManyInstances);

	HostedPlugin plugin;
	ASSERT_TRUE (plugin.session.isValid ());
	// A host can reach MIDI mapping, IEditController2 and unit info on the controller, and it
	// offers no program lists.
	EXPECT_TRUE (FUnknownPtr<IMidiMapping> (plugin.controller ()));
	EXPECT_TRUE (FUnknownPtr<IEditController2> (plugin.controller ()));
	FUnknownPtr<IUnitInfo> units (plugin.controller ());
	ASSERT_TRUE (units);
	EXPECT_EQ (units->getProgramListCount (), 0);
	// The controller's own state holds the editor's zoom and page and the cable's pace, nothing of
	// the device.
	MemoryStream stream;
	EXPECT_EQ (plugin.controller ()->getState (&stream), kResultOk);
	// Twenty bytes: an int32 version, a double zoom, an int32 page and a uint32 pace.
	EXPECT_EQ (TestSupport::readAll (stream).size (), 20u);
}

TEST (Parameters, HostSeesTheTableInOrder)
{
	HostedPlugin plugin;
	ASSERT_TRUE (plugin.session.isValid ());
	IEditController* controller = plugin.controller ();
	const std::vector<ExpectedParameter> table = expectedTable ();
	ASSERT_EQ (table.size (), 192u);
	ASSERT_EQ (controller->getParameterCount (), 192);

	const DeviceState defaults;
	// SCOPED_TRACE tags each failure with the one-based position and the expected title.
	for (int32 index = 0; index < 192; ++index)
	{
		const ExpectedParameter& expected = table[static_cast<size_t> (index)];
		SCOPED_TRACE ("position " + std::to_string (index + 1) + " \"" + expected.title + "\"");
		ParameterInfo info {};
		ASSERT_EQ (controller->getParameterInfo (index, info), kResultOk);
		EXPECT_EQ (info.id, expected.id);
		EXPECT_EQ (Host::toUtf8 (info.title), expected.title);
		EXPECT_EQ (Host::toUtf8 (info.shortTitle), "");
		EXPECT_EQ (Host::toUtf8 (info.units), expected.units);
		EXPECT_EQ (info.stepCount, expected.stepCount);
		EXPECT_EQ (info.unitId, kRootUnitId);
		bool isList = !expected.entries.empty ();
		EXPECT_EQ (info.flags,
		           isList ? ParameterInfo::kCanAutomate | ParameterInfo::kIsList : ParameterInfo::kCanAutomate);
		if (isList)
		{
			EXPECT_EQ (info.defaultNormalizedValue, 0.0);
			// List entry k sits at normalised k / stepCount, so the three gate modes sit at 0, 0.5
			// and 1.0.
			for (size_t k = 0; k < expected.entries.size (); ++k)
				EXPECT_EQ (text (controller, info.id, double (k) / info.stepCount), expected.entries[k]);
		}
		else
		{
			// For a range, normalised 0 and 1 give its ends, and the default shows as the integer
			// of its plain value, such as "100" for a chip volume.
			EXPECT_DOUBLE_EQ (controller->normalizedParamToPlain (info.id, 0.), expected.minimum);
			EXPECT_DOUBLE_EQ (controller->normalizedParamToPlain (info.id, 1.), expected.maximum);
			EXPECT_NEAR (controller->normalizedParamToPlain (info.id, info.defaultNormalizedValue),
			             expected.defaultPlain, 1e-9);
			EXPECT_EQ (text (controller, info.id, info.defaultNormalizedValue),
			           std::to_string (static_cast<int> (expected.defaultPlain)));
		}
		// The processor starts from the same defaults, and the controller shows them.
		bool held = false;
		// Actions are not held by the device state, so held stays false for them and only device
		// values are compared with the processor's defaults.
		ParamValue processorDefault = defaults.getNormalized (info.id, &held);
		if (held)
		{
			EXPECT_DOUBLE_EQ (info.defaultNormalizedValue, processorDefault);
		}
		EXPECT_DOUBLE_EQ (controller->getParamNormalized (info.id), info.defaultNormalizedValue);
	}
	// An index beyond the list is refused, not thrown back at the host.
	for (int32 index : {192, -1, 100000})
	{
		ParameterInfo beyond {};
		EXPECT_EQ (controller->getParameterInfo (index, beyond), kResultFalse) << index;
	}
}

TEST (Parameters, ValueTextsAHostShows)
{
	HostedPlugin plugin;
	ASSERT_TRUE (plugin.session.isValid ());
	const double nan = std::numeric_limits<double>::quiet_NaN ();
	// Worked values: ID 113 spans 0..100, so 0.5 shows 50. Detune spans -63..64, so 63/127 shows
	// 0. Gate Note Channel spans 1..16 with 15 steps, so 0.6 gives 1 + 9 = 10. Gate Length spans
	// 0..250, so 0.5 shows 125.
	struct Case
	{
		ParamID id;
		ParamValue value;
		const char* shown;
	} cases[] = {
	    {113, 0.5, "50"},
	    {113, 1.0, "100"},
	    {1001, 0.0, "-12"},
	    {1001, 1.0, "12"},
	    {1001, 0.5, "0"},
	    {1002, 63.0 / 127, "0"},
	    {1002, 0.0, "-63"},
	    {1002, 1.0, "64"},
	    {2001, 0.0, "Voice"},
	    {2001, 0.5, "Clock"},
	    {2001, 1.0, "Note"},
	    {31, 1.0, "8"},
	    {111, 1.0, "13005"},
	    {111, 0.0, "0"},
	    {2003, 1.0, "32"},
	    {2006, 0.5, "125"},
	    {2007, 1.0, "127"},
	    {1004, 1.0, "12"},
	    {2004, 0.6, "10"},
	    {10, 1.0, "Unison"},
	    {101, 1.0, "On"},
	    {30, 1.0, "Send"},
	    {33, 1.0, "Save"},
	    // Values beyond 0..1 (observers hear values as the host sent them) show
	    // the nearest end instead of reaching the SDK's list index or integer cast.
	    {2001, -0.5, "Voice"},
	    {2001, 1.5, "Note"},
	    {113, -0.5, "0"},
	    {1001, nan, "-12"},
	    {10, -1.0, "Poly"},
	};
	for (const Case& c : cases)
		EXPECT_EQ (text (plugin.controller (), c.id, c.value), c.shown) << "id " << c.id << " value " << c.value;

	String128 untouched {};
	// ID 1003 is the unpublished voice field and 34 matches no parameter. Both are refused.
	EXPECT_EQ (plugin.controller ()->getParamStringByValue (1003, 0.5, untouched), kResultFalse); // held, not published
	EXPECT_EQ (plugin.controller ()->getParamStringByValue (34, 0.5, untouched), kResultFalse);
}

TEST (Parameters, TypedTextConvertsBack)
{
	HostedPlugin plugin;
	ASSERT_TRUE (plugin.session.isValid ());
	// Worked values: "6502.5" on Env Period gives 6502.5/13005 = 0.5. "+6semi" on Transpose gives
	// (6 + 12)/24 = 0.75. "0" on Clock Div, whose range starts at 1, gives 0.0, and "300" on Gate
	// Length gives 1.0.
	struct Case
	{
		ParamID id;
		const char* typed;
		bool accepted;
		ParamValue value;
	} cases[] = {
	    {113, "50", true, 0.5},
	    {1001, "-12", true, 0.0},
	    {1001, "12", true, 1.0},
	    {1002, "0", true, 63.0 / 127},
	    {2001, "Clock", true, 0.5},
	    {2001, "Note", true, 1.0},
	    {10, "Unison", true, 1.0},
	    {31, "8", true, 1.0},
	    {2005, "36", true, 36.0 / 127},
	    {111, "6502.5", true, 0.5},
	    {2006, "300", true, 1.0},
	    {2003, "0", true, 0.0},
	    // A stepped range does not clamp typed values in the SDK: the controller
	    // still answers a normalised value.
	    {113, "200", true, 1.0},
	    {1001, "-20", true, 0.0},
	    {2005, "999", true, 1.0},
	    {113, "loud", false, 0},
	    {2001, "Drum", false, 0},
	    {34, "1", false, 0},
	    // What users type around a number still reads as that number.
	    {113, " 50 ", true, 0.5},
	    {113, "50 %", true, 0.5},
	    {1001, "+6semi", true, 0.75},
	    {111, " 6502.5 ", true, 0.5},
	    {111, ".5", true, 0.5 / 13005},
	    {2006, "125ms", true, 0.5},
	    // Text that is no finite decimal number is no value, whatever sscanf makes of it.
	    {111, "nan", false, 0},
	    {111, "-NaN", false, 0},
	    {111, "inf", false, 0},
	    {111, "-Infinity", false, 0},
	    {111, "0x1p3", false, 0},
	    {111, " -0X10", false, 0},
	    {111, "1e999", false, 0},
	    {113, "0x32", false, 0},
	    {113, "99999999999999999999", false, 0},
	    {2006, "nan", false, 0},
	};
	for (const Case& c : cases)
	{
		String128 typed {};
		UString (typed, str16BufferSize (String128)).fromAscii (c.typed);
		// The sentinel -7.0 shows whether a refusal left the output untouched.
		ParamValue value = -7.0;
		tresult result = plugin.controller ()->getParamValueByString (c.id, typed, value);
		EXPECT_EQ (result == kResultOk, c.accepted) << "id " << c.id << " \"" << c.typed << "\"";
		EXPECT_DOUBLE_EQ (value, c.accepted ? c.value : -7.0) << "id " << c.id << " \"" << c.typed << "\"";
	}
	// Text that is not valid UTF-16 is refused, not thrown back at the host.
	TChar broken[] = {u'1', 0xDC00, u'2', 0};
	// 0xDC00 is a lone low surrogate, which has no UTF-16 decoding.
	ParamValue value = -7.0;
	EXPECT_EQ (plugin.controller ()->getParamValueByString (113, broken, value), kResultFalse);
	EXPECT_EQ (value, -7.0);

	// A String128 filled to its end has no terminator: the 128 units are the text and
	// nothing after them is read (the buffer below ends there, so ASan sees any overread).
	std::unique_ptr<TChar[]> full (new TChar[128]);
	// The buffer holds 126 zeros then "50", which reads as 50 and so as 0.5 on a 0..100 volume.
	// The array holds exactly 128 units, so any read past them leaves the allocation.
	std::fill_n (full.get (), 126, TChar (u'0'));
	full[126] = u'5';
	full[127] = u'0';
	value = -7.0;
	EXPECT_EQ (plugin.controller ()->getParamValueByString (113, full.get (), value), kResultOk);
	EXPECT_DOUBLE_EQ (value, 0.5);
}

TEST (HostRoundTrip, ControllerFollowsTheProcessorOnEveryGridValue)
{
	HostedPlugin plugin;
	ASSERT_TRUE (plugin.session.isValid ());
	IEditController* controller = plugin.controller ();
	const std::vector<GridKind> kinds = gridKinds ();
	// Rounds run to the largest grid size, 13006 for Env Period. Kinds with smaller grids stop
	// once round reaches their size.
	int32 rounds = 0;
	int32 covered = 0;
	for (const GridKind& kind : kinds)
	{
		rounds = std::max (rounds, kind.gridSize);
		covered += kind.count;
	}
	// The four actions are the only parameters outside the sweep.
	ASSERT_EQ (covered + 4, 192) << "every parameter but the four actions is swept";

	Mismatches mismatches;
	for (int32 round = 0; round < rounds; ++round)
	{
		// Each parameter of a kind takes a different grid value, so that a
		// value landing on a neighbour's identifier shows.
		DeviceState state;
		for (const GridKind& kind : kinds)
			for (int32 index = 0; round < kind.gridSize && index < kind.count; ++index)
				kind.store (state, index, (round + index) % kind.gridSize);
		plugin.restore (bytesOf (state));

		for (const GridKind& kind : kinds)
			for (int32 index = 0; round < kind.gridSize && index < kind.count; ++index)
			{
				int32 k = (round + index) % kind.gridSize;
				ParamID id = kind.id (index);
				ParamValue value = controller->getParamNormalized (id);
				std::string where = std::string (kind.name) + " id " + std::to_string (id) + " k " + number (k);
				// Plain values may differ by at most 1e-9. The round trip through normalised
				// values and back to plain is not exact in floating point.
				if (std::fabs (controller->normalizedParamToPlain (id, value) - kind.plain (k)) > 1e-9)
					mismatches.add (where + ": controller plain " +
					                std::to_string (controller->normalizedParamToPlain (id, value)));
				if (text (controller, id, value) != kind.shown (k))
					mismatches.add (where + ": shown \"" + text (controller, id, value) + "\"");
				// The other way: the host moves the parameter to that plain value
				// and the processor derives the same value from it.
				DeviceState derived;
				// A state built only from the controller's plain-to-normalised conversion must
				// store the same plain value, which checks the host-to-processor direction.
				derived.setNormalized (id, controller->plainParamToNormalized (id, kind.plain (k)));
				if (std::fabs (kind.storedPlain (derived, index) - kind.plain (k)) > 1e-9)
					mismatches.add (where + ": processor derives " +
					                std::to_string (kind.storedPlain (derived, index)));
			}
	}
	EXPECT_EQ (mismatches.total, 0) << mismatches.report ();
}

TEST (HostRoundTrip, OlderStreamKeepsWhatItDoesNotCarryOnBothSides)
{
	// A version-3 stream carries no gates and no page: the processor keeps its
	// own, and the controller must keep showing those same values.
	HostedPlugin plugin;
	ASSERT_TRUE (plugin.session.isValid ());
	DeviceState changed = sampleState ();
	// A clock divider of 9 differs from the default of 1. It must survive a restore from a stream
	// too old to hold gates.
	changed.gates[0].clockDiv = 9;
	plugin.restore (bytesOf (changed));

	// Byte 0 is set to version 3 and the stream is cut short. The same bytes go to both processor
	// and controller, bypassing the processor's re-save.
	std::vector<uint8> older = bytesOf (DeviceState ());
	older[0] = 3;
	older.resize (564);
	ASSERT_TRUE (plugin.processor.restoreState (older));
	ASSERT_EQ (plugin.session.setComponentState (older), kResultOk);

	std::vector<uint8> saved = plugin.processor.saveState ();
	MemoryStream stream (saved.data (), static_cast<TSize> (saved.size ()));
	DeviceState processorState;
	ASSERT_TRUE (processorState.readFrom (&stream));
	// Every held parameter on the controller must equal the processor's saved value, including
	// fields the older stream left out.
	EXPECT_EQ (processorState.gates[0].clockDiv, 9);
	for (int32 index = 0; index < plugin.controller ()->getParameterCount (); ++index)
	{
		ParameterInfo info {};
		plugin.controller ()->getParameterInfo (index, info);
		bool held = false;
		ParamValue expected = processorState.getNormalized (info.id, &held);
		if (held)
		{
			EXPECT_DOUBLE_EQ (plugin.controller ()->getParamNormalized (info.id), expected) << "id " << info.id;
		}
	}
}

TEST (ControllerState, RestoreNotifiesOnceAndTakesTheEditorValues)
{
	DirectController direct;
	ZorvaniController& controller = *direct.controller;
	RecordingObserver observer;
	controller.addParameterObserver (&observer);
	// The actions are no device values: a restore leaves them alone.
	const std::pair<ParamID, ParamValue> actions[] = {{30, 1.0}, {31, 3.0 / 7}, {32, 1.0}, {33, 1.0}};
	for (const auto& action : actions)
		controller.setParamNormalized (action.first, action.second);
	// Clearing leaves only what the restore itself reports.
	observer.changes.clear ();

	const DeviceState sample = sampleState ();
	ASSERT_EQ (giveState (&controller, bytesOf (sample)), kResultOk);
	EXPECT_TRUE (observer.changes.empty ());
	EXPECT_EQ (observer.restored, 1);
	EXPECT_EQ (controller.editorZoom, 1.5);
	EXPECT_EQ (controller.editorPage, 1);
	// The IDs decode as follows: 15 is channel 6's mode, and 303 is chip 3's third switch. 1054 is
	// voice 2's note channel, where 7 on the 1..12 range gives 6/11. 2151 is gate 4's mode, where
	// 2 of 0..2 gives 1.0.
	EXPECT_EQ (controller.getParamNormalized (15), 1.0);  // channel 6 Unison
	EXPECT_EQ (controller.getParamNormalized (303), 1.0); // chip 3 Env to C
	EXPECT_EQ (controller.getParamNormalized (113), 0.25);
	EXPECT_EQ (controller.getParamNormalized (1054), 6.0 / 11);
	EXPECT_EQ (controller.getParamNormalized (2151), 1.0);
	for (const auto& action : actions)
		EXPECT_EQ (controller.getParamNormalized (action.first), action.second) << "id " << action.first;

	// After a restore, a single set still notifies as usual.
	ASSERT_EQ (controller.setParamNormalized (113, 0.5), kResultOk);
	ASSERT_EQ (observer.changes.size (), 1u);
	EXPECT_EQ (observer.changes[0], std::make_pair (ParamID (113), 0.5));
	controller.removeParameterObserver (&observer);
}

TEST (ControllerState, DamagedStreamChangesNothingAndCallsNoObserver)
{
	DirectController direct;
	ZorvaniController& controller = *direct.controller;
	ASSERT_EQ (giveState (&controller, bytesOf (sampleState ())), kResultOk);
	const std::vector<ParamValue> before = allValues (&controller);
	RecordingObserver observer;
	controller.addParameterObserver (&observer);

	DeviceState other;
	other.chips[0].volume = 0.0;
	other.voices[0].transpose = 0.0;
	other.gates[11].note = 99;
	other.editorZoom = 2.0;
	const std::vector<uint8> valid = bytesOf (other);
	std::vector<std::vector<uint8>> damaged;
	// Every prefix of a valid stream, from empty to one byte short, plus a future version, must be
	// refused.
	for (size_t length = 0; length < valid.size (); ++length)
		damaged.emplace_back (valid.begin (), valid.begin () + static_cast<std::ptrdiff_t> (length));
	std::vector<uint8> future = valid;
	future[0] = 5;
	damaged.push_back (future);

	for (const auto& bytes : damaged)
	{
		EXPECT_EQ (giveState (&controller, bytes), kResultFalse) << bytes.size () << " bytes";
		// A refusal must leave every parameter as it was, so the stream is read in full before
		// anything is stored.
		EXPECT_EQ (allValues (&controller), before) << bytes.size () << " bytes";
	}
	EXPECT_EQ (controller.setComponentState (nullptr), kResultFalse);
	// The editor values from the last good restore survive every refusal, including a null stream.
	EXPECT_EQ (controller.editorZoom, 1.5);
	EXPECT_EQ (controller.editorPage, 1);
	EXPECT_TRUE (observer.changes.empty ());
	EXPECT_EQ (observer.restored, 0);
	controller.removeParameterObserver (&observer);
}

/** The controller's own state: version, zoom, page and, from version 2 on, the cable's pace. */
std::vector<uint8> ownStateBytes (int32 version, double zoom, int32 page, uint32 pace = 0)
{
	MemoryStream stream;
	IBStreamer streamer (&stream, kLittleEndian);
	streamer.writeInt32 (version);
	streamer.writeDouble (zoom);
	streamer.writeInt32 (page);
	if (version >= 2)
		streamer.writeInt32u (pace);
	return TestSupport::readAll (stream);
}

// setState carries the controller's own state, while giveState uses setComponentState for the
// processor's.
tresult giveOwnState (IEditController* controller, const std::vector<uint8>& bytes)
{
	MemoryStream stream (const_cast<uint8*> (bytes.data ()), static_cast<TSize> (bytes.size ()));
	return controller->setState (&stream);
}

TEST (ControllerState, OwnStateCarriesTheEditorZoomAndPage)
{
	HostedPlugin plugin;
	ASSERT_TRUE (plugin.session.isValid ());
	IEditController* controller = plugin.controller ();
	// A version-2 state is written back byte for byte.
	const std::vector<uint8> chosen = ownStateBytes (2, 1.5, 1, 3125);
	ASSERT_EQ (giveOwnState (controller, chosen), kResultOk);
	MemoryStream saved;
	ASSERT_EQ (controller->getState (&saved), kResultOk);
	EXPECT_EQ (TestSupport::readAll (saved), chosen) << "written back as read";
	// A project saved before the pace existed keeps its zoom and page, and no pace.
	ASSERT_EQ (giveOwnState (controller, ownStateBytes (1, 0.75, 0)), kResultOk);
	MemoryStream older;
	ASSERT_EQ (controller->getState (&older), kResultOk);
	// A version-1 state is saved back as version 2 with pace 0.
	EXPECT_EQ (TestSupport::readAll (older), ownStateBytes (2, 0.75, 0, 0));
	EXPECT_EQ (controller->getState (nullptr), kResultFalse);
}

TEST (ControllerState, BadOwnStateChangesNothingAndCallsNoObserver)
{
	DirectController direct;
	ZorvaniController& controller = *direct.controller;
	// Pace starts at 0 because a version-1 state carries none.
	ASSERT_EQ (giveOwnState (&controller, ownStateBytes (1, 1.5, 1)), kResultOk);
	RecordingObserver observer;
	controller.addParameterObserver (&observer);

	const std::vector<uint8> valid = ownStateBytes (1, 0.75, 0);
	std::vector<std::vector<uint8>> refused;
	for (size_t length = 0; length < valid.size (); ++length)
		refused.emplace_back (valid.begin (), valid.begin () + static_cast<std::ptrdiff_t> (length));
	// Versions 0 and -1 lie below the supported range, and 3 lies above it.
	for (int32 version : {0, 3, -1})
		refused.push_back (ownStateBytes (version, 0.75, 0));
	std::vector<uint8> paceCut = ownStateBytes (2, 0.75, 0, 3125);
	paceCut.pop_back ();
	refused.push_back (paceCut);
	// One byte per second above the largest pace accepted.
	refused.push_back (ownStateBytes (2, 0.75, 0, 1000001)); // beyond any cable
	// Zoom of 0, a negative zoom, 4.5 and NaN are refused, while 0.75 through 4.0 are taken. Pages
	// outside 0..1 are refused.
	for (double zoom : {0.0, -1.0, 4.5, std::numeric_limits<double>::quiet_NaN ()})
		refused.push_back (ownStateBytes (1, zoom, 0));
	for (int32 page : {-1, 2})
		refused.push_back (ownStateBytes (1, 0.75, page));
	for (const auto& bytes : refused)
	{
		EXPECT_EQ (giveOwnState (&controller, bytes), kResultFalse) << ::testing::PrintToString (bytes);
		EXPECT_EQ (controller.editorZoom, 1.5);
		EXPECT_EQ (controller.editorPage, 1);
		EXPECT_EQ (controller.cablePace (), 0u);
	}
	EXPECT_EQ (controller.setState (nullptr), kResultFalse);
	EXPECT_EQ (observer.restored, 0);

	// A good one is taken, and an open editor hears of it once.
	ASSERT_EQ (giveOwnState (&controller, ownStateBytes (1, 4.0, 0)), kResultOk);
	EXPECT_EQ (controller.editorZoom, 4.0);
	EXPECT_EQ (controller.editorPage, 0);
	EXPECT_EQ (observer.restored, 1);
	EXPECT_TRUE (observer.changes.empty ());
	controller.removeParameterObserver (&observer);
}

TEST (ControllerState, ParametersReadBackAsTheDeviceStateTheyCameFrom)
{
	HostedPlugin plugin;
	ASSERT_TRUE (plugin.session.isValid ());
	DeviceState sample = sampleState ();
	plugin.restore (bytesOf (sample));
	// Rebuilds a device state from the controller's published values alone.
	DeviceState shown = deviceStateOfParameters (*plugin.controller ());
	// Everything but the editor's values and the unregistered voice field, which keep their defaults.
	sample.editorZoom = 1.0;
	sample.editorPage = 0;
	EXPECT_EQ (bytesOf (shown), bytesOf (sample));
}

TEST (Observers, AreToldOfEveryChangeAsReceived)
{
	DirectController direct;
	ZorvaniController& controller = *direct.controller;
	RecordingObserver twice, once;
	twice.controller = &controller;
	// Registering the same observer twice gives it two calls per change, not one.
	controller.addParameterObserver (&twice);
	controller.addParameterObserver (&once);
	controller.addParameterObserver (&twice);

	// Stored clamped and reported as stored; an observer that asks during the
	// call already reads the stored value.
	ASSERT_EQ (controller.setParamNormalized (113, 1.5), kResultOk);
	// The stored value equals what observers heard, and storedDuringCall shows the store happens
	// before the notification.
	EXPECT_EQ (controller.getParamNormalized (113), 1.0);
	EXPECT_EQ (twice.changes, (std::vector<std::pair<ParamID, ParamValue>> {{113, 1.0}, {113, 1.0}}));
	EXPECT_EQ (twice.storedDuringCall, (std::vector<ParamValue> {1.0, 1.0}));
	EXPECT_EQ (once.changes, (std::vector<std::pair<ParamID, ParamValue>> {{113, 1.0}}));

	// A value that is not a number is stored as 0, never kept in the parameter,
	// and never reaches an observer (the editor) either.
	ASSERT_EQ (controller.setParamNormalized (2001, std::numeric_limits<double>::quiet_NaN ()), kResultOk);
	EXPECT_EQ (controller.getParamNormalized (2001), 0.0);
	EXPECT_EQ (once.changes.back (), std::make_pair (ParamID (2001), 0.0));
	ASSERT_EQ (controller.setParamNormalized (1002, -std::numeric_limits<double>::infinity ()), kResultOk);
	EXPECT_EQ (once.changes.back (), std::make_pair (ParamID (1002), 0.0));
	ASSERT_EQ (controller.setParamNormalized (1002, 0.25), kResultOk);
	EXPECT_EQ (once.changes.back (), std::make_pair (ParamID (1002), 0.25));

	// No parameter under this identifier (held by the device state, not published).
	EXPECT_EQ (controller.setParamNormalized (1003, 0.5), kResultFalse);
	// The four changes so far are ID 113, ID 2001 and two on ID 1002. The refused ID 1003 added
	// none.
	EXPECT_EQ (once.changes.size (), 4u);

	RecordingObserver stranger;
	// Removing an unknown observer does nothing. One removal of twice drops both of its
	// registrations, so it stays at 8: two calls for each of four changes.
	controller.removeParameterObserver (&stranger);
	controller.removeParameterObserver (&twice);
	ASSERT_EQ (controller.setParamNormalized (1001, 0.25), kResultOk);
	EXPECT_EQ (twice.changes.size (), 8u);
	ASSERT_EQ (once.changes.size (), 5u);
	EXPECT_EQ (once.changes.back (), std::make_pair (ParamID (1001), 0.25));
	controller.removeParameterObserver (&once);
}

TEST (MidiMapping, EveryBusChannelAndControllerAgainstTheTable)
{
	// MIDI channels 13..16 (zero-based 12..15) control the chips; channel 13
	// also carries the voices' controllers in triples from 20.
	std::map<std::pair<int, int>, ParamID> table;
	// Zero-based channels 12 to 15 carry chips 1 to 4. Controller 7 maps to volume, 15 to env
	// period and 16 to noise period.
	for (int chip = 0; chip < 4; ++chip)
	{
		ParamID base = 100 * static_cast<ParamID> (chip + 1);
		table[{12 + chip, 7}] = base + 13;
		table[{12 + chip, 15}] = base + 11;
		table[{12 + chip, 16}] = base + 12;
	}
	for (int voice = 0; voice < 12; ++voice)
	{
		// On channel 12, voice v's transpose sits at 20 + 3v and its detune at 21 + 3v. The third
		// number of each triple maps to nothing.
		table[{12, 20 + 3 * voice}] = 1001 + 50 * static_cast<ParamID> (voice);
		table[{12, 21 + 3 * voice}] = 1002 + 50 * static_cast<ParamID> (voice);
	}

	HostedPlugin plugin;
	ASSERT_TRUE (plugin.session.isValid ());
	FUnknownPtr<IMidiMapping> mapping (plugin.controller ());
	ASSERT_TRUE (mapping);
	Mismatches mismatches;
	int mapped = 0;
	const int32 buses[] = {-1, 0, 1, 2};
	// The channels include values far outside 0..15, all of which still fit int16, to check that
	// out-of-range input is refused.
	const int channels[] = {-32768, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 255, 32767};
	for (int32 bus : buses)
		for (int channel : channels)
			for (int number = -1; number <= ControllerNumbers::kCountCtrlNumber + 2; ++number)
			{
				// The sentinel shows whether a refused lookup leaves the output ID unwritten.
				const ParamID untouched = 0xDEADBEEF;
				ParamID id = untouched;
				tresult result = mapping->getMidiControllerAssignment (bus, static_cast<int16> (channel),
				                                                       static_cast<CtrlNumber> (number), id);
				auto entry = table.find ({channel, number});
				// Only bus 0 maps anything, and only table entries succeed.
				bool expected = bus == 0 && entry != table.end ();
				std::string where = "bus " + std::to_string (bus) + " channel " + std::to_string (channel) +
				                    " controller " + std::to_string (number);
				if ((result == kResultOk) != expected)
					mismatches.add (where + ": result " + std::to_string (result));
				else if (id != (expected ? entry->second : untouched))
					mismatches.add (where + ": id " + std::to_string (id));
				mapped += result == kResultOk;
			}
	EXPECT_EQ (mismatches.total, 0) << mismatches.report ();
	// 36 mappings: 4 chips × 3 controllers plus 12 voices × 2.
	EXPECT_EQ (mapped, 36);
}
