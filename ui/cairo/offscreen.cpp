#include "ui/offscreen.h"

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

OffscreenImage renderFrameToImage (CFrame& frame)
{
	OffscreenImage image = OffscreenImage::sizedFor (frame);
	if (image.isEmpty ())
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

OffscreenImage readImageFromPng (const std::string& path)
{
	SurfacePointer surface (cairo_image_surface_create_from_png (path.c_str ()));
	if (cairo_surface_status (surface.get ()) != CAIRO_STATUS_SUCCESS)
		return {};
	// Whatever the file's format, the image gets premultiplied ARGB words.
	OffscreenImage image;
	image.width = cairo_image_surface_get_width (surface.get ());
	image.height = cairo_image_surface_get_height (surface.get ());
	SurfacePointer argb (cairo_image_surface_create (CAIRO_FORMAT_ARGB32, image.width, image.height));
	auto cr = cairo_create (argb.get ());
	cairo_set_source_surface (cr, surface.get (), 0., 0.);
	cairo_set_operator (cr, CAIRO_OPERATOR_SOURCE);
	cairo_paint (cr);
	cairo_destroy (cr);
	cairo_surface_flush (argb.get ());
	auto data = cairo_image_surface_get_data (argb.get ());
	int stride = cairo_image_surface_get_stride (argb.get ());
	image.pixels.resize (static_cast<size_t> (image.width) * image.height);
	for (int y = 0; y < image.height; ++y)
		std::memcpy (image.pixels.data () + static_cast<size_t> (y) * image.width, data + y * stride,
		             static_cast<size_t> (image.width) * 4);
	return image;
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
