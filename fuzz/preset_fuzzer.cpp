// Reading a .vstpreset (the stand-alone application's presets and its own
// state file, and presets DAWs write). A refused file hands out nothing; an
// accepted one hands out chunks that the processor and both of the
// controller's readers accept, and written again it reads back to the same
// chunks, the same meta information and the same bytes.
#include "fuzz/fuzzsupport.h"

#include "presets/presetfile.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Zorvani;
using namespace Zorvani::Fuzz;

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	static const PresetContents untouched {{1, 2, 3}, {4, 5}, "untouched"};
	static Processor processor;
	static Controller controller;

	PresetContents contents = untouched;
	std::string why;
	if (!readPresetBytes (Bytes (data, data + size), contents, &why))
	{
		if (contents.componentState != untouched.componentState ||
		    contents.controllerState != untouched.controllerState || contents.metaInfo != untouched.metaInfo)
			fail ("a refused preset changed what the reader hands out");
		if (why.empty ())
			fail ("a refused preset gives no reason");
		return 0;
	}
	if (processor.component ()->setState (streamOf (contents.componentState)) != kResultOk)
		fail ("the processor refuses the state of an accepted preset");
	if (controller.get ()->setComponentState (streamOf (contents.componentState)) != kResultOk)
		fail ("the controller refuses the processor state of an accepted preset");
	if (!contents.controllerState.empty () &&
	    controller.get ()->setState (streamOf (contents.controllerState)) != kResultOk)
		fail ("the controller refuses its own state from an accepted preset");

	const Bytes written = presetBytes (contents);
	PresetContents again;
	if (written.empty () || !readPresetBytes (written, again))
		fail ("a preset written from accepted chunks does not read");
	if (again.componentState != contents.componentState || again.controllerState != contents.controllerState ||
	    again.metaInfo != contents.metaInfo)
		fail ("a written preset reads back to other chunks");
	if (presetBytes (again) != written)
		fail ("a preset read back writes other bytes");
	return 0;
}
