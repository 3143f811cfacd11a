// The Direct2D and DirectWrite factories and the text formats made from them, shared by every
// draw context and window of the process while any of them exists.
#pragma once

#include "ui/font.h"

#include "foundation/utf.h"
#include "foundation/win32com.h"

#include <d2d1.h>
#include <dwrite.h>
#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace Zorvani::UI {

using Win32::ComPtr;

// Vertical metrics of a font at its size, in pixels at 96 dpi.
struct FontLineMetrics
{
	float ascent = 0.f;
	float descent = 0.f;
	float lineGap = 0.f;
	float lineHeight () const { return ascent + descent + lineGap; }
};

class Direct2DResources
{
public:
	// The shared instance, created when the first user asks for it and kept until
	// releaseShared: making a DirectWrite factory means reading the system's fonts, far too slow
	// for every window that opens. Null when Direct2D or DirectWrite is not available.
	static std::shared_ptr<Direct2DResources> acquire ();
	// Lets go of the shared instance, which goes with its last user. A module calls this (through
	// releaseFontCaches) before it is unloaded; without it the factories are left to the process,
	// never released from a static destructor while the loader is taking the process down.
	static void releaseShared ();

	ID2D1Factory* getFactory () const { return factory.Get (); }
	IDWriteFactory* getWriteFactory () const { return writeFactory.Get (); }
	// Null when DirectWrite cannot make a format for font.
	IDWriteTextFormat* getTextFormat (const CFontDesc& font);
	FontLineMetrics getLineMetrics (const CFontDesc& font);

private:
	struct FontEntry
	{
		ComPtr<IDWriteTextFormat> format;
		FontLineMetrics metrics;
	};
	using FontKey = std::tuple<std::string, double, int32_t>;

	Direct2DResources () = default;
	const FontEntry* findOrCreate (const CFontDesc& font);
	FontLineMetrics measure (IDWriteTextFormat* format, const CFontDesc& font) const;

	ComPtr<ID2D1Factory> factory;
	ComPtr<IDWriteFactory> writeFactory;
	std::map<FontKey, FontEntry> fonts;
};

} // namespace Zorvani::UI
