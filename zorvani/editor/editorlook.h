// The editor's palette and the small helpers its source files share.
#pragma once

#include "device/paramids.h"

#include "ui/geometry.h"
#include "ui/gradient.h"
#include "ui/textbutton.h"

#include <string>

namespace Zorvani {
namespace EditorLook {

using UI::CColor;

// Palette
constexpr CColor kColorBackground {28, 30, 34, 255};
constexpr CColor kColorPanel {42, 45, 51, 255};
constexpr CColor kColorBorder {70, 74, 82, 255};
constexpr CColor kColorText {222, 226, 232, 255};
constexpr CColor kColorDimText {150, 156, 166, 255};
constexpr CColor kColorAccent {232, 170, 60, 255};
constexpr CColor kColorControl {58, 62, 70, 255};
constexpr CColor kColorAlert {226, 90, 80, 255};
constexpr CColor kColorDarkText {20, 20, 24, 255};
constexpr CColor kColorTransparent {255, 255, 255, 0};
constexpr CColor kChipColors[kNumChips] = {
    {0, 255, 0, 255}, {0, 255, 255, 255}, {255, 255, 0, 255}, {255, 192, 203, 255}};

inline UI::SharedPointer<UI::CGradient> flatFace (const CColor& color)
{
	return UI::owned (UI::CGradient::create (0, 1, color, color));
}

/** A uniform face and a title colour, redrawn at once. */
inline void setFace (UI::CTextButton* button, const CColor& face, const CColor& title)
{
	button->setGradient (flatFace (face));
	button->setTextColor (title);
	button->invalid ();
}

/** Whether the user can reach control: when not, it takes no clicks and is drawn at dimmedAlpha. */
inline void setControlEnabled (UI::CControl* control, bool enabled, float dimmedAlpha)
{
	if (!control)
		return;
	const float alpha = enabled ? 1.0f : dimmedAlpha;
	if (control->getMouseEnabled () == enabled && control->getAlphaValue () == alpha)
		return; // nothing to redraw
	control->setMouseEnabled (enabled);
	control->setAlphaValue (alpha);
	control->invalid ();
}

/** A small button of the header's bars: a thin frame on the panel's face, the accent while
    pressed or on. */
inline UI::CTextButton* makeBarButton (const UI::CRect& rect, UI::IControlListener* listener, int32 tag,
                                       const std::string& title, UI::CTextButton::Style style)
{
	auto* button = new UI::CTextButton (rect, listener, tag, title, style);
	button->setRoundRadius (2);
	button->setFrameColor (kColorBorder);
	button->setFrameWidth (1);
	button->setFont (UI::kNormalFontVerySmall);
	button->setGradient (flatFace (kColorPanel));
	button->setGradientHighlighted (flatFace (kColorAccent));
	button->setTextColor (kColorText);
	button->setTextColorHighlighted (kColorDarkText);
	return button;
}

} // namespace EditorLook
} // namespace Zorvani
