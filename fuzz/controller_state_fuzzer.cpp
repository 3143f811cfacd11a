// The controller's setComponentState on arbitrary bytes. It accepts exactly what
// the processor accepts; a refused stream changes no parameter, neither editor
// value and tells no observer; an accepted one sets every parameter the state
// holds to the state's value, leaves the others, and tells observers once.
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	static const DeviceState before = unusualState ();
	static const Bytes beforeBytes = stateBytes (before);

	// Made once (192 parameters each) and brought back to the same values for every input.
	static Controller controller;
	static Controller other;
	static Processor processor;
	ZorvaniController* c = controller.get ();
	c->setParamNormalized (kSlotId, 3.0 / 7.0); // an action parameter: no state carries it
	if (c->setComponentState (streamOf (beforeBytes)) != kResultOk)
		fail ("the controller refuses a state the processor wrote");
	const std::vector<double> valuesBefore = controller.values ();

	CountingObserver observer;
	c->addParameterObserver (&observer);
	DeviceState described = before;
	const bool readable = described.readFrom (streamOf (data, size));
	const bool accepted = c->setComponentState (streamOf (data, size)) == kResultOk;
	c->removeParameterObserver (&observer);

	processor.component ()->setState (streamOf (beforeBytes));
	if (accepted != (processor.component ()->setState (streamOf (data, size)) == kResultOk))
		fail ("controller and processor disagree on whether a stream is readable");
	if (accepted != readable)
		fail ("the controller's answer differs from the state's reading");
	if (!accepted)
	{
		if (controller.values () != valuesBefore || c->editorZoom != before.editorZoom ||
		    c->editorPage != before.editorPage)
			fail ("a refused stream changed the controller");
		if (observer.changes || observer.restores)
			fail ("a refused stream was reported to an observer");
		return 0;
	}

	if (observer.changes != 0 || observer.restores != 1)
		fail ("an accepted stream must reach observers as exactly one restore");
	if (c->editorZoom != described.editorZoom || c->editorPage != described.editorPage)
		fail ("the editor's zoom or page differs from the stream's");
	const std::vector<double> values = controller.values ();
	for (int32 i = 0; i < c->getParameterCount (); ++i)
	{
		ParameterInfo info {};
		c->getParameterInfo (i, info);
		bool held = false;
		const double expected = described.getNormalized (info.id, &held);
		if (values[size_t (i)] != (held ? expected : valuesBefore[size_t (i)]))
			fail ("parameter " + std::to_string (info.id) + " holds " + std::to_string (values[size_t (i)]) +
			      " after a restore of " + std::to_string (expected));
	}
	// What the processor saves of the same stream sets the same values in another controller.
	if (other.get ()->setComponentState (streamOf (savedState (processor.component ()))) != kResultOk)
		fail ("a controller refuses the processor's saved state");
	const std::vector<double> otherValues = other.values ();
	for (int32 i = 0; i < c->getParameterCount (); ++i)
	{
		ParameterInfo info {};
		c->getParameterInfo (i, info);
		if (!isActionParamId (info.id) && otherValues[size_t (i)] != values[size_t (i)])
			fail ("the processor's saved state gives parameter " + std::to_string (info.id) + " another value");
	}
	return 0;
}
