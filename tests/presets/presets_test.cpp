// The factory library and the editor's preset bar. The built .vstpreset files
// are read back through the built bundle as a host loads them and compared with
// their readable sources by the controller's own texts; the bar applies presets
// through a host's edit path into the bundle's processor, whose output is
// decoded as the device decodes it. Preset folders are the test's own.
#include "support/devicedecoder.h"
#include "support/loadedprocessor.h"
#include "hosting/componenthandler.h"
#include "hosting/controllersession.h"
#include "device/paramids.h"
#include "editor/editor.h"
#include "plugin/controller.h"
#include "presets/presetlibrary.h"
#include "presets/presetsource.h"

#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/vstpresetfile.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "pluginterfaces/vst/ivstattributes.h"
#include "foundation/utf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace Zorvani {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace TestSupport;
using Host::RecordingComponentHandler;
namespace fs = std::filesystem;

const std::string kSources = ZORVANI_PRESET_SOURCES;
const std::string kBuiltPresets = ZORVANI_FACTORY_PRESETS;

void setEnvironment (const char* name, const std::string& value)
{
#ifdef _WIN32
	_putenv_s (name, value.c_str ());
#else
	::setenv (name, value.c_str (), 1);
#endif
}

std::string fileText (const fs::path& path)
{
	std::ifstream file (path, std::ios::binary);
	std::stringstream text;
	text << file.rdbuf ();
	return text.str ();
}

std::vector<fs::path> sourceFiles ()
{
	std::vector<fs::path> files;
	for (const auto& entry : fs::directory_iterator (kSources))
		if (entry.path ().extension () == ".txt")
			files.push_back (entry.path ());
	std::sort (files.begin (), files.end ());
	return files;
}

PresetSource sourceOf (const fs::path& path)
{
	PresetSource source;
	std::string why;
	EXPECT_TRUE (parsePresetSource (fileText (path), source, why)) << path << ": " << why;
	return source;
}

/** Every parameter's text as the controller shows it, by title. */
std::map<std::string, std::string> shownValues (IEditController* controller)
{
	std::map<std::string, std::string> values;
	for (int32 index = 0; index < controller->getParameterCount (); ++index)
	{
		ParameterInfo info {};
		if (controller->getParameterInfo (index, info) == kResultOk && info.id != kSendConfigId && info.id != kSlotId &&
		    info.id != kLoadSlotId && info.id != kSaveSlotId)
			values[Host::toUtf8 (info.title)] =
			    Host::valueText (controller, info.id, controller->getParamNormalized (info.id));
	}
	return values;
}

//------------------------------------------------------------------------
// The factory library as hosts find it

TEST (FactoryLibrary, EachPresetHoldsExactlyWhatItsSourceSaysAndHostsListItByName)
{
	// The defaults, as a new instance of the bundle shows them.
	PClassInfo processorClass {};
	ASSERT_TRUE (Host::findAudioModuleClass (loadedModule ().getFactory (), processorClass));
	Host::ProcessorSession fresh (loadedModule (), processorClass.cid);
	Host::ControllerSession freshController (loadedModule (), fresh);
	ASSERT_TRUE (freshController.isValid ());
	const std::map<std::string, std::string> defaults = shownValues (freshController.getController ());

	const std::vector<fs::path> sources = sourceFiles ();
	ASSERT_GE (sources.size (), 12u) << "the library offers at least twelve starting points";
	for (const fs::path& sourcePath : sources)
	{
		const PresetSource source = sourceOf (sourcePath);
		SCOPED_TRACE (source.name);
		const fs::path built = fs::path (kBuiltPresets) / (source.name + kPresetExtension);
		PresetContents contents;
		std::string why;
		ASSERT_TRUE (readPresetFile (built.string (), contents, why)) << built << ": " << why;
		EXPECT_EQ (metaInfoValue (contents.metaInfo, "Name"), source.name);
		EXPECT_EQ (metaInfoValue (contents.metaInfo, "MediaType"), "VstPreset");
		EXPECT_EQ (metaInfoValue (contents.metaInfo, "PlugInCategory"), "Instrument|External");
		EXPECT_EQ (metaInfoValue (contents.metaInfo, "MusicalCategory"), source.category);
		EXPECT_FALSE (source.description.empty ());

		// Loaded as a host loads a preset: the processor takes the state, the controller follows.
		Host::ProcessorSession processor (loadedModule (), processorClass.cid);
		ASSERT_TRUE (processor.restoreState (contents.componentState));
		Host::ControllerSession controller (loadedModule (), processor);
		ASSERT_TRUE (controller.isValid ());
		std::map<std::string, std::string> expected = defaults;
		for (const PresetSourceValue& value : source.values)
		{
			ASSERT_TRUE (expected.count (value.parameter)) << "no parameter " << value.parameter;
			expected[value.parameter] = value.text;
		}
		const std::map<std::string, std::string> shown = shownValues (controller.getController ());
		for (const auto& [title, text] : expected)
			EXPECT_EQ (shown.at (title), text) << title;
	}
}

