// The processor's setState on arbitrary bytes. A refused stream changes nothing
// that getState saves; an accepted one is saved as the state it describes, reads
// back to the same bytes, keeps every member in range, and reaches the device
// whole in the full send that follows.
#include "fuzz/fuzzsupport.h"

using namespace Steinberg;
using namespace Zorvani;
using namespace Zorvani::Fuzz;

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	static const DeviceState before = unusualState ();
	static const Bytes beforeBytes = stateBytes (before);

	Processor processor;
	if (processor.component ()->setState (streamOf (beforeBytes)) != kResultOk)
		fail ("the processor refuses a state it wrote");

	// What the stream describes, read over the state the processor holds.
	DeviceState described = before;
	const bool readable = described.readFrom (streamOf (data, size));
	const bool accepted = processor.component ()->setState (streamOf (data, size)) == kResultOk;
	const Bytes saved = savedState (processor.component ());
	if (accepted != readable)
		fail (accepted ? "the processor accepts an unreadable stream" : "the processor refuses a readable stream");
	if (!accepted)
	{
		if (saved != beforeBytes)
			fail ("a refused stream changed the saved state");
		processor.runFullSendAndCheck (before);
		return 0;
	}

	if (saved.size () != size_t (kStateStreamSize) || saved[0] != kStateVersion)
		fail ("the saved state is not a whole stream of the current version");
	if (saved != stateBytes (described))
		fail ("the saved state is not the state the stream describes");
	expectNone (rangeProblems (described), "a read state");

	processor.runFullSendAndCheck (described);

	// Saved bytes read back write the same bytes.
	if (processor.component ()->setState (streamOf (saved)) != kResultOk ||
	    savedState (processor.component ()) != saved)
		fail ("a saved state does not read back to the same bytes");
	return 0;
}
