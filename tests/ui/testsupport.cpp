#include "testsupport.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace Zorvani::UI::Test {
namespace {

std::string format (const char* what, int32_t tag) { return std::string (what) + " " + std::to_string (tag); }

// Releases cairo's and fontconfig's caches at exit so that the leak checker sees only leaks of
// the code under test.
class ReleaseLibraryCaches : public ::testing::Environment
{
public:
	void TearDown () override { releaseFontCaches (); }
};

[[maybe_unused]] auto* const releaseCaches = ::testing::AddGlobalTestEnvironment (new ReleaseLibraryCaches);

} // namespace

void RecordingListener::valueChanged (CControl* control)
{
	char text[64];
	std::snprintf (text, sizeof (text), "value %d %.2f", control->getTag (),
	               static_cast<double> (control->getValue ()));
	events.emplace_back (text);
}

void RecordingListener::controlBeginEdit (CControl* control)
{
	events.push_back (format ("begin", control->getTag ()));
}

void RecordingListener::controlEndEdit (CControl* control) { events.push_back (format ("end", control->getTag ())); }

void RecordingListener::beginEdit (int32_t tag) { events.push_back (format ("editor-begin", tag)); }

void RecordingListener::endEdit (int32_t tag) { events.push_back (format ("editor-end", tag)); }

std::vector<std::string> RecordingListener::values () const
{
	std::vector<std::string> result;
	for (const auto& event : events)
		if (event.rfind ("value ", 0) == 0)
			result.push_back (event);
	return result;
}

SharedPointer<CGradient> flatFace (const CColor& color) { return owned (CGradient::create (0., 1., color, color)); }

void click (CFrame& frame, CPoint where, int32_t extraButtons)
{
	auto down = where;
	frame.onMouseDown (down, kLButton | extraButtons);
	auto up = where;
	frame.onMouseUp (up, kLButton | extraButtons);
}

void drag (CFrame& frame, CPoint from, CPoint to, int32_t extraButtons)
{
	frame.onMouseDown (from, kLButton | extraButtons);
	frame.onMouseMoved (to, kLButton | extraButtons);
	frame.onMouseUp (to, kLButton | extraButtons);
}

void typeText (CFrame& frame, const std::string& ascii)
{
	for (char c : ascii)
	{
		VstKeyCode key;
		key.character = static_cast<char32_t> (c);
		frame.onKeyDown (key);
	}
}

void pressKey (CFrame& frame, VirtualKey virt)
{
	VstKeyCode key;
	key.virt = virt;
	frame.onKeyDown (key);
}

bool sameColor (const CColor& a, const CColor& b, int tolerance)
{
	auto near = [tolerance] (int x, int y) { return std::abs (x - y) <= tolerance; };
	return near (a.red, b.red) && near (a.green, b.green) && near (a.blue, b.blue) && near (a.alpha, b.alpha);
}

int countPixels (const OffscreenImage& image, const CRect& rect, const std::function<bool (const CColor&)>& predicate)
{
	int count = 0;
	for (int y = static_cast<int> (rect.top); y < static_cast<int> (rect.bottom); ++y)
		for (int x = static_cast<int> (rect.left); x < static_cast<int> (rect.right); ++x)
			if (predicate (image.getPixel (x, y)))
				++count;
	return count;
}

} // namespace Zorvani::UI::Test