TEST (FactoryLibrary, SourceFaultsStopTheBuildWithTheirLine)
{
	const struct
	{
		const char* text;
		const char* reason; // empty: the source is good
	} cases[] = {
	    {"name: A\n2001 = Clock\nGate 1B Mode = Note\nChip 4 Volume = 55\n", ""},
	    {"category: X\n", "line 1: the preset has no name"},
	    {"name: A\nname: B\n", "line 2: 'name:' given twice"},
	    {"name: A\nloud\n", "line 2: neither"},
	    {"name: A\nChip 1 Volume =\n", "line 2: a parameter needs a name and a value"},
	    {"name: A\nChip 5 Volume = 10\n", "line 2: no parameter is called 'Chip 5 Volume'"},
	    {"name: A\n# a comment\nVoice 1A Note Channel = 13\n", "line 3: 'Voice 1A Note Channel' cannot be '13'"},
	    {"name: A\nChip 1 Volume = 50 %\n", "line 2: 'Chip 1 Volume' cannot be '50 %'"},
	    {"name: A\nGate 1A Mode = Clocks\n", "line 2: 'Clocks' is no value of 'Gate 1A Mode'"},
	    {"name: A\nGate 1A Mode = Clock\n2001 = Note\n", "line 3: '2001' is given twice"},
	    {"name: A\nSlot = 3\n", "line 2: 'Slot' is no part of the device's state"},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE (c.text);
		PresetSource source;
		DeviceState state;
		std::string why;
		const bool good = parsePresetSource (c.text, source, why) && presetSourceState (source, state, why);
		EXPECT_EQ (good, std::string (c.reason).empty ());
		EXPECT_EQ (why.rfind (c.reason, 0), 0u) << why;
		if (good)
		{
			EXPECT_EQ (state.gates[0].mode, 1);
			EXPECT_EQ (state.gates[1].mode, 2);
			EXPECT_NEAR (state.chips[3].volume, 0.55, 1e-9);
		}
	}
}

//------------------------------------------------------------------------
// Where presets are looked for

void unsetEnvironment (const char* name)
{
#ifdef _WIN32
	_putenv_s (name, "");
#else
	::unsetenv (name);
#endif
}

#ifdef _WIN32
bool endsWith (const std::string& text, const std::string& end)
{
	return text.size () >= end.size () && text.compare (text.size () - end.size (), end.size (), end) == 0;
}
#endif

