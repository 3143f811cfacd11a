// What SAVE in the editor's preset bar does with the name in its field: the rule a
// name breaks, the same on every platform (a preset saved on Linux may be moved to
// Windows, where a file named CON is the console), said in the bar; a factory
// preset's name refused; a preset of the user's replaced only once the user says
// so. Through the editor's own buttons, with the build's factory presets and a
// user folder of the test's own.
#include "hosting/hostsession.h"
#include "device/devicestate.h"
#include "device/paramids.h"
#include "editor/editor.h"
#include "plugin/controller.h"
#include "presets/presetlibrary.h"

#include "public.sdk/source/common/memorystream.h"

#include "support/viewclicks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

namespace Zorvani {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
namespace fs = std::filesystem;

void setEnvironment (const char* name, const std::string& value)
{
#ifdef _WIN32
	_putenv_s (name, value.c_str ());
#else
	::setenv (name, value.c_str (), 1);
#endif
}

std::string repeated (const std::string& text, size_t times)
{
	std::string out;
	for (size_t i = 0; i < times; ++i)
		out += text;
	return out;
}

using ViewClicks::press;
using ViewClicks::controlTagged;

bool endsWith (const std::string& text, const std::string& end)
{
	return text.size () >= end.size () && text.compare (text.size () - end.size (), end.size (), end) == 0;
}

class PresetSaveTest : public ::testing::Test
{
protected:
	void SetUp () override
	{
		userFolder =
		    fs::path (::testing::TempDir ()) /
		    ("zorvani-preset-save-" + std::string (::testing::UnitTest::GetInstance ()->current_test_info ()->name ()));
		fs::remove_all (userFolder);
		setEnvironment ("ZORVANI_USER_PRESETS", userFolder.u8string ());
		setEnvironment ("ZORVANI_FACTORY_PRESETS", ZORVANI_FACTORY_PRESETS);
		ASSERT_EQ (controller->initialize (Host::hostContext ()), kResultOk);
		editor = Steinberg::owned (new ZorvaniEditor (controller));
		ASSERT_TRUE (editor->openOffscreen ());
		ASSERT_NE (editor->getPresetBar (), nullptr);
	}

	void TearDown () override
	{
		editor = nullptr;
		controller->terminate ();
		fs::remove_all (userFolder);
	}

	PresetBar& bar () { return *editor->getPresetBar (); }
	UI::CControl* control (int32 tag) { return controlTagged (editor->getFrame (), tag); }

	/** Types the name into the bar's field and clicks SAVE. */
	void save (const std::string& name)
	{
		bar ().getNameField ()->setText (name);
		press (control (kSavePresetTag));
	}

	/** The volume of chip 1 in the user's preset of that name; -1 when there is none. */
	double savedVolume (const std::string& name)
	{
		PresetContents contents;
		std::string why;
		if (!readPresetFile ((userFolder / (name + kPresetExtension)).u8string (), contents, why))
			return -1;
		DeviceState state;
		MemoryStream stream (contents.componentState.data (), static_cast<TSize> (contents.componentState.size ()));
		EXPECT_TRUE (state.readFrom (&stream));
		return state.getNormalized (chipParamId (0, kVolume));
	}

