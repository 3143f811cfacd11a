// What the build adds to the bundle for hosts that scan without loading: the
// module information, which must say what the library's factory says, and the
// editor's snapshots at content scale 1 and 2.
#include "support/bundle.h"

#include "editor/editor.h"
#include "plugin/cids.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

using namespace Steinberg;
using namespace Zorvani;
using nlohmann::json;

namespace {

// Every test reads the bundle's metadata and snapshot images from below this folder of the bundle
// that the test support names.
std::string resourcesFolder () { return TestSupport::bundlePath () + "/Contents/Resources"; }

// A missing file fails the EXPECT but still goes on to parsing. Parsing with no callback and
// exceptions turned off gives a discarded value instead of throwing, and the first test checks for
// that value.
json readModuleInfo ()
{
	std::ifstream file (resourcesFolder () + "/moduleinfo.json");
	EXPECT_TRUE (file) << "no moduleinfo.json in " << resourcesFolder ();
	return json::parse (file, nullptr, false);
}

std::vector<long> versionNumbers (const std::string& text)
{
	std::vector<long> numbers;
	std::istringstream in (text);
	std::string part;
	while (std::getline (in, part, '.'))
		numbers.push_back (std::stol (part));
	return numbers;
}

// Joins a JSON array of strings with '|', the form PClassInfo2 uses for sub-categories:
// ["Instrument", "External"] gives "Instrument|External", and an empty array gives "".
std::string joined (const json& list)
{
	std::string text;
	for (const auto& item : list)
		text += (text.empty () ? "" : "|") + item.get<std::string> ();
	return text;
}

using Surface = std::unique_ptr<cairo_surface_t, decltype (&cairo_surface_destroy)>;

// cairo returns an error surface rather than null when the file can't be read, so the caller
// checks the surface's status. The unique_ptr destroys the surface in every case.
Surface loadPng (const std::string& path)
{
	return Surface (cairo_image_surface_create_from_png (path.c_str ()), &cairo_surface_destroy);
}

} // namespace

TEST (BundleMetadata, ModuleInfoSaysWhatTheFactorySays)
{
	json info = readModuleInfo ();
	ASSERT_FALSE (info.is_discarded ()) << "moduleinfo.json is no valid JSON";

	Host::Module& module = TestSupport::loadedModule ();
	PFactoryInfo factoryInfo {};
	ASSERT_EQ (module.getFactory ()->getFactoryInfo (&factoryInfo), kResultOk);
	EXPECT_EQ (info["Name"], "Zorvani");
	EXPECT_EQ (info["Factory Info"]["Vendor"], factoryInfo.vendor);
	EXPECT_EQ (info["Factory Info"]["URL"], factoryInfo.url);
	EXPECT_EQ (info["Factory Info"]["E-Mail"], factoryInfo.email);
	EXPECT_EQ (info["Factory Info"]["Flags"]["Unicode"], true);
	EXPECT_EQ (info["Factory Info"]["Flags"]["Classes Discardable"], false);
	EXPECT_EQ (info["Factory Info"]["Flags"]["Component Non Discardable"], false);
	EXPECT_EQ (info["Compatibility"], json::array ());

	// The JSON classes are compared by index with the factory's classes, so both must list them in
	// the same order.
	FUnknownPtr<IPluginFactory2> factory2 (module.getFactory ());
	ASSERT_TRUE (factory2);
	const json& classes = info["Classes"];
	ASSERT_EQ (classes.size (), 2u);
	for (int32 i = 0; i < 2; ++i)
	{
		SCOPED_TRACE (i);
		PClassInfo2 expected {};
		ASSERT_EQ (factory2->getClassInfo2 (i, &expected), kResultOk);
		const json& entry = classes[static_cast<size_t> (i)];
		EXPECT_EQ (entry["CID"], Host::uidToString (expected.cid));
		EXPECT_EQ (entry["Category"], expected.category);
		EXPECT_EQ (entry["Name"], expected.name);
		EXPECT_EQ (entry["Vendor"], expected.vendor);
		EXPECT_EQ (entry["Version"], expected.version);
		EXPECT_EQ (entry["SDKVersion"], expected.sdkVersion);
		// The JSON holds sub-categories as an array, while the factory gives one pipe-joined
		// string.
		EXPECT_EQ (joined (entry["Sub Categories"]), expected.subCategories);
		EXPECT_EQ (entry["Class Flags"], expected.classFlags);
		EXPECT_EQ (entry["Cardinality"], expected.cardinality);
	}
	EXPECT_EQ (classes[0]["CID"], Host::uidToString (kProcessorUID));
	EXPECT_EQ (classes[0]["Sub Categories"], json ({"Instrument", "External"}));
	EXPECT_EQ (classes[1]["CID"], Host::uidToString (kControllerUID));
	// Only the processor's class, checked in the next test, carries snapshots.
	EXPECT_EQ (classes[1]["Snapshots"], json::array ());
}

