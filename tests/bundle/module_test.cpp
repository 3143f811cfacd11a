// The built bundle as a host sees it: exports, factory, classes, the processor's
// buses, bus arrangements and saved state.
#include "support/bundle.h"

#include "plugin/cids.h"
#include "plugin/version.h"
#include "device/devicestate.h"

#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Zorvani;

namespace {

// If the factory lacks IPluginFactory2 or refuses the index, the failure is recorded and a zeroed
// info is returned, so the caller's checks fail against empty fields instead of crashing.
PClassInfo2 classInfo2 (int32 index)
{
	FUnknownPtr<IPluginFactory2> factory2 (TestSupport::loadedModule ().getFactory ());
	PClassInfo2 info {};
	EXPECT_TRUE (factory2);
	if (factory2)
	{
		EXPECT_EQ (factory2->getClassInfo2 (index, &info), kResultOk);
	}
	return info;
}

// Opens a session on the processor class of the module loaded once by the test support, and gives
// access to its IComponent and IAudioProcessor sides.
struct Processor
{
	Host::ProcessorSession session {TestSupport::loadedModule (), kProcessorUID};
	IComponent* component () { return session.getComponent (); }
	IAudioProcessor* audio () { return session.getProcessor (); }
};

} // namespace

#if !SMTG_OS_WINDOWS
// The Windows module's exports are read from its export table by the Windows build's own check.
TEST (Module, ExportsExactlyTheThreeEntryPoints)
{
	// Lists only the defined dynamic symbols of the library inside the bundle. The single quotes
	// keep a path with spaces as one argument.
	std::string command = "nm -D --defined-only '" + Host::libraryPathInBundle (TestSupport::bundlePath ()) + "'";
	FILE* pipe = popen (command.c_str (), "r");
	ASSERT_NE (pipe, nullptr);
	std::vector<std::string> exported;
	char line[512];
	while (std::fgets (line, sizeof (line), pipe))
	{
		char type = 0;
		char name[400] = {};
		unsigned long long address = 0;
		// Only text symbols ('T') and weak symbols ('W') are counted. The width 399 leaves room
		// for the terminator in name, and lines that don't match all three fields are skipped.
		if (std::sscanf (line, "%llx %c %399s", &address, &type, name) == 3 && (type == 'T' || type == 'W'))
			exported.push_back (name);
	}
	pclose (pipe);
	// Sorted so the comparison doesn't depend on the order in which nm prints symbols.
	std::sort (exported.begin (), exported.end ());
	EXPECT_EQ (exported, (std::vector<std::string> {"GetPluginFactory", "ModuleEntry", "ModuleExit"}));
}
#endif

TEST (Module, BundleNameIsTheLastPathElementWithoutItsSuffix)
{
	struct Case
	{
		const char* path;
		const char* name;
	} cases[] = {
		{"/a/b/Zorvani.vst3", "Zorvani"},
		{"/a/b/Zorvani.vst3//", "Zorvani"},
		{"Zorvani.vst3", "Zorvani"},
		{"/a/Other", "Other"},
#if SMTG_OS_WINDOWS
		{"C:\\x\\Zorvani.vst3", "Zorvani"},
		{"C:\\x\\Zorvani.vst3\\", "Zorvani"},
		{"C:/x\\y/Zorvani.vst3", "Zorvani"},
#else
		// A backslash is a letter of a file name here.
		{"/a/b\\c.vst3", "b\\c"},
#endif
	};
	// Trailing separators are ignored and the ".vst3" suffix is removed. A last element without
	// that suffix is returned unchanged.
	for (const Case& c : cases)
		EXPECT_EQ (Host::bundleName (c.path), c.name) << c.path;
}

TEST (Module, FactoryInformation)
{
	PFactoryInfo info {};
	ASSERT_EQ (TestSupport::loadedModule ().getFactory ()->getFactoryInfo (&info), kResultOk);
	EXPECT_STREQ (info.vendor, "Zorvani");
	EXPECT_EQ (info.flags, PFactoryInfo::kUnicode);
	// The e-mail must be a mailto: link, and the URL must only be non-empty.
	EXPECT_EQ (std::strncmp (info.email, "mailto:", 7), 0);
	EXPECT_GT (std::strlen (info.url), 0u);
}

TEST (Module, ProcessorIsClassZero)
{
	PClassInfo2 info = classInfo2 (0);
	EXPECT_TRUE (FUID::fromTUID (info.cid) == kProcessorUID);
	EXPECT_STREQ (info.category, "Audio Module Class");
	EXPECT_STREQ (info.name, "Zorvani");
	EXPECT_STREQ (info.subCategories, "Instrument|External");
	EXPECT_STREQ (info.version, ZORVANI_VERSION_STR);
	EXPECT_STREQ (info.sdkVersion, kVstVersionString);
	EXPECT_EQ (info.classFlags, static_cast<uint32> (kDistributable));
	EXPECT_EQ (info.cardinality, PClassInfo::kManyInstances);

	FUnknownPtr<IPluginFactory3> factory3 (TestSupport::loadedModule ().getFactory ());
	ASSERT_TRUE (factory3);
	PClassInfoW wide {};
	ASSERT_EQ (factory3->getClassInfoUnicode (0, &wide), kResultOk);
	EXPECT_EQ (Host::toUtf8 (wide.name), "Zorvani");
	// A negative index with a null pointer must not report success.
	EXPECT_NE (factory3->getClassInfo2 (-1, nullptr), kResultOk);
}

