// What the frame needs from a window system. One implementation per platform (ui/platform/...).
#pragma once

#include "ui/geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Zorvani::UI {

class CFrame;
class IPlatformRunLoop;

enum class PlatformType
{
	kX11EmbedWindowID, // parent is an X11 window id (cast to void*), as VST 3 hosts pass it
	kHWND              // parent is a Windows HWND
};

// One entry of a pop-up menu that the window system shows itself.
struct PopupMenuEntry
{
	std::string title;
	bool separator = false;
};

class IPlatformWindow
{
public:
	virtual ~IPlatformWindow () = default;
	// rect in window pixels; the window redraws it soon, from the run loop.
	virtual void invalidRect (const CRect& rect) = 0;
	// New window size in pixels.
	virtual void setSize (int width, int height) = 0;
	// The native window (an X11 Window id on Linux, an HWND on Windows).
	virtual void* getNativeHandle () const = 0;

	// The scale the window system asks for on the window's screen (dpi / 96 on Windows), and
	// whom to tell when it changes because the window moved to a screen of another scale.
	virtual double getScaleFactor () const { return 1.; }
	virtual void setScaleFactorChangedCallback (std::function<void (double)>) {}

	// Shows the window system's own pop-up menu under anchor (window pixels) with entry current
	// marked, and waits for the user: answers the chosen index, -1 when the menu was dismissed,
	// or nothing when the platform offers no menus of its own (the caller then draws its own).
	virtual std::optional<int32_t> showPopupMenu (const std::vector<PopupMenuEntry>& /*entries*/,
	                                              const CRect& /*anchor*/, int32_t /*current*/)
	{
		return std::nullopt;
	}
};

// Creates the window of frame inside parent, or returns null when that is not possible.
std::unique_ptr<IPlatformWindow> createPlatformWindow (CFrame& frame, void* parent, PlatformType type,
                                                       IPlatformRunLoop& runLoop);

// The platform's own run loop, for hosts that offer none (Windows, where timers run on the
// thread's message loop); null where the host's run loop must be used (Linux).
std::unique_ptr<IPlatformRunLoop> createPlatformRunLoop ();

} // namespace Zorvani::UI