TEST (BundleMetadata, VersionComesFromTheProjectVersion)
{
	// project(VERSION 1.2.3) is reported as 1.002.3.0: the same numbers, the build number 0 when unset.
	json info = readModuleInfo ();
	std::vector<long> project = versionNumbers (ZORVANI_PROJECT_VERSION);
	// Pads a version without a build number with 0: "1.2.3" becomes {1, 2, 3, 0}.
	project.resize (4, 0);
	EXPECT_EQ (versionNumbers (info["Version"].get<std::string> ()), project);
	std::string reported = info["Version"];
	// The minor number must have exactly three digits, so 1.2.3 is written as 1.002.3.0.
	EXPECT_TRUE (std::regex_match (reported, std::regex ("[0-9]+\\.[0-9]{3}\\.[0-9]+\\.[0-9]+")))
	    << "major, minor in three digits, patch, build: " << reported;
	for (const auto& entry : info["Classes"])
		EXPECT_EQ (entry["Version"], reported);
}

TEST (BundleMetadata, SnapshotsShowTheEditorAtBothScales)
{
	json info = readModuleInfo ();
	const json& snapshots = info["Classes"][0]["Snapshots"];
	ASSERT_EQ (snapshots.size (), 2u);
	const std::string cid = Host::uidToString (kProcessorUID);
	struct Expected
	{
		double scale;
		std::string path;
	};
	const Expected expected[] = {{1.0, "Snapshots/" + cid + "_snapshot.png"},
	                             {2.0, "Snapshots/" + cid + "_snapshot_2.0x.png"}};
	for (size_t i = 0; i < 2; ++i)
	{
		SCOPED_TRACE (expected[i].path);
		EXPECT_EQ (snapshots[i]["Scale Factor"], expected[i].scale);
		EXPECT_EQ (snapshots[i]["Path"], expected[i].path);

		Surface image = loadPng (resourcesFolder () + "/" + expected[i].path);
		ASSERT_EQ (cairo_surface_status (image.get ()), CAIRO_STATUS_SUCCESS);
		// A new editor shows the synth page at zoom 100 %.
		const int width = cairo_image_surface_get_width (image.get ());
		const int height = cairo_image_surface_get_height (image.get ());
		// The scale is 1 or 2, so the product is a whole number and the cast drops nothing.
		EXPECT_EQ (width, static_cast<int> (kEditorWidth * expected[i].scale));
		EXPECT_EQ (height, static_cast<int> (kSynthPageHeight * expected[i].scale));

		// Drawn, not blank: opaque everywhere, with the many colours of the editor's panels and text.
		cairo_surface_flush (image.get ());
		const unsigned char* data = cairo_image_surface_get_data (image.get ());
		const int stride = cairo_image_surface_get_stride (image.get ());
		std::set<uint32_t> colours;
		int translucent = 0;
		for (int y = 0; y < height; ++y)
			for (int x = 0; x < width; ++x)
			{
				// Rows are addressed by stride, which may exceed width times four. Each pixel is
				// read as a native 32-bit word, whose top byte is alpha in cairo's ARGB32 format.
				uint32_t pixel = reinterpret_cast<const uint32_t*> (data + y * stride)[x];
				translucent += (pixel >> 24) != 0xFF;
				colours.insert (pixel);
			}
		EXPECT_EQ (translucent, 0);
		// More than 16 distinct pixel values rule out a blank or nearly flat image.
		EXPECT_GT (colours.size (), 16u);
	}
}
