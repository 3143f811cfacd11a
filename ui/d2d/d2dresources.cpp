#include "ui/d2d/d2dresources.h"

#include <windows.h>

namespace Zorvani::UI {
namespace {

// A size that no text line of a view reaches: layouts never wrap or clip.
constexpr float kUnboundedLayout = 100000.f;

DWRITE_FONT_WEIGHT weightOf (const CFontDesc& font)
{
	return (font.getStyle () & kBoldFace) ? DWRITE_FONT_WEIGHT_BOLD : DWRITE_FONT_WEIGHT_NORMAL;
}

DWRITE_FONT_STYLE styleOf (const CFontDesc& font)
{
	return (font.getStyle () & kItalicFace) ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL;
}

// Deliberately never destroyed by the C++ runtime: see releaseShared.
std::shared_ptr<Direct2DResources>*& sharedInstance ()
{
	static std::shared_ptr<Direct2DResources>* instance = nullptr;
	return instance;
}

} // namespace

std::shared_ptr<Direct2DResources> Direct2DResources::acquire ()
{
	auto& shared = sharedInstance ();
	if (shared)
		return *shared;
	std::shared_ptr<Direct2DResources> resources (new Direct2DResources);
	// The toolkit runs on one thread, the host's user-interface thread.
	if (FAILED (D2D1CreateFactory (D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory), nullptr,
	                               reinterpret_cast<void**> (resources->factory.GetAddressOf ()))))
		return nullptr;
	if (FAILED (DWriteCreateFactory (DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
	                                 reinterpret_cast<IUnknown**> (resources->writeFactory.GetAddressOf ()))))
		return nullptr;
	shared = new std::shared_ptr<Direct2DResources> (resources);
	return resources;
}

void Direct2DResources::releaseShared ()
{
	auto& shared = sharedInstance ();
	delete shared;
	shared = nullptr;
}

IDWriteTextFormat* Direct2DResources::getTextFormat (const CFontDesc& font)
{
	auto entry = findOrCreate (font);
	return entry ? entry->format.Get () : nullptr;
}

FontLineMetrics Direct2DResources::getLineMetrics (const CFontDesc& font)
{
	auto entry = findOrCreate (font);
	return entry ? entry->metrics : FontLineMetrics {};
}

const Direct2DResources::FontEntry* Direct2DResources::findOrCreate (const CFontDesc& font)
{
	FontKey key {font.getName (), font.getSize (), font.getStyle ()};
	auto found = fonts.find (key);
	if (found != fonts.end ())
		return &found->second;
	FontEntry entry;
	// Sizes are view units, which are pixels at zoom 1: the render targets run at 96 dpi, where
	// one DirectWrite unit is one pixel.
	if (FAILED (writeFactory->CreateTextFormat (toWide (font.getName ()).c_str (), nullptr, weightOf (font),
	                                            styleOf (font), DWRITE_FONT_STRETCH_NORMAL,
	                                            static_cast<float> (font.getSize ()), L"en-us", &entry.format)))
		return nullptr;
	entry.format->SetWordWrapping (DWRITE_WORD_WRAPPING_NO_WRAP);
	entry.metrics = measure (entry.format.Get (), font);
	return &fonts.emplace (key, std::move (entry)).first->second;
}

// The design metrics of the face DirectWrite picks for the family; when the family is missing
// (DirectWrite then falls back to another face) the metrics of a laid-out line stand in.
FontLineMetrics Direct2DResources::measure (IDWriteTextFormat* format, const CFontDesc& font) const
{
	FontLineMetrics metrics;
	float size = static_cast<float> (font.getSize ());
	ComPtr<IDWriteFontCollection> collection;
	ComPtr<IDWriteFontFamily> family;
	ComPtr<IDWriteFont> face;
	UINT32 index = 0;
	BOOL exists = FALSE;
	if (SUCCEEDED (writeFactory->GetSystemFontCollection (&collection)) &&
	    SUCCEEDED (collection->FindFamilyName (toWide (font.getName ()).c_str (), &index, &exists)) && exists &&
	    SUCCEEDED (collection->GetFontFamily (index, &family)) &&
	    SUCCEEDED (family->GetFirstMatchingFont (weightOf (font), DWRITE_FONT_STRETCH_NORMAL, styleOf (font), &face)))
	{
		DWRITE_FONT_METRICS design {};
		face->GetMetrics (&design);
		float scale = size / static_cast<float> (design.designUnitsPerEm ? design.designUnitsPerEm : 1);
		metrics.ascent = design.ascent * scale;
		metrics.descent = design.descent * scale;
		metrics.lineGap = design.lineGap * scale;
		return metrics;
	}
	ComPtr<IDWriteTextLayout> layout;
	DWRITE_LINE_METRICS line {};
	UINT32 lines = 0;
	if (SUCCEEDED (writeFactory->CreateTextLayout (L"Xg", 2, format, kUnboundedLayout, kUnboundedLayout, &layout)) &&
	    SUCCEEDED (layout->GetLineMetrics (&line, 1, &lines)) && lines == 1)
	{
		metrics.ascent = line.baseline;
		metrics.descent = line.height - line.baseline;
		return metrics;
	}
	metrics.ascent = size * 0.9f; // a typical Latin face
	metrics.descent = size * 0.2f;
	return metrics;
}

} // namespace Zorvani::UI