	IPtr<ZorvaniController> controller = Steinberg::owned (new ZorvaniController);
	IPtr<ZorvaniEditor> editor;
	fs::path userFolder;
};

TEST_F (PresetSaveTest, EachNameIsRefusedForTheRuleItBreaksAndTheBarSaysWhich)
{
	using P = PresetNameProblem;
	const struct
	{
		std::string name;
		PresetNameProblem problem;
	} cases[] = {
	    {"Init 2", P::kNone},
	    {"Bass \xE2\x80\x93 warm", P::kNone}, // an en dash
	    {std::string (kMaxPresetNameBytes, 'a'), P::kNone},
	    {"CONSOLE", P::kNone},
	    {"COM10", P::kNone},
	    {"LPT", P::kNone},
	    {"com1x", P::kNone},
	    {"nullify", P::kNone},
	    {"My con", P::kNone},
	    {"Lead.con", P::kNone},
	    {std::string ("COM\xC2\xB9") + "0", P::kNone}, // a superscript one before a digit
	    {"", P::kEmpty},
	    {std::string (kMaxPresetNameBytes + 1, 'a'), P::kTooLong},
	    {repeated ("\xC3\xA9", kMaxPresetNameBytes / 2 + 1), P::kTooLong}, // bytes count, not letters
	    {"a/b", P::kForbiddenCharacter},
	    {"a\\b", P::kForbiddenCharacter},
	    {"con:1", P::kForbiddenCharacter},
	    {"what?", P::kForbiddenCharacter},
	    {"<lead>", P::kForbiddenCharacter},
	    {"tab\there", P::kForbiddenCharacter},
	    {" lead", P::kBlankAtEnd},
	    {"lead ", P::kBlankAtEnd},
	    {"CON ", P::kBlankAtEnd},
	    {".hidden", P::kDotAtEnd},
	    {"lead.", P::kDotAtEnd},
	    {"..", P::kDotAtEnd},
	    {"CON", P::kDeviceName},
	    {"nul", P::kDeviceName},
	    {"Prn", P::kDeviceName},
	    {"aux", P::kDeviceName},
	    {"COM0", P::kDeviceName},
	    {"COM1", P::kDeviceName},
	    {"com9", P::kDeviceName},
	    {"LPT0", P::kDeviceName},
	    {"LPT9", P::kDeviceName},
	    {"nul.txt", P::kDeviceName},
	    {"NUL.tar.gz", P::kDeviceName},
	    {"Aux .mid", P::kDeviceName},
	    {"COM\xC2\xB9", P::kDeviceName}, // superscript one
	    {"lpt\xC2\xB3", P::kDeviceName}, // superscript three
	    {"CONIN$", P::kDeviceName},
	};
	// What the bar shows for each rule, short enough for it; its tooltip names the rule in full.
	const std::map<PresetNameProblem, std::string> shown = {
	    {P::kEmpty, "Name empty"},
	    {P::kTooLong, "Name too long"},
	    {P::kForbiddenCharacter, "Name not usable"},
	    {P::kBlankAtEnd, "Blank at start or end"},
	    {P::kDotAtEnd, "Dot at start or end"},
	    {P::kDeviceName, "Windows device name"},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE ("\"" + c.name + "\"");
		EXPECT_EQ (presetNameProblem (c.name), c.problem);
		if (c.problem == P::kNone)
			continue;
		save (c.name);
		EXPECT_TRUE (bar ().showsMessage ());
		EXPECT_EQ (bar ().shownText (), shown.at (c.problem));
		EXPECT_NE (bar ().getMenu ()->getTooltipText ().find (presetNameProblemText (c.problem)), std::string::npos)
		    << bar ().getMenu ()->getTooltipText ();
	}
	// A text of its own for each rule, and nothing written.
	std::set<std::string> texts;
	for (const auto& [rule, text] : shown)
		texts.insert (text);
	EXPECT_EQ (texts.size (), shown.size ());
	EXPECT_FALSE (fs::exists (userFolder));
}

TEST_F (PresetSaveTest, APresetOfTheUsersIsReplacedOnlyOnceTheUserSaysYes)
{
	const ParamID volume = chipParamId (0, kVolume);
	const struct
	{
		const char* what;
		double volume;    // set before the click
		const char* name; // typed before the click; nullptr: the field as it is
		int32 click;
		const char* status; // how the status line ends after it
		const char* question;
		double saved; // the volume in the user's "Mine"
	} steps[] = {
	    {"a new name is saved at once", 0.0, "Mine", kSavePresetTag, "Saved the preset \"Mine\"", "", 0.0},
	    {"saving it again asks first", 1.0, nullptr, kSavePresetTag, "Saved the preset \"Mine\"",
	     "Replace your preset \"Mine\"?", 0.0},
	    {"NO leaves it", 1.0, nullptr, kKeepPresetTag, "The preset \"Mine\" left as it was", "", 0.0},
	    {"asked again", 1.0, nullptr, kSavePresetTag, "The preset \"Mine\" left as it was",
	     "Replace your preset \"Mine\"?", 0.0},
	    {"YES replaces it", 1.0, nullptr, kReplacePresetTag, "Replaced the preset \"Mine\"", "", 1.0},
	};
	for (const auto& step : steps)
	{
		SCOPED_TRACE (step.what);
		controller->setParamNormalized (volume, step.volume);
		if (step.name)
			bar ().getNameField ()->setText (step.name);
		press (control (step.click));
		EXPECT_TRUE (endsWith (editor->getStatusText (), step.status)) << editor->getStatusText ();
		EXPECT_EQ (bar ().getReplaceQuestion (), step.question);
		EXPECT_DOUBLE_EQ (savedVolume ("Mine"), step.saved);
		// The question and its answers take the bar's place while it is asked.
		const bool asked = *step.question != 0;
		EXPECT_EQ (control (kSavePresetTag)->isVisible (), !asked);
		EXPECT_EQ (control (kPresetMenuTag)->isVisible (), !asked);
		EXPECT_EQ (control (kReplacePresetTag)->isVisible (), asked);
		EXPECT_EQ (control (kKeepPresetTag)->isVisible (), asked);
	}
	EXPECT_EQ (bar ().shownText (), "Mine");
}

TEST_F (PresetSaveTest, AFactoryPresetsNameIsRefusedInAnyCase)
{
	bool hasInit = false;
	for (const PresetEntry& entry : bar ().entries ())
		hasInit = hasInit || (entry.factory && entry.name == "Init");
	ASSERT_TRUE (hasInit) << "the factory library holds Init";
	for (const char* name : {"Init", "INIT", "init"})
	{
		SCOPED_TRACE (name);
		save (name);
		EXPECT_EQ (bar ().shownText (), "Name of a factory preset");
		EXPECT_EQ (bar ().getReplaceQuestion (), "");
	}
	EXPECT_FALSE (fs::exists (userFolder));
	// Only one Init in the menu.
	int inits = 0;
	for (const PresetEntry& entry : bar ().entries ())
		inits += entry.name == "Init" ? 1 : 0;
	EXPECT_EQ (inits, 1);
}

} // namespace
} // namespace Zorvani