TEST (PresetFolders, TheFoldersHostsUseUnlessOthersAreGiven)
{
	unsetEnvironment ("ZORVANI_USER_PRESETS");
	unsetEnvironment ("ZORVANI_FACTORY_PRESETS");
	const PresetFolders platform = presetFolders ();
#ifdef _WIN32
	// The system's own Documents and ProgramData folders, wherever they are.
	EXPECT_TRUE (endsWith (platform.user, "\\VST3 Presets\\Zorvani\\Zorvani")) << platform.user;
	EXPECT_NE (platform.user.find (":\\"), std::string::npos) << platform.user;
	ASSERT_EQ (platform.factory.size (), 1u);
	EXPECT_TRUE (endsWith (platform.factory[0], "ProgramData\\VST3 Presets\\Zorvani\\Zorvani")) << platform.factory[0];
	const char separator = ';';
#else
	EXPECT_EQ (platform.user, std::string (std::getenv ("HOME")) + "/.vst3/presets/Zorvani/Zorvani");
	EXPECT_EQ (platform.factory, (std::vector<std::string> {"/usr/share/vst3/presets/Zorvani/Zorvani",
	                                                        "/usr/local/share/vst3/presets/Zorvani/Zorvani"}));
	const char separator = ':';
#endif
	setEnvironment ("ZORVANI_USER_PRESETS", "mine");
	setEnvironment ("ZORVANI_FACTORY_PRESETS", std::string ("one") + separator + separator + "two");
	const PresetFolders given = presetFolders ();
	EXPECT_EQ (given.user, "mine");
	EXPECT_EQ (given.factory, (std::vector<std::string> {"one", "two"}));
}

//------------------------------------------------------------------------
// The preset bar through a host's edit path

/** What a host does: an editor on a controller, its edits handed to the bundle's processor. */
class PresetBarTest : public ::testing::Test
{
protected:
	void SetUp () override
	{
		userFolder = fs::path (::testing::TempDir ()) /
		             ("zorvani-user-presets-" +
		              std::string (::testing::UnitTest::GetInstance ()->current_test_info ()->name ()));
		fs::remove_all (userFolder);
		setEnvironment ("ZORVANI_USER_PRESETS", userFolder.u8string ());
		setEnvironment ("ZORVANI_FACTORY_PRESETS", kBuiltPresets);
		ASSERT_EQ (controller->initialize (Host::hostContext ()), kResultOk);
		handler.onPerform = [this] (ParamID id, ParamValue value) { processor.harness.inputChanges.add (id, value); };
		controller->setComponentHandler (&handler);
		runUntilQuiet (); // the new processor's full send
		openEditor ();
	}

	void TearDown () override
	{
		editor = nullptr;
		controller->setComponentHandler (nullptr);
		controller->terminate ();
		fs::remove_all (userFolder);
	}

	void openEditor ()
	{
		editor = Steinberg::owned (new ZorvaniEditor (controller));
		ASSERT_TRUE (editor->openOffscreen ());
		ASSERT_NE (editor->getPresetBar (), nullptr);
	}

	PresetBar& bar () { return *editor->getPresetBar (); }

	size_t indexOf (const std::string& name)
	{
		const auto& entries = bar ().entries ();
		for (size_t i = 0; i < entries.size (); ++i)
			if (entries[i].name == name)
				return i;
		ADD_FAILURE () << "no preset " << name;
		return entries.size ();
	}

	/** Every event that leaves "MIDI Out" until a call sends nothing. */
	std::vector<Event> runUntilQuiet ()
	{
		std::vector<Event> all;
		for (int call = 0; call < 1000; ++call)
		{
			const std::vector<Event>& events = processor.run ();
			if (events.empty () && processor.harness.inputChanges.getParameterCount () == 0)
				break;
			for (const Event& e : events)
				all.push_back (e);
			for (const Event& e : events)
				if (e.type == Event::kDataEvent)
					sysex.push_back (sysexBytes (e)); // copied while its bytes are valid
		}
		return all;
	}

	std::map<ParamID, double> parameterValues () const
	{
		std::map<ParamID, double> values;
		for (int32 index = 0; index < controller->getParameterCount (); ++index)
		{
			ParameterInfo info {};
			controller->getParameterInfo (index, info);
			values[info.id] = controller->getParamNormalized (info.id);
		}
		return values;
	}

	void edit (ParamID id, double value)
	{
		controller->beginEdit (id);
		controller->setParamNormalized (id, value);
		controller->performEdit (id, value);
		controller->endEdit (id);
	}

	IPtr<ZorvaniController> controller = Steinberg::owned (new ZorvaniController);
	LoadedProcessor processor;
	RecordingComponentHandler handler;
	IPtr<ZorvaniEditor> editor;
	fs::path userFolder;
	std::vector<Bytes> sysex;
};

