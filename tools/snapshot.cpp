// zorvani-snapshot FOLDER: draws the editor as a new instance shows it (the
// default state, zoom 100 %) off screen, without a display, into the images
// hosts show in their plug-in browsers:
//   FOLDER/<processor CID>_snapshot.png        at content scale 1
//   FOLDER/<processor CID>_snapshot_2.0x.png   at content scale 2
#include "editor/editor.h"
#include "plugin/cids.h"
#include "plugin/controller.h"

#include "ui/offscreen.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>

namespace {

using namespace Steinberg;
using namespace Zorvani;

struct Snapshot
{
	double contentScale;
	const char* suffix;
};
constexpr Snapshot kSnapshots[] = {{1.0, "_snapshot.png"}, {2.0, "_snapshot_2.0x.png"}};

std::string processorCid ()
{
	char text[33] = {};
	kProcessorUID.toString (text);
	return text;
}

UI::OffscreenImage cropped (const UI::OffscreenImage& image, const ViewRect& size)
{
	UI::OffscreenImage part;
	part.width = std::min (image.width, static_cast<int> (size.getWidth ()));
	part.height = std::min (image.height, static_cast<int> (size.getHeight ()));
	part.pixels.reserve (static_cast<size_t> (part.width) * static_cast<size_t> (part.height));
	for (int y = 0; y < part.height; ++y)
	{
		auto row = image.pixels.begin () + static_cast<std::ptrdiff_t> (y) * image.width;
		part.pixels.insert (part.pixels.end (), row, row + part.width);
	}
	return part;
}

bool drawSnapshot (const Snapshot& snapshot, const std::string& path)
{
	auto controller = Steinberg::owned (new ZorvaniController);
	if (controller->initialize (nullptr) != kResultOk)
		return false;
	bool written = false;
	{
		auto editor = Steinberg::owned (new ZorvaniEditor (controller));
		editor->setContentScaleFactor (snapshot.contentScale);
		if (editor->openOffscreen ())
		{
			// The frame holds the taller of the two pages; a host shows the view's own size.
			ViewRect size {};
			editor->getSize (&size);
			written = UI::writeImageToPng (cropped (UI::renderFrameToImage (*editor->getFrame ()), size), path);
			editor->close ();
		}
	}
	controller->terminate ();
	return written;
}

} // namespace

int main (int argc, char** argv)
{
	if (argc != 2)
	{
		std::fprintf (stderr, "usage: zorvani-snapshot FOLDER\n");
		return 2;
	}
	const std::string folder = argv[1];
	int status = 0;
	for (const Snapshot& snapshot : kSnapshots)
	{
		const std::string path = folder + "/" + processorCid () + snapshot.suffix;
		if (!drawSnapshot (snapshot, path))
		{
			std::fprintf (stderr, "zorvani-snapshot: cannot draw %s\n", path.c_str ());
			status = 1;
		}
	}
	// Only so that a leak checker sees a clean end: nothing draws text after this.
	UI::releaseFontCaches ();
	return status;
}
