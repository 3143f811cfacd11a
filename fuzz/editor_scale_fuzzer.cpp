// The editor's content scale (setContentScaleFactor, which a host calls with any
// float it likes: infinities, NaN, huge or tiny values) on an editor built off
// screen, mixed with choices in its zoom menu and page switches. Each input is a
// list of four-byte steps. A refused factor changes nothing; after every step
// the frame draws at the zoom times the content scale, and the size the editor
// asks for is that scale times the page's size, whole pixels within reach of any
// window.
#include "fuzz/fuzzsupport.h"

#include "editor/editor.h"

#include <cmath>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Zorvani;
using namespace Zorvani::Fuzz;

namespace {

struct OpenEditor
{
	Controller controller;
	IPtr<ZorvaniEditor> editor;
	OpenEditor () : editor (Steinberg::owned (new ZorvaniEditor (controller.get ())))
	{
		if (!editor->openOffscreen ())
			fail ("the editor could not be built off screen");
	}
	~OpenEditor () { editor->close (); }
};

bool isTakenScale (float factor) { return factor >= kMinContentScale && factor <= kMaxContentScale; }

void checkSize (ZorvaniEditor& editor)
{
	const double z = editor.getZoom () * editor.getContentScale ();
	if (editor.getFrame ()->getZoom () != z)
		fail ("the frame draws at " + std::to_string (editor.getFrame ()->getZoom ()) + ", not " + std::to_string (z));
	ViewRect size {};
	editor.getSize (&size);
	const int32 height = editor.getPage () == 1 ? kGatesPageHeight : kSynthPageHeight;
	if (size.left != 0 || size.top != 0 || size.getWidth () != static_cast<int32> (kEditorWidth * z) ||
	    size.getHeight () != static_cast<int32> (height * z) || size.getWidth () < 1 || size.getHeight () < 1 ||
	    size.getWidth () > 32768 || size.getHeight () > 32768)
		fail ("the editor asks for " + std::to_string (size.getWidth ()) + " x " + std::to_string (size.getHeight ()) +
		      " at scale " + std::to_string (z));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	static OpenEditor open;
	ZorvaniEditor& editor = *open.editor;
	editor.setContentScaleFactor (1.f);
	editor.getZoomMenu ()->selectEntry (2);
	editor.setPage (0);

	// A step: a float whose lowest byte (of its little-endian bytes) below 8 picks a zoom entry or
	// a page, and any other value is the content scale a host gives.
	for (size_t at = 0; at + 4 <= size; at += 4)
	{
		if (data[at] < 7 && data[at + 1] == 0xFF)
		{
			editor.getZoomMenu ()->selectEntry (data[at]);
		}
		else if (data[at] == 7 && data[at + 1] == 0xFF)
		{
			editor.setPage (1 - editor.getPage ());
		}
		else
		{
			float factor;
			std::memcpy (&factor, data + at, sizeof (factor));
			const double before = editor.getContentScale ();
			const tresult answer = editor.setContentScaleFactor (factor);
			if (answer != (isTakenScale (factor) ? kResultOk : kResultFalse))
				fail ("content scale " + std::to_string (factor) + " answered " + std::to_string (answer));
			const double expected = isTakenScale (factor) ? static_cast<double> (factor) : before;
			if (editor.getContentScale () != expected)
				fail ("content scale " + std::to_string (factor) + " left the editor at " +
				      std::to_string (editor.getContentScale ()));
		}
		checkSize (editor);
	}
	return 0;
}