/** The direct parameter a message to the device sets, read as the device reads it; 0 for none. */
ParamID directParameterOf (const Event& e)
{
	if (e.type == Event::kNoteOnEvent && e.noteOn.channel >= 12 && e.noteOn.pitch >= 1 && e.noteOn.pitch <= 10)
		return chipParamId (e.noteOn.channel - 12, e.noteOn.pitch);
	if (e.type != Event::kLegacyMIDICCOutEvent)
		return 0;
	const int channel = e.midiCCOut.channel, number = e.midiCCOut.controlNumber;
	if (channel >= 12 && (number == 7 || number == 15 || number == 16))
		return chipParamId (channel - 12, number == 7 ? kVolume : number == 15 ? kEnvPeriod : kNoisePeriod);
	if (channel == 12 && number >= 20 && number < 56 && (number - 20) % 3 < 2)
		return voiceParamId ((number - 20) / 3, (number - 20) % 3 == 0 ? kTranspose : kDetune);
	return 0;
}

bool isConfigurationId (ParamID id)
{
	int32 index, field;
	return (id >= 10 && id <= 25) || (decodeVoiceParamId (id, index, field) && field == kVoiceNoteChannel) ||
	       decodeGateParamId (id, index, field);
}

TEST_F (PresetBarTest, EachFactoryPresetReachesTheProcessorAsTheEditsOfWhatChanged)
{
	for (const fs::path& sourcePath : sourceFiles ())
	{
		const PresetSource source = sourceOf (sourcePath);
		SCOPED_TRACE (source.name);
		DeviceState expected;
		std::string why;
		ASSERT_TRUE (presetSourceState (source, expected, why)) << why;

		// From the defaults each time: a new processor state and the controller following it.
		ASSERT_TRUE (processor.restore (DeviceState ()));
		runUntilQuiet ();
		const DeviceState defaults;
		for (const auto& [id, value] : parameterValues ())
		{
			bool held = false;
			const double initial = defaults.getNormalized (id, &held);
			if (held && value != initial)
				edit (id, initial);
		}
		runUntilQuiet ();
		handler.clear ();
		sysex.clear ();

		ASSERT_TRUE (bar ().load (indexOf (source.name)));
		EXPECT_EQ (bar ().shownText (), source.name);

		// One group of edits, each a whole gesture, only for the values that change.
		const auto& edits = handler.edits ();
		ASSERT_FALSE (edits.empty ());
		EXPECT_EQ (edits.front ().kind, RecordingComponentHandler::Kind::kStartGroup);
		EXPECT_EQ (edits.back ().kind, RecordingComponentHandler::Kind::kFinishGroup);
		std::set<ParamID> changedDirect;
		bool wiringChanged = false;
		for (const auto& [id, value] : parameterValues ())
		{
			bool held = false;
			const bool changed = expected.getNormalized (id, &held) != defaults.getNormalized (id);
			if (!held)
				continue;
			EXPECT_EQ (handler.performedValues (id).size (), changed ? 1u : 0u) << "parameter " << id;
			EXPECT_TRUE (handler.editsAreBracketed (id)) << "parameter " << id;
			if (changed && isConfigurationId (id))
				wiringChanged = true;
			else if (changed)
				changedDirect.insert (id);
		}

		// The processor sends each changed direct value, and the configuration when the wiring
		// changed, carrying the preset's wiring.
		std::set<ParamID> sent;
		for (const Event& e : runUntilQuiet ())
			if (ParamID id = directParameterOf (e))
				sent.insert (id);
		EXPECT_EQ (sent, changedDirect);
		if (wiringChanged)
		{
			ASSERT_FALSE (sysex.empty ()) << "no configuration send";
			Bytes payload;
			DecodedConfiguration config;
			ASSERT_TRUE (decodeSysex (sysex.front (), payload, why)) << why;
			ASSERT_TRUE (decodeConfiguration (payload, config, why)) << why;
			EXPECT_EQ (compareWithState (config, expected), "");
		}
		else
			EXPECT_TRUE (sysex.empty ()) << "a configuration send without a change of the wiring";

		const DeviceState saved = processor.savedState ();
		for (const auto& [id, value] : parameterValues ())
		{
			bool held = false;
			const double wanted = expected.getNormalized (id, &held);
			if (held)
			{
				EXPECT_NEAR (saved.getNormalized (id), wanted, 1e-6) << "parameter " << id;
			}
		}
	}
}

