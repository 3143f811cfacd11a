// Mouse and keyboard input as the views receive it.
#pragma once

#include <cstdint>

namespace Zorvani::UI {

// Mouse buttons and modifier keys held during a mouse event.
enum CButton : int32_t
{
	kLButton = 1 << 1,
	kMButton = 1 << 2,
	kRButton = 1 << 3,
	kShift = 1 << 4,
	kControl = 1 << 5,
	kAlt = 1 << 6,
	kApple = 1 << 7, // the command key; absent on Linux
	kDoubleClick = 1 << 8
};

class CButtonState
{
public:
	CButtonState (int32_t buttons = 0) : state (buttons) {}
	int32_t getButtonState () const { return state; }
	bool isLeftButton () const { return (state & kLButton) != 0; }
	bool isDoubleClick () const { return (state & kDoubleClick) != 0; }
	bool has (int32_t flag) const { return (state & flag) != 0; }
	operator int32_t () const { return state; }

private:
	int32_t state;
};

enum CMouseEventResult
{
	kMouseEventNotImplemented = 0,
	kMouseEventHandled,
	kMouseEventNotHandled,
	kMouseDownEventHandledButDontNeedMovedOrUpEvents
};

enum CMouseWheelAxis
{
	kMouseWheelAxisX = 0,
	kMouseWheelAxisY
};

enum VirtualKey : int32_t
{
	kVirtualKeyNone = 0,
	kVirtualKeyBack,
	kVirtualKeyTab,
	kVirtualKeyReturn,
	kVirtualKeyEscape,
	kVirtualKeySpace,
	kVirtualKeyEnd,
	kVirtualKeyHome,
	kVirtualKeyLeft,
	kVirtualKeyUp,
	kVirtualKeyRight,
	kVirtualKeyDown,
	kVirtualKeyDelete,
	kVirtualKeyEnter, // the keypad's Enter
	kVirtualKeyPageUp,
	kVirtualKeyPageDown
};

enum KeyModifier : int32_t
{
	kModifierShift = 1 << 0,
	kModifierAlternate = 1 << 1,
	kModifierControl = 1 << 2
};

// One key press: either a printable character (Unicode code point) or a virtual key.
struct VstKeyCode
{
	char32_t character = 0;
	VirtualKey virt = kVirtualKeyNone;
	int32_t modifier = 0;
};

} // namespace Zorvani::UI