TEST (Module, GetPluginFactoryReturnsTheSameObjectWithOneMoreReference)
{
	using GetFactory = IPluginFactory* (*)();
	IPluginFactory* first = TestSupport::loadedModule ().getFactory ();
	auto getFactory = reinterpret_cast<GetFactory> (TestSupport::loadedModule ().getSymbol ("GetPluginFactory"));
	ASSERT_NE (getFactory, nullptr);
	// addRef returns the new count, so before is the current count plus one, and the release puts
	// it back. A second GetPluginFactory call adds one reference, so the addRef after it returns
	// before + 1. The final release drops the reference that call added.
	uint32 before = first->addRef ();
	first->release ();
	IPluginFactory* again = getFactory ();
	EXPECT_EQ (again, first);
	uint32 after = again->addRef ();
	again->release ();
	EXPECT_EQ (after, before + 1);
	again->release ();
}

TEST (Module, UnknownClassIsRefused)
{
	// Set to a non-null value first, so the test can see createInstance clear it to nullptr when
	// it refuses.
	void* object = reinterpret_cast<void*> (1);
	TUID unknown = {};
	EXPECT_NE (TestSupport::loadedModule ().getFactory ()->createInstance (unknown, IComponent::iid, &object),
	           kResultOk);
	EXPECT_EQ (object, nullptr);
}

TEST (Processor, NamesTheControllerAndDeclaresItsBuses)
{
	Processor p;
	ASSERT_TRUE (p.session.isValid ());
	TUID controller {};
	ASSERT_EQ (p.component ()->getControllerClassId (controller), kResultOk);
	EXPECT_TRUE (FUID::fromTUID (controller) == kControllerUID);

	// An instrument: no audio input, one stereo output, and one event bus in each direction.
	EXPECT_EQ (p.component ()->getBusCount (kAudio, kInput), 0);
	EXPECT_EQ (p.component ()->getBusCount (kAudio, kOutput), 1);
	EXPECT_EQ (p.component ()->getBusCount (kEvent, kInput), 1);
	EXPECT_EQ (p.component ()->getBusCount (kEvent, kOutput), 1);
	struct Expected
	{
		MediaType media;
		BusDirection direction;
		const char* name;
		int32 channels;
	} buses[] = {
	    {kAudio, kOutput, "Stereo Out", 2}, {kEvent, kInput, "MIDI In", 16}, {kEvent, kOutput, "MIDI Out", 16}};
	for (const Expected& expected : buses)
	{
		BusInfo info {};
		ASSERT_EQ (p.component ()->getBusInfo (expected.media, expected.direction, 0, info), kResultOk);
		EXPECT_EQ (Host::toUtf8 (info.name), expected.name);
		EXPECT_EQ (info.channelCount, expected.channels);
		EXPECT_EQ (info.busType, kMain);
		EXPECT_EQ (info.flags, static_cast<uint32> (BusInfo::kDefaultActive));
	}
}

TEST (Processor, HostFacingDefaults)
{
	Processor p;
	EXPECT_EQ (p.audio ()->canProcessSampleSize (kSample32), kResultOk);
	EXPECT_EQ (p.audio ()->canProcessSampleSize (kSample64), kResultFalse);
	EXPECT_EQ (p.audio ()->getLatencySamples (), 0u);
	EXPECT_EQ (p.audio ()->getTailSamples (), kNoTail);
	EXPECT_EQ (p.audio ()->setProcessing (true), kNotImplemented);
	EXPECT_EQ (p.component ()->setIoMode (kSimple), kNotImplemented);
	FUnknownPtr<IProcessContextRequirements> requirements (p.component ());
	ASSERT_TRUE (requirements);
	EXPECT_EQ (requirements->getProcessContextRequirements (), 0u);
	// Realtime mode, 512-sample blocks at 48 kHz: only the sample size changes between the two
	// calls, so 64-bit is refused and 32-bit is accepted.
	ProcessSetup setup {kRealtime, kSample64, 512, 48000.0};
	EXPECT_EQ (p.audio ()->setupProcessing (setup), kResultFalse);
	setup.symbolicSampleSize = kSample32;
	EXPECT_EQ (p.audio ()->setupProcessing (setup), kResultOk);
}