TEST_F (PresetBarTest, PreviousAndNextWrapThroughTheMenusOrder)
{
	ASSERT_TRUE (bar ().save ("My Bass"));
	ASSERT_TRUE (bar ().save ("A Lead")); // the user's own, sorted, after the whole factory library
	const std::vector<PresetEntry> entries = bar ().entries ();
	ASSERT_GE (entries.size (), 14u);
	EXPECT_EQ (entries[entries.size () - 2].name, "A Lead");
	EXPECT_EQ (entries.back ().name, "My Bass");
	EXPECT_TRUE (entries.front ().factory);
	EXPECT_FALSE (entries.back ().factory);
	// The menu lists them in that order, with one separator before the user's own.
	UI::COptionMenu* menu = bar ().getMenu ();
	ASSERT_EQ (menu->getNbEntries (), static_cast<int32> (entries.size () + 1));
	EXPECT_EQ (menu->getEntry (0)->getTitle (), entries.front ().name);
	EXPECT_TRUE (menu->getEntry (static_cast<int32> (entries.size () - 2))->isSeparator ());
	EXPECT_EQ (menu->getEntry (static_cast<int32> (entries.size ()))->getTitle (), "My Bass");

	// Saving made "A Lead" the current preset; next from the last goes round to the first, and
	// previous back again.
	EXPECT_EQ (bar ().shownText (), "A Lead");
	ASSERT_TRUE (bar ().step (1));
	EXPECT_EQ (bar ().shownText (), "My Bass");
	ASSERT_TRUE (bar ().step (1));
	EXPECT_EQ (bar ().shownText (), entries.front ().name);
	ASSERT_TRUE (bar ().step (-1));
	EXPECT_EQ (bar ().shownText (), "My Bass");
	for (size_t i = 1; i < entries.size (); ++i)
	{
		ASSERT_TRUE (bar ().step (-1));
		EXPECT_EQ (bar ().shownText (), entries[entries.size () - 1 - i].name);
	}
	ASSERT_TRUE (bar ().step (-1));
	EXPECT_EQ (bar ().shownText (), "My Bass");
}

// A per-user install before the factory presets were copied, or a package without them: a click
// on the empty menu, and previous and next, say where the bar looked.
TEST_F (PresetBarTest, AnEmptyMenuSaysWhereItLooked)
{
	const fs::path noFactory = userFolder / "no-factory";
	fs::create_directories (noFactory);
	setEnvironment ("ZORVANI_FACTORY_PRESETS", noFactory.u8string ());
	openEditor ();
	ASSERT_TRUE (bar ().entries ().empty ());
	UI::COptionMenu* menu = bar ().getMenu ();
	ASSERT_EQ (menu->getNbEntries (), 0);

	EXPECT_FALSE (menu->popup ());
	EXPECT_EQ (bar ().shownText (), "No presets found");
	EXPECT_NE (menu->getTooltipText ().find (userFolder.u8string ()), std::string::npos) << menu->getTooltipText ();
	EXPECT_NE (menu->getTooltipText ().find (noFactory.u8string ()), std::string::npos) << menu->getTooltipText ();
	EXPECT_FALSE (bar ().step (1));
	EXPECT_EQ (bar ().shownText (), "No presets found");
}

