#include "ui/offscreen.h"

namespace Zorvani::UI {
namespace {

uint8_t unpremultiply (uint32_t channel, uint32_t alpha)
{
	return static_cast<uint8_t> (alpha == 0 ? 0 : (channel * 255 + alpha / 2) / alpha);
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

OffscreenImage OffscreenImage::sizedFor (const CFrame& frame)
{
	OffscreenImage image;
	const auto size = frame.getViewSize ();
	image.width = static_cast<int> (size.getWidth ());
	image.height = static_cast<int> (size.getHeight ());
	return image;
}

} // namespace Zorvani::UI
