// What the frame needs from a window system. One implementation per platform (ui/platform/...).
#pragma once

#include "ui/geometry.h"

#include <memory>

namespace Zorvani::UI {

class CFrame;
class IPlatformRunLoop;

enum class PlatformType
{
	kX11EmbedWindowID // parent is an X11 window id (cast to void*), as VST 3 hosts pass it
};

class IPlatformWindow
{
public:
	virtual ~IPlatformWindow () = default;
	// rect in window pixels; the window redraws it soon, from the run loop.
	virtual void invalidRect (const CRect& rect) = 0;
	// New window size in pixels.
	virtual void setSize (int width, int height) = 0;
	// The native window (an X11 Window id on Linux).
	virtual void* getNativeHandle () const = 0;
};

// Creates the window of frame inside parent, or returns null when that is not possible.
std::unique_ptr<IPlatformWindow> createPlatformWindow (CFrame& frame, void* parent, PlatformType type,
                                                       IPlatformRunLoop& runLoop);

} // namespace Zorvani::UI
