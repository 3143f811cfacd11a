// What the window tests of the editor look for, on Linux and on Windows alike: colours of the
// editor's palette read back from the screen, and the centres of its header controls.
#pragma once

#include <ostream>

namespace Zorvani {
namespace EditorProbe {

struct Rgb
{
	int red, green, blue;
	bool operator== (const Rgb& other) const { return red == other.red && green == other.green && blue == other.blue; }
};

inline void PrintTo (const Rgb& c, std::ostream* os)
{
	*os << "rgb(" << c.red << "," << c.green << "," << c.blue << ")";
}

// The editor's palette.
constexpr Rgb kBackground {28, 30, 34};
constexpr Rgb kPanel {42, 45, 51};
constexpr Rgb kAccent {232, 170, 60};
constexpr Rgb kControl {58, 62, 70};
constexpr Rgb kBorder {70, 74, 82};
constexpr Rgb kChip1 {0, 255, 0};
constexpr Rgb kChip2 {0, 255, 255};

struct Point
{
	int x, y;
};

// Centres of controls at zoom 1 (frame pixels).
constexpr Point kSynthTab {211, 23};
constexpr Point kGatesTab {271, 23};
constexpr Point kSendAll {620, 23};
constexpr Point kZoomMenu {708, 23};
constexpr Point kVolumeField {336, 150}; // chip 1's Volume value field
// The preset bar
constexpr Point kPreviousPreset {315, 23};
constexpr Point kPresetMenu {389, 23};
constexpr Point kNextPreset {463, 23};
constexpr Point kPresetName {502, 23};
constexpr Point kSavePreset {548, 23};
// The header's second row
constexpr Point kUndo {36, 45};
constexpr Point kRedo {88, 45};
constexpr Point kCompare {146, 45};
constexpr Point kRandomize {312, 45};
constexpr Point kChip1Lock {399, 45};

} // namespace EditorProbe
} // namespace Zorvani
