// The synth page: a panel for each chip (its routing and envelope shape switches, its envelope
// and noise periods and its volume), the unison switches of the twelve MIDI channels and a strip
// for each voice.
#pragma once

#include "editor/pageparts.h"

namespace Zorvani {

/** Builds the synth page's views into views.synthPage. */
class SynthPage : public PageParts
{
public:
	using PageParts::PageParts;

	void build ();

private:
	void buildChipPanel (int32 chip);
	void buildVoiceStrip (int32 voice);
};

/** Dims what chip's routing leaves unused: the envelope's shape and period when no channel takes
    the envelope, the noise period when none takes the noise. */
void refreshChipPanel (EditorViews& views, int32 chip);

} // namespace Zorvani
