#include "ui/gradient.h"

#include <algorithm>
#include <cmath>

namespace Zorvani::UI {

CGradient* CGradient::create (double color1Start, double color2Start, const CColor& color1, const CColor& color2)
{
	auto gradient = new CGradient;
	gradient->addColorStop (color1Start, color1);
	gradient->addColorStop (color2Start, color2);
	return gradient;
}

void CGradient::addColorStop (double start, const CColor& color)
{
	auto position = std::upper_bound (stops.begin (), stops.end (), start,
	                                  [] (double s, const ColorStop& stop) { return s < stop.start; });
	stops.insert (position, ColorStop {start, color});
}

CColor CGradient::colorAt (double position) const
{
	if (stops.empty ())
		return kTransparentCColor;
	if (position <= stops.front ().start)
		return stops.front ().color;
	for (size_t i = 1; i < stops.size (); ++i)
	{
		const auto& a = stops[i - 1];
		const auto& b = stops[i];
		if (position > b.start)
			continue;
		double span = b.start - a.start;
		double t = span > 0. ? (position - a.start) / span : 1.;
		auto mix = [t] (uint8_t x, uint8_t y) { return static_cast<uint8_t> (std::lround (x + (y - x) * t)); };
		return {mix (a.color.red, b.color.red), mix (a.color.green, b.color.green), mix (a.color.blue, b.color.blue),
		        mix (a.color.alpha, b.color.alpha)};
	}
	return stops.back ().color;
}

} // namespace Zorvani::UI
