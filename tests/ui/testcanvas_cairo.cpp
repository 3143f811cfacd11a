#include "testcanvas.h"

#include "ui/cairo/cairodrawcontext.h"

#include <cairo.h>
#include <cstring>

namespace Zorvani::UI::Test {

struct TestCanvas::Backend
{
	Backend (int w, int h) : width (w), height (h) {}
	~Backend ()
	{
		context.reset ();
		cairo_destroy (cr);
		cairo_surface_destroy (surface);
	}
	int width;
	int height;
	cairo_surface_t* surface = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, width, height);
	cairo_t* cr = cairo_create (surface);
	std::unique_ptr<CairoDrawContext> context = std::make_unique<CairoDrawContext> (cr);
};

TestCanvas::TestCanvas (int width, int height) : backend (std::make_unique<Backend> (width, height)) {}

TestCanvas::~TestCanvas () = default;

CDrawContext& TestCanvas::context () { return *backend->context; }

OffscreenImage TestCanvas::snapshot ()
{
	cairo_surface_flush (backend->surface);
	OffscreenImage image;
	image.width = backend->width;
	image.height = backend->height;
	image.pixels.resize (static_cast<size_t> (image.width) * image.height);
	auto data = cairo_image_surface_get_data (backend->surface);
	int stride = cairo_image_surface_get_stride (backend->surface);
	for (int y = 0; y < image.height; ++y)
		std::memcpy (&image.pixels[static_cast<size_t> (y) * image.width], data + y * stride,
		             static_cast<size_t> (image.width) * 4);
	return image;
}

bool TestCanvas::antialiasesShapes () { return true; }

} // namespace Zorvani::UI::Test