TEST_F (PresetBarTest, SavedPresetReadsBackInAFreshInstanceAndTheMarkFollowsEdits)
{
	ASSERT_TRUE (bar ().load (indexOf ("Drum Gates")));
	EXPECT_FALSE (bar ().isEdited ());
	const ParamID transpose = voiceParamId (4, kTranspose), gateNote = gateParamId (2, kGateNote);
	edit (transpose, 0.75);
	edit (gateNote, 60.0 / 127.0);
	EXPECT_TRUE (bar ().isEdited ());
	EXPECT_EQ (bar ().shownText (), "Drum Gates *");

	ASSERT_TRUE (bar ().save ("Drums & Moved"));
	EXPECT_EQ (bar ().shownText (), "Drums & Moved");
	const fs::path file = userFolder / "Drums & Moved.vstpreset";
	ASSERT_TRUE (fs::exists (file));

	// A fresh instance of the bundle reads it back to the same parameters.
	PresetContents contents;
	std::string why;
	ASSERT_TRUE (readPresetFile (file.string (), contents, why)) << why;
	EXPECT_EQ (metaInfoValue (contents.metaInfo, "Name"), "Drums & Moved");
	Host::ProcessorSession fresh (loadedModule (), kProcessorUID);
	ASSERT_TRUE (fresh.restoreState (contents.componentState));
	Host::ControllerSession freshController (loadedModule (), fresh);
	ASSERT_TRUE (freshController.isValid ());
	for (const auto& [id, value] : parameterValues ())
		if (id != kSendConfigId && id != kSlotId && id != kLoadSlotId && id != kSaveSlotId)
		{
			EXPECT_NEAR (freshController.getController ()->getParamNormalized (id), value, 1e-9) << "parameter " << id;
		}

	// Back to the saved value clears the mark again; the reopened editor still knows the preset.
	edit (transpose, 0.5);
	EXPECT_EQ (bar ().shownText (), "Drums & Moved *");
	edit (transpose, 0.75);
	EXPECT_EQ (bar ().shownText (), "Drums & Moved");
	editor->close ();
	openEditor ();
	EXPECT_EQ (bar ().shownText (), "Drums & Moved");
}

/** A host's stream of a state that says which preset file it comes from (IStreamAttributes). */
class AttributedStream : public MemoryStream, public IStreamAttributes
{
public:
	AttributedStream (std::vector<uint8>& bytes, const std::string& presetPath)
	: MemoryStream (bytes.data (), static_cast<TSize> (bytes.size ()))
	{
		attributes->setString ("FilePathString", utf8ToUtf16<TChar> (presetPath).c_str ());
	}

	tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
	{
		QUERY_INTERFACE (iid, object, IStreamAttributes::iid, IStreamAttributes)
		return MemoryStream::queryInterface (iid, object);
	}
	uint32 PLUGIN_API addRef () override { return MemoryStream::addRef (); }
	uint32 PLUGIN_API release () override { return MemoryStream::release (); }
	tresult PLUGIN_API getFileName (String128) override { return kNotImplemented; }
	IAttributeList* PLUGIN_API getAttributes () override { return attributes; }

private:
	IPtr<HostAttributeList> attributes = Steinberg::owned (new HostAttributeList);
};

