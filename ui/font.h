// Font descriptions. Sizes are in view units (one unit is one pixel at zoom 1).
#pragma once

#include "ui/referencecounted.h"

#include <string>

namespace Zorvani::UI {

enum CTxtFace
{
	kNormalFace = 0,
	kBoldFace = 1 << 1,
	kItalicFace = 1 << 2
};

class CFontDesc : public CBaseObject
{
public:
	CFontDesc (const std::string& fontName = "Arial", double fontSize = 12., int32_t fontStyle = kNormalFace)
	: name (fontName), size (fontSize), style (fontStyle)
	{}
	CFontDesc (const CFontDesc& other) = default;
	CFontDesc& operator= (const CFontDesc& other) = default;

	const std::string& getName () const { return name; }
	double getSize () const { return size; }
	int32_t getStyle () const { return style; }
	void setName (const std::string& newName) { name = newName; }
	void setSize (double newSize) { size = newSize; }
	void setStyle (int32_t newStyle) { style = newStyle; }

	bool operator== (const CFontDesc& o) const { return name == o.name && size == o.size && style == o.style; }

private:
	std::string name;
	double size;
	int32_t style;
};

using CFontRef = CFontDesc*;

// Shared standard fonts. They live for the whole program; take a copy to change one.
extern const CFontRef kNormalFontVerySmall; // Arial 9
extern const CFontRef kNormalFontSmall;     // Arial 11
extern const CFontRef kNormalFont;          // Arial 12

} // namespace Zorvani::UI
