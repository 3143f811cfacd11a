// Off-screen drawing on Windows: a Direct2D render target on a WIC bitmap, PNG files through the
// WIC encoder. WIC is a COM library: each function here enters an apartment for the calling thread
// while it runs; a thread that has one already (a host's user-interface thread) keeps it as it is.
#include "ui/d2d/d2ddrawcontext.h"
#include "ui/offscreen.h"

#include "foundation/win32com.h"

#include <cstring>
#include <wincodec.h>

namespace Zorvani::UI {
namespace {

ComPtr<IWICImagingFactory> createImagingFactory ()
{
	ComPtr<IWICImagingFactory> factory;
	CoCreateInstance (CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS (&factory));
	return factory;
}

bool drawIntoBitmap (CFrame& frame, IWICBitmap* bitmap, int width, int height)
{
	auto resources = Direct2DResources::acquire ();
	if (!resources)
		return false;
	ComPtr<ID2D1RenderTarget> target;
	auto properties = D2D1::RenderTargetProperties (
	    D2D1_RENDER_TARGET_TYPE_DEFAULT, D2D1::PixelFormat (DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED),
	    96.f, 96.f);
	if (FAILED (resources->getFactory ()->CreateWicBitmapRenderTarget (bitmap, properties, &target)))
		return false;
	// ClearType needs an opaque target to blend against; the image may be transparent.
	target->SetTextAntialiasMode (D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
	target->BeginDraw ();
	target->Clear (D2D1::ColorF (0.f, 0.f, 0.f, 0.f));
	{
		D2DDrawContext context (target.Get (), resources);
		frame.takeDirtyRegion ();
		frame.drawRect (context, CRect (0., 0., width, height));
	}
	return SUCCEEDED (target->EndDraw ());
}

bool copyPixels (IWICBitmap* bitmap, OffscreenImage& image)
{
	WICRect all {0, 0, image.width, image.height};
	ComPtr<IWICBitmapLock> lock;
	UINT stride = 0;
	UINT size = 0;
	BYTE* data = nullptr;
	if (FAILED (bitmap->Lock (&all, WICBitmapLockRead, &lock)) || FAILED (lock->GetStride (&stride)) ||
	    FAILED (lock->GetDataPointer (&size, &data)))
		return false;
	// Premultiplied BGRA bytes are, read as little-endian words, the premultiplied ARGB words of
	// the image.
	image.pixels.resize (static_cast<size_t> (image.width) * image.height);
	for (int y = 0; y < image.height; ++y)
		std::memcpy (image.pixels.data () + static_cast<size_t> (y) * image.width, data + y * stride,
		             static_cast<size_t> (image.width) * 4);
	return true;
}

} // namespace

OffscreenImage renderFrameToImage (CFrame& frame)
{
	OffscreenImage image = OffscreenImage::sizedFor (frame);
	if (image.isEmpty ())
		return {};
	Win32::ComApartment apartment (COINIT_APARTMENTTHREADED);
	auto imaging = createImagingFactory ();
	ComPtr<IWICBitmap> bitmap;
	if (!imaging || FAILED (imaging->CreateBitmap (static_cast<UINT> (image.width), static_cast<UINT> (image.height),
	                                               GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &bitmap)))
		return {};
	if (!drawIntoBitmap (frame, bitmap.Get (), image.width, image.height) || !copyPixels (bitmap.Get (), image))
		return {};
	return image;
}

bool writeImageToPng (const OffscreenImage& image, const std::string& path)
{
	if (image.width <= 0 || image.height <= 0)
		return false;
	Win32::ComApartment apartment (COINIT_APARTMENTTHREADED);
	auto imaging = createImagingFactory ();
	ComPtr<IWICStream> stream;
	ComPtr<IWICBitmapEncoder> encoder;
	ComPtr<IWICBitmapFrameEncode> frame;
	ComPtr<IPropertyBag2> options;
	if (!imaging || FAILED (imaging->CreateStream (&stream)) ||
	    FAILED (stream->InitializeFromFilename (toWide (path).c_str (), GENERIC_WRITE)) ||
	    FAILED (imaging->CreateEncoder (GUID_ContainerFormatPng, nullptr, &encoder)) ||
	    FAILED (encoder->Initialize (stream.Get (), WICBitmapEncoderNoCache)) ||
	    FAILED (encoder->CreateNewFrame (&frame, &options)) || FAILED (frame->Initialize (options.Get ())) ||
	    FAILED (frame->SetSize (static_cast<UINT> (image.width), static_cast<UINT> (image.height))))
		return false;
	WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
	if (FAILED (frame->SetPixelFormat (&format)) || !IsEqualGUID (format, GUID_WICPixelFormat32bppBGRA))
		return false;
	// PNG keeps straight alpha.
	std::vector<BYTE> rows (static_cast<size_t> (image.width) * image.height * 4);
	for (int y = 0; y < image.height; ++y)
		for (int x = 0; x < image.width; ++x)
		{
			auto c = image.getPixel (x, y);
			auto out = &rows[(static_cast<size_t> (y) * image.width + x) * 4];
			out[0] = c.blue;
			out[1] = c.green;
			out[2] = c.red;
			out[3] = c.alpha;
		}
	UINT stride = static_cast<UINT> (image.width) * 4;
	return SUCCEEDED (frame->WritePixels (static_cast<UINT> (image.height), stride, static_cast<UINT> (rows.size ()),
	                                      rows.data ())) &&
	       SUCCEEDED (frame->Commit ()) && SUCCEEDED (encoder->Commit ());
}

OffscreenImage readImageFromPng (const std::string& path)
{
	Win32::ComApartment apartment (COINIT_APARTMENTTHREADED);
	auto imaging = createImagingFactory ();
	ComPtr<IWICBitmapDecoder> decoder;
	ComPtr<IWICBitmapFrameDecode> source;
	ComPtr<IWICFormatConverter> converter;
	UINT width = 0;
	UINT height = 0;
	if (!imaging ||
	    FAILED (imaging->CreateDecoderFromFilename (toWide (path).c_str (), nullptr, GENERIC_READ,
	                                                WICDecodeMetadataCacheOnDemand, &decoder)) ||
	    FAILED (decoder->GetFrame (0, &source)) || FAILED (source->GetSize (&width, &height)) ||
	    FAILED (imaging->CreateFormatConverter (&converter)) ||
	    FAILED (converter->Initialize (source.Get (), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr,
	                                   0., WICBitmapPaletteTypeCustom)))
		return {};
	OffscreenImage image;
	image.width = static_cast<int> (width);
	image.height = static_cast<int> (height);
	image.pixels.resize (static_cast<size_t> (width) * height);
	if (FAILED (converter->CopyPixels (nullptr, width * 4, static_cast<UINT> (image.pixels.size () * 4),
	                                   reinterpret_cast<BYTE*> (image.pixels.data ()))))
		return {};
	return image;
}

bool renderFrameToPng (CFrame& frame, const std::string& path)
{
	return writeImageToPng (renderFrameToImage (frame), path);
}

// The DirectWrite factory holds the font caches; it goes with the last window or drawing that
// still uses it.
void releaseFontCaches () { Direct2DResources::releaseShared (); }

} // namespace Zorvani::UI
