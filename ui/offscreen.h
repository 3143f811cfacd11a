// Drawing a frame without any display: into memory for pixel checks, or into a PNG file. Each
// draw-context back end implements these (ui/cairo on Linux, ui/d2d on Windows).
#pragma once

#include "ui/frame.h"

#include <string>
#include <vector>

namespace Zorvani::UI {

// A frame's pixels, one 32-bit premultiplied ARGB word per pixel, rows top to bottom.
struct OffscreenImage
{
	int width = 0;
	int height = 0;
	std::vector<uint32_t> pixels;

	// The colour at (x, y) with alpha divided out; transparent black outside the image.
	CColor getPixel (int x, int y) const;
	bool isEmpty () const { return width <= 0 || height <= 0; }

	// An image as large as the frame's view, its pixels not made yet.
	static OffscreenImage sizedFor (const CFrame& frame);
};

// The image is the frame's view size in pixels (its content size times its zoom). Drawing also
// takes the frame's pending dirty region, as an on-screen redraw would.
OffscreenImage renderFrameToImage (CFrame& frame);
bool renderFrameToPng (CFrame& frame, const std::string& path);
bool writeImageToPng (const OffscreenImage& image, const std::string& path);
// The pixels of a PNG file; an empty image when the file cannot be read.
OffscreenImage readImageFromPng (const std::string& path);

// Frees the font and glyph caches that the drawing libraries keep for the whole program, after
// every frame is gone. With cairo only at the end of a program checked by a leak checker: drawing
// text afterwards is not possible, and fontconfig is shared with the host. With Direct2D it
// releases the shared factories (made again when needed): a Windows module calls it before it is
// unloaded (ExitDll).
void releaseFontCaches ();

} // namespace Zorvani::UI
