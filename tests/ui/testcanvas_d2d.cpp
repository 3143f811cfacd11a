#include "testcanvas.h"

#include "ui/d2d/d2ddrawcontext.h"

#include <cstring>
#include <gtest/gtest.h>
#include <objbase.h>
#include <wincodec.h>

namespace Zorvani::UI::Test {

struct TestCanvas::Backend
{
	Backend (int w, int h) : width (w), height (h)
	{
		CoInitializeEx (nullptr, COINIT_APARTMENTTHREADED);
		ComPtr<IWICImagingFactory> imaging;
		auto properties = D2D1::RenderTargetProperties (
		    D2D1_RENDER_TARGET_TYPE_DEFAULT,
		    D2D1::PixelFormat (DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96.f, 96.f);
		bool ready =
		    resources &&
		    SUCCEEDED (
		        CoCreateInstance (CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS (&imaging))) &&
		    SUCCEEDED (imaging->CreateBitmap (static_cast<UINT> (w), static_cast<UINT> (h),
		                                      GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &bitmap)) &&
		    SUCCEEDED (resources->getFactory ()->CreateWicBitmapRenderTarget (bitmap.Get (), properties, &target));
		if (!ready)
		{
			ADD_FAILURE () << "no Direct2D target on a WIC bitmap";
			std::abort ();
		}
		target->SetTextAntialiasMode (D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
		target->BeginDraw ();
		context = std::make_unique<D2DDrawContext> (target.Get (), resources);
	}
	~Backend ()
	{
		context.reset ();
		target->EndDraw ();
		target.Reset ();
		bitmap.Reset ();
		resources.reset ();
		CoUninitialize ();
	}

	int width;
	int height;
	std::shared_ptr<Direct2DResources> resources = Direct2DResources::acquire ();
	ComPtr<IWICBitmap> bitmap;
	ComPtr<ID2D1RenderTarget> target;
	std::unique_ptr<D2DDrawContext> context;
};

TestCanvas::TestCanvas (int width, int height) : backend (std::make_unique<Backend> (width, height)) {}

TestCanvas::~TestCanvas () = default;

CDrawContext& TestCanvas::context () { return *backend->context; }

// The bitmap holds what was drawn only once the drawing is ended; it goes on afterwards with the
// same context (no clip may be in force here).
OffscreenImage TestCanvas::snapshot ()
{
	OffscreenImage image;
	EXPECT_TRUE (SUCCEEDED (backend->target->EndDraw ()));
	WICRect all {0, 0, backend->width, backend->height};
	ComPtr<IWICBitmapLock> lock;
	UINT stride = 0;
	UINT size = 0;
	BYTE* data = nullptr;
	if (SUCCEEDED (backend->bitmap->Lock (&all, WICBitmapLockRead, &lock)) && SUCCEEDED (lock->GetStride (&stride)) &&
	    SUCCEEDED (lock->GetDataPointer (&size, &data)))
	{
		image.width = backend->width;
		image.height = backend->height;
		image.pixels.resize (static_cast<size_t> (image.width) * image.height);
		for (int y = 0; y < image.height; ++y)
			std::memcpy (&image.pixels[static_cast<size_t> (y) * image.width], data + y * stride,
			             static_cast<size_t> (image.width) * 4);
	}
	lock.Reset ();
	backend->target->BeginDraw ();
	return image;
}

bool TestCanvas::antialiasesShapes ()
{
	return GetProcAddress (GetModuleHandleW (L"ntdll.dll"), "wine_get_version") == nullptr;
}

} // namespace Zorvani::UI::Test