TEST (Processor, AcceptsOnlyOneStereoOutputAndNoInput)
{
	Processor p;
	SpeakerArrangement stereo = SpeakerArr::kStereo, mono = SpeakerArr::kMono;
	SpeakerArrangement two[] = {SpeakerArr::kStereo, SpeakerArr::kStereo};
	struct Case
	{
		SpeakerArrangement* inputs;
		int32 numIns;
		SpeakerArrangement* outputs;
		int32 numOuts;
		tresult expected;
	} cases[] = {
	    {nullptr, 0, &stereo, 1, kResultOk},    {nullptr, 0, &mono, 1, kResultFalse},
	    {nullptr, 0, two, 2, kResultFalse},     {&stereo, 1, &stereo, 1, kResultFalse},
	    {nullptr, 0, nullptr, 0, kResultFalse}, {nullptr, 0, nullptr, 1, kResultFalse},
	};
	for (const Case& c : cases)
	{
		EXPECT_EQ (p.audio ()->setBusArrangements (c.inputs, c.numIns, c.outputs, c.numOuts), c.expected);
		SpeakerArrangement current = 0;
		ASSERT_EQ (p.audio ()->getBusArrangement (kOutput, 0, current), kResultOk);
		// Checked after every case, so a refused request must leave the stereo output in place.
		EXPECT_EQ (current, SpeakerArr::kStereo) << "a refused request changed the arrangement";
	}
}

TEST (Processor, DefaultStateIsTheVersionFourStream)
{
	Processor p;
	std::vector<uint8> state = p.session.saveState ();
	// The default state has the fixed stream size and these leading bytes, and matches a default
	// DeviceState written directly.
	ASSERT_EQ (state.size (), static_cast<size_t> (kStateStreamSize));
	const uint8 head[] = {4, 0, 0, 0, 4, 0, 0, 0, 12, 0, 0, 0};
	EXPECT_EQ (std::memcmp (state.data (), head, sizeof (head)), 0);

	DeviceState defaults;
	MemoryStream expected;
	ASSERT_TRUE (defaults.writeTo (&expected));
	EXPECT_EQ (state, TestSupport::readAll (expected));
}

namespace {

// Values moved away from their defaults across chips, voices, gates, channels and the editor, so a
// restore that loses any of them changes the saved bytes.
std::vector<uint8> distinctStream ()
{
	DeviceState state;
	state.chips[2].switches[4] = true;
	state.voices[7].noteChannel = 9;
	state.gates[5].length = 120;
	state.channelUnison[3] = true;
	state.editorZoom = 1.5;
	state.editorPage = 1;
	Steinberg::MemoryStream stream;
	EXPECT_TRUE (state.writeTo (&stream));
	return TestSupport::readAll (stream);
}

} // namespace

TEST (ProcessorState, RestoredStateIsSavedAgainByteForByte)
{
	Processor p;
	std::vector<uint8> bytes = distinctStream ();
	ASSERT_TRUE (p.session.restoreState (bytes));
	EXPECT_EQ (p.session.saveState (), bytes);
	// A null stream is refused in both directions.
	EXPECT_EQ (p.component ()->getState (nullptr), kResultFalse);
	EXPECT_EQ (p.component ()->setState (nullptr), kResultFalse);
}

TEST (ProcessorState, RefusedStreamsChangeNothing)
{
	Processor p;
	std::vector<uint8> before = distinctStream ();
	ASSERT_TRUE (p.session.restoreState (before));

	DeviceState other;
	other.chips[0].volume = 0.125;
	other.gates[0].note = 1;
	Steinberg::MemoryStream stream;
	ASSERT_TRUE (other.writeTo (&stream));
	std::vector<uint8> valid = TestSupport::readAll (stream);

	std::vector<uint8> newer = valid;
	// Byte 0 holds the version; 5 is above the version 4 this processor writes, so the stream must
	// be refused.
	newer[0] = 5;
	EXPECT_FALSE (p.session.restoreState (newer));
	EXPECT_EQ (p.session.saveState (), before);

	// Cut anywhere, the stream fails as a whole: nothing of it reaches the processor.
	for (size_t size = 0; size < valid.size (); ++size)
	{
		ASSERT_FALSE (
		    p.session.restoreState (std::vector<uint8> (valid.begin (), valid.begin () + static_cast<long> (size))))
		    << size;
		ASSERT_EQ (p.session.saveState (), before) << "a stream cut at " << size << " bytes changed the processor";
	}
}

TEST (ProcessorState, OlderVersionKeepsWhatItDoesNotCarry)
{
	Processor p;
	std::vector<uint8> current = distinctStream ();
	ASSERT_TRUE (p.session.restoreState (current));

	// Only the first 556 bytes of the current stream, marked as version 2.
	std::vector<uint8> version2 (current.begin (), current.begin () + 556);
	version2[0] = 2;
	version2[12] = 1; // chip 1 switch 1 on
	ASSERT_TRUE (p.session.restoreState (version2));
	std::vector<uint8> saved = p.session.saveState ();
	// The saved stream is full length: whatever the short stream didn't carry comes from what the
	// processor held before.
	ASSERT_EQ (saved.size (), current.size ());
	EXPECT_EQ (saved[0], 4) << "an old stream is saved again as version 4";
	// The byte changed in the version 2 stream is taken over.
	EXPECT_EQ (saved[12], 1);
	EXPECT_TRUE (std::equal (saved.begin () + 556, saved.end (), current.begin () + 556))
	    << "editor zoom, page and gates must keep their values";
}