TEST_F (PresetBarTest, TheBarItsMenuAndTheControllerNameOneCurrentPresetHoweverItBecameCurrent)
{
	auto tickedName = [this] {
		UI::CMenuItem* item = bar ().getMenu ()->getCurrent ();
		return item ? item->getTitle () : std::string ("(none)");
	};
	// Nothing chosen yet: no entry of the menu is marked.
	EXPECT_EQ (bar ().shownText (), "No preset");
	EXPECT_EQ (tickedName (), "(none)");

	// Chosen in the bar: the controller names it, edits mark it alike.
	ASSERT_TRUE (bar ().load (indexOf ("Drum Gates")));
	EXPECT_EQ (controller->currentPreset.name, "Drum Gates");
	EXPECT_FALSE (controller->isCurrentPresetEdited ());
	edit (voiceParamId (4, kTranspose), 0.75);
	EXPECT_TRUE (controller->isCurrentPresetEdited ());
	EXPECT_EQ (bar ().shownText (), "Drum Gates *");
	// Saved: the saved preset is the current one, unedited, wherever it is shown.
	ASSERT_TRUE (bar ().save ("Moved Drums"));
	EXPECT_EQ (controller->currentPreset.name, "Moved Drums");
	EXPECT_FALSE (controller->isCurrentPresetEdited ());
	EXPECT_EQ (tickedName (), "Moved Drums");

	auto stateOfPreset = [] (const std::string& name) {
		PresetContents contents;
		std::string why;
		EXPECT_TRUE (readPresetFile (kBuiltPresets + "/" + name + kPresetExtension, contents, why)) << why;
		return contents.componentState;
	};
	struct Case
	{
		const char* restored;  // the factory preset whose state the host restores; null: a state of no preset
		bool hostNamesTheFile; // the stream's attributes name the file
		const char* shown;
	};
	for (const Case& c : {Case {"Unison Quartet", true, "Unison Quartet"},
	                      // A host that loads a preset's file without saying so (Ardour's list): the bar
	                      // finds the preset whose values the parameters now hold.
	                      Case {"Chip Per Channel", false, "Chip Per Channel"}, Case {nullptr, false, "No preset"}})
	{
		SCOPED_TRACE (c.restored ? c.restored : "a state of no preset");
		std::vector<uint8> bytes;
		if (c.restored)
			bytes = stateOfPreset (c.restored);
		else
		{
			DeviceState state;
			state.chips[2].volume = 0.123;
			MemoryStream stream;
			state.writeTo (&stream);
			bytes.assign (stream.getData (), stream.getData () + stream.getSize ());
		}
		const std::string path = kBuiltPresets + "/" + (c.restored ? c.restored : "") + kPresetExtension;
		AttributedStream named (bytes, path);
		MemoryStream plain (bytes.data (), static_cast<TSize> (bytes.size ()));
		ASSERT_EQ (controller->setComponentState (c.hostNamesTheFile ? static_cast<IBStream*> (&named) : &plain),
		           kResultOk);
		EXPECT_EQ (bar ().shownText (), c.shown);
		EXPECT_EQ (tickedName (), c.restored ? c.restored : "(none)");
		EXPECT_EQ (controller->currentPreset.name, c.restored ? c.restored : "");
		if (c.hostNamesTheFile)
		{
			EXPECT_EQ (controller->currentPreset.path, path);
		}
	}

	// Made current from outside the bar (the application opened a file): the bar follows.
	CurrentPreset opened;
	opened.path = (userFolder / "Opened.vstpreset").u8string ();
	opened.name = "Opened";
	opened.values = deviceStateOfParameters (*controller);
	controller->setCurrentPreset (opened);
	EXPECT_EQ (bar ().shownText (), "Opened");
	EXPECT_EQ (tickedName (), "(none)");
}

TEST_F (PresetBarTest, NamesThatCannotBeFileNamesAreRefused)
{
	for (const char* name : {"", "a/b", "a\\b", "con:1", " lead", "lead.", "what?", "..", "tab\there"})
	{
		SCOPED_TRACE (name);
		EXPECT_FALSE (bar ().save (name));
		EXPECT_TRUE (bar ().showsMessage ());
	}
	EXPECT_FALSE (fs::exists (userFolder));
}

/** A preset file of another plug-in: the same format, another class. */
std::vector<uint8> foreignPreset (const std::vector<uint8>& state)
{
	MemoryStream out, component (const_cast<uint8*> (state.data ()), static_cast<TSize> (state.size ()));
	EXPECT_TRUE (PresetFile::savePreset (&out, FUID (1, 2, 3, 4), &component));
	const auto* data = reinterpret_cast<const uint8*> (out.getData ());
	return std::vector<uint8> (data, data + out.getSize ());
}

