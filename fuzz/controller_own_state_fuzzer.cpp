// The controller's own state (setState: the editor's zoom and page as the user
// left them) on arbitrary bytes. A refused stream changes neither value and
// tells no observer; an accepted one leaves both in range, tells observers
// once, and is written back by getState as bytes that read to the same values.
#include "fuzz/fuzzsupport.h"

#include "plugin/iparameterobserver.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Zorvani;
using namespace Zorvani::Fuzz;

namespace {

struct CountingObserver : IParameterObserver
{
	int changes = 0;
	int restores = 0;
	void parameterChanged (ParamID, ParamValue) override { ++changes; }
	void componentStateRestored () override { ++restores; }
};

Bytes ownState (ZorvaniController& controller)
{
	MemoryStream stream;
	if (controller.getState (&stream) != kResultOk)
		fail ("the controller's getState refused a memory stream");
	return bytesOf (stream);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	static Controller controller;
	ZorvaniController* c = controller.get ();
	c->editorZoom = 2.5;
	c->editorPage = 1;
	const std::vector<double> parameters = controller.values ();

	CountingObserver observer;
	c->addParameterObserver (&observer);
	const bool accepted = c->setState (streamOf (data, size)) == kResultOk;
	c->removeParameterObserver (&observer);
	if (observer.changes != 0)
		fail ("the controller's own state changed a parameter");
	if (controller.values () != parameters)
		fail ("the controller's own state changed parameter values");
	if (!accepted)
	{
		if (c->editorZoom != 2.5 || c->editorPage != 1 || observer.restores != 0)
			fail ("a refused own state changed the controller or reached an observer");
		return 0;
	}
	if (!(c->editorZoom > 0.0 && c->editorZoom <= 4.0) || c->editorPage < 0 || c->editorPage > 1)
		fail ("an own state put zoom " + std::to_string (c->editorZoom) + " and page " +
		      std::to_string (c->editorPage));
	if (observer.restores != 1)
		fail ("an accepted own state must reach observers exactly once");

	// What getState writes reads back to the same values and is written again unchanged.
	const double zoom = c->editorZoom;
	const int32 page = c->editorPage;
	const Bytes saved = ownState (*c);
	if (saved.size () != size_t (kControllerStateSize))
		fail ("the controller's own state is " + std::to_string (saved.size ()) + " bytes");
	c->editorZoom = 1.0;
	c->editorPage = 0;
	if (c->setState (streamOf (saved)) != kResultOk || c->editorZoom != zoom || c->editorPage != page ||
	    ownState (*c) != saved)
		fail ("the controller's own state does not read back to the same bytes");
	return 0;
}
