#include "ui/cairo/offscreen.h"

#include "ui/cairo/cairodrawcontext.h"

#include <cairo.h>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <memory>

namespace Zorvani::UI {
namespace {

struct SurfaceDeleter
{
	void operator() (cairo_surface_t* surface) const { cairo_surface_destroy (surface); }
};
using SurfacePointer = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

uint8_t unpremultiply (uint32_t channel, uint32_t alpha)
{
	return static_cast<uint8_t> (alpha == 0 ? 0 : (channel * 255 + alpha / 2) / alpha);
}

SurfacePointer surfaceFromImage (const OffscreenImage& image)
{
	SurfacePointer surface (cairo_image_surface_create (CAIRO_FORMAT_ARGB32, image.width, image.height));
	cairo_surface_flush (surface.get ());
	auto data = cairo_image_surface_get_data (surface.get ());
	int stride = cairo_image_surface_get_stride (surface.get ());
	for (int y = 0; y < image.height; ++y)
		std::memcpy (data + y * stride, image.pixels.data () + static_cast<size_t> (y) * image.width,
		             static_cast<size_t> (image.width) * 4);
	cairo_surface_mark_dirty (surface.get ());
	return surface;
}

} // namespace

CColor OffscreenImage::getPixel (int x, int y) const
{
	if (x < 0 || y < 0 || x >= width || y >= height)
		return {0, 0, 0, 0};
	uint32_t argb = pixels[static_cast<size_t> (y) * width + x];
	uint32_t alpha = argb >> 24;
	return {unpremultiply ((argb >> 16) & 0xFF, alpha), unpremultiply ((argb >> 8) & 0xFF, alpha),
	        unpremultiply (argb & 0xFF, alpha), static_cast<uint8_t> (alpha)};
}

OffscreenImage renderFrameToImage (CFrame& frame)
{
	OffscreenImage image;
	auto size = frame.getViewSize ();
	image.width = static_cast<int> (size.getWidth ());
	image.height = static_cast<int> (size.getHeight ());
	if (image.width <= 0 || image.height <= 0)
		return {};
	SurfacePointer surface (cairo_image_surface_create (CAIRO_FORMAT_ARGB32, image.width, image.height));
	auto cr = cairo_create (surface.get ());
	{
		CairoDrawContext context (cr);
		frame.takeDirtyRegion ();
		frame.drawRect (context, CRect (0., 0., image.width, image.height));
	}
	cairo_destroy (cr);
	cairo_surface_flush (surface.get ());
	auto data = cairo_image_surface_get_data (surface.get ());
	int stride = cairo_image_surface_get_stride (surface.get ());
	image.pixels.resize (static_cast<size_t> (image.width) * image.height);
	for (int y = 0; y < image.height; ++y)
		std::memcpy (image.pixels.data () + static_cast<size_t> (y) * image.width, data + y * stride,
		             static_cast<size_t> (image.width) * 4);
	return image;
}

bool writeImageToPng (const OffscreenImage& image, const std::string& path)
{
	if (image.width <= 0 || image.height <= 0)
		return false;
	auto surface = surfaceFromImage (image);
	return cairo_surface_write_to_png (surface.get (), path.c_str ()) == CAIRO_STATUS_SUCCESS;
}

void releaseFontCaches ()
{
	cairo_debug_reset_static_data ();
	FcFini ();
}

bool renderFrameToPng (CFrame& frame, const std::string& path)
{
	return writeImageToPng (renderFrameToImage (frame), path);
}

} // namespace Zorvani::UI