TEST_F (PresetBarTest, DamagedOrForeignFilesAreRefusedAndChangeNothing)
{
	PresetContents good;
	std::string why;
	ASSERT_TRUE (readPresetFile ((fs::path (kBuiltPresets) / "Unison Quartet.vstpreset").string (), good, why));
	const std::vector<uint8> whole = presetBytes (good);
	std::vector<uint8> version5 = good.componentState;
	version5[0] = 5;
	PresetContents newer = good;
	newer.componentState = version5;

	const struct
	{
		const char* what;
		std::vector<uint8> bytes;
		const char* reason;
	} cases[] = {
	    {"empty", {}, "the file is empty"},
	    // A preset's start with its end missing is a damaged preset, not some other file.
	    {"cut short", std::vector<uint8> (whole.begin (), whole.begin () + 100), "a damaged preset"},
	    {"cut in its header", std::vector<uint8> (whole.begin (), whole.begin () + 20), "a damaged preset"},
	    {"not a preset", std::vector<uint8> (300, 0x41), "not a VST 3 preset"},
	    {"another plug-in's", foreignPreset (good.componentState), "a preset of another plug-in"},
	    {"a newer state version", presetBytes (newer), "the processor state is damaged"},
	};
	ASSERT_TRUE (bar ().load (indexOf ("Octave Stack")));
	const std::map<ParamID, double> before = parameterValues ();
	fs::create_directories (userFolder);
	for (const auto& c : cases)
	{
		SCOPED_TRACE (c.what);
		std::ofstream (userFolder / "Broken.vstpreset", std::ios::binary)
		    .write (reinterpret_cast<const char*> (c.bytes.data ()), static_cast<std::streamsize> (c.bytes.size ()));
		bar ().rescan ();
		handler.clear ();
		EXPECT_FALSE (bar ().load (indexOf ("Broken")));
		EXPECT_TRUE (handler.edits ().empty ());
		EXPECT_EQ (parameterValues (), before);
		EXPECT_TRUE (bar ().showsMessage ());
		EXPECT_EQ (bar ().shownText ().rfind ("Refused: ", 0), 0u) << bar ().shownText ();
		EXPECT_NE (bar ().shownText ().find (c.reason), std::string::npos) << bar ().shownText ();
		// The preset that still applies is the one the bar goes on from.
		ASSERT_TRUE (bar ().load (indexOf ("Octave Stack")));
		EXPECT_EQ (bar ().shownText (), "Octave Stack");
	}
}

/** The preset's bytes with the meta information's entry in the chunk list changed: the list's
    place is the header's last field, and each entry is an id, an offset and a size. */
std::vector<uint8> withMetaInfoEntry (std::vector<uint8> bytes, int64 offset, int64 size)
{
	const size_t kListOffsetAt = 4 + 4 + 32;
	int64 list = 0;
	std::memcpy (&list, bytes.data () + kListOffsetAt, sizeof (list));
	int32 count = 0;
	std::memcpy (&count, bytes.data () + list + 4, sizeof (count));
	for (int32 i = 0; i < count; ++i)
	{
		uint8* entry = bytes.data () + list + 8 + i * 20;
		if (std::memcmp (entry, "Info", 4) != 0)
			continue;
		std::memcpy (entry + 4, &offset, sizeof (offset));
		std::memcpy (entry + 12, &size, sizeof (size));
		return bytes;
	}
	ADD_FAILURE () << "no meta information in the chunk list";
	return bytes;
}

TEST (PresetFile, MetaInformationPlacedOutsideTheFileIsLeftOutAndTheStatesStillRead)
{
	PresetContents good;
	std::string why;
	ASSERT_TRUE (readPresetFile ((fs::path (kBuiltPresets) / "Unison Quartet.vstpreset").string (), good, why));
	good.metaInfo = "<?xml version=\"1.0\"?><MetaInfo><Attr id=\"MediaType\" value=\"VstPreset\"/></MetaInfo>";
	const std::vector<uint8> whole = presetBytes (good);
	const int64 length = static_cast<int64> (whole.size ());

	PresetContents unchanged;
	ASSERT_TRUE (readPresetBytes (whole, unchanged, &why)) << why;
	EXPECT_EQ (unchanged.metaInfo, good.metaInfo);

	const struct
	{
		const char* what;
		int64 offset;
		int64 size;
	} cases[] = {
	    {"before the file's start", -2, 136},
	    {"far before it", INT64_MIN, 16},
	    {"after its end", length + 1, 16},
	    {"running past its end", length - 8, 16},
	    {"of a negative size", 0, -1},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE (c.what);
		PresetContents read;
		ASSERT_TRUE (readPresetBytes (withMetaInfoEntry (whole, c.offset, c.size), read, &why)) << why;
		EXPECT_EQ (read.componentState, good.componentState);
		EXPECT_EQ (read.controllerState, good.controllerState);
		EXPECT_TRUE (read.metaInfo.empty ());
	}
}

} // namespace
} // namespace Zorvani
