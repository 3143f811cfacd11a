// Linear colour gradients made of stops between 0 and 1.
#pragma once

#include "ui/geometry.h"
#include "ui/referencecounted.h"

#include <vector>

namespace Zorvani::UI {

class CGradient : public CBaseObject
{
public:
	struct ColorStop
	{
		double start;
		CColor color;
	};

	// The caller owns the returned reference and must forget() it (or adopt it with owned()).
	static CGradient* create (double color1Start, double color2Start, const CColor& color1, const CColor& color2);

	void addColorStop (double start, const CColor& color);
	const std::vector<ColorStop>& getColorStops () const { return stops; }
	// The colour at position 0..1, for drawing back ends without gradient support and for tests.
	CColor colorAt (double position) const;

private:
	CGradient () = default;
	std::vector<ColorStop> stops;
};

} // namespace Zorvani::UI
