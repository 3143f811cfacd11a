// Reaching the toolkit's controls as the pointer does, for the tests that drive an editor built
// off screen: a click on a button, a control found by its tag anywhere in a container.
#pragma once

#include "ui/control.h"
#include "ui/viewcontainer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace Zorvani {
namespace ViewClicks {

/** A click on a push button as the pointer makes it: pressed and let go over it. */
inline void press (UI::CControl* button)
{
	ASSERT_NE (button, nullptr);
	UI::CPoint centre = button->getViewSize ().getCenter ();
	UI::CButtonState left (UI::kLButton);
	button->onMouseDown (centre, left);
	button->onMouseUp (centre, left);
}

/** The first control tagged tag, depth first; null when there is none. */
inline UI::CControl* controlTagged (UI::CViewContainer* container, int32_t tag)
{
	for (UI::CView* child : container->getChildren ())
	{
		if (auto* control = dynamic_cast<UI::CControl*> (child); control && control->getTag () == tag)
			return control;
		if (UI::CViewContainer* inner = child->asViewContainer ())
			if (UI::CControl* found = controlTagged (inner, tag))
				return found;
	}
	return nullptr;
}

} // namespace ViewClicks
} // namespace Zorvani
