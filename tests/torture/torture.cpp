// zorvani-torture: drives the built bundle the way the strictest hosts do, and
// measures it.
//
//   zorvani-torture [--instances N] [--calls N] [--loads N] [--editors N]
//                   [--display NAME] [--seed N] BUNDLE.vst3
//
// 1. Loads and unloads the module --loads times in this one process, each time
//    with a processor and a controller made, used and released.
// 2. Makes --instances pairs of processor and controller and processes them on
//    two audio threads, --calls process calls per instance: random block sizes
//    (0, 1, odd sizes, 8192), random automation at random sample offsets (NaN,
//    infinities, identifiers that are no parameter), notes, calls without
//    outputs or event lists. Meanwhile the UI thread restores states, toggles
//    activation, changes parameters through the controllers, opens and closes
//    up to --editors editors (on a private Xvfb unless --display names one),
//    and round-trips saved states between instances while they process.
// 3. Checks: every call's events lie in its block and frame their SysEx; every
//    state applied to a quiet instance is what its getState saves, is what its
//    controller shows, and reaches the device whole in the full send that
//    follows; every instance is released to its last reference.
// 4. Prints memory per instance (processor and controller) and per open editor,
//    and the process call times (median, 99.9th percentile, worst).
//
// Exit status 0 when every check held. Build it with ZORVANI_SANITIZE or
// ZORVANI_TSAN to have the sanitizers watch the same run.
#include "support/sendcheck.h"
#include "support/xserver.h"

#include "hosting/componenthandler.h"
#include "hosting/editorwindow.h"
#include "hosting/hostsession.h"
#include "hosting/module.h"
#include "hosting/processlists.h"

#include "device/devicestate.h"

#include "public.sdk/source/common/memorystream.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
extern "C" size_t __sanitizer_get_current_allocated_bytes ();
#endif

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Zorvani;
using namespace Zorvani::Host;
using Bytes = std::vector<uint8>;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int32 kMaxBlock = 8192;

//-- reporting ----------------------------------------------------------------

std::mutex failureLock;
std::vector<std::string> failures;

void fail (const std::string& what)
{
	std::lock_guard<std::mutex> guard (failureLock);
	if (failures.size () < 50)
		std::fprintf (stderr, "zorvani-torture: %s\n", what.c_str ());
	failures.push_back (what);
}

bool failed ()
{
	std::lock_guard<std::mutex> guard (failureLock);
	return !failures.empty ();
}

/** Bytes of heap in use: the sanitizer's count under a sanitizer, glibc's otherwise. */
size_t heapInUse ()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
	return __sanitizer_get_current_allocated_bytes ();
#else
	struct mallinfo2 info = mallinfo2 ();
	return info.uordblks + info.hblkhd;
#endif
}

size_t residentBytes ()
{
	long pages = 0, resident = 0;
	if (FILE* f = std::fopen ("/proc/self/statm", "r"))
	{
		if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
			resident = 0;
		std::fclose (f);
	}
	return size_t (resident) * size_t (sysconf (_SC_PAGESIZE));
}

//-- states -------------------------------------------------------------------

Bytes bytesOf (MemoryStream& stream)
{
	const auto* first = reinterpret_cast<const uint8*> (stream.getData ());
	return Bytes (first, first + stream.getSize ());
}

Bytes stateBytes (const DeviceState& state)
{
	MemoryStream stream;
	state.writeTo (&stream);
	return bytesOf (stream);
}

IPtr<MemoryStream> streamOf (const Bytes& bytes)
{
	auto stream = owned (new MemoryStream);
	int32 written = 0;
	stream->write (const_cast<uint8*> (bytes.data ()), int32 (bytes.size ()), &written);
	stream->seek (0, IBStream::kIBSeekSet, nullptr);
	return stream;
}

Bytes savedState (IComponent* component)
{
	MemoryStream stream;
	if (component->getState (&stream) != kResultOk)
		fail ("getState refused a memory stream");
	return bytesOf (stream);
}

const std::vector<ParamID>& registeredIds ()
{
	static const std::vector<ParamID> ids = [] {
		std::vector<ParamID> all;
		for (ParamID id = 0; id < 2600; ++id)
			if (isRegisteredParamId (id))
				all.push_back (id);
		return all;
	}();
	return ids;
}

/** A state with every held value random (on the step grids where the device counts steps). */
DeviceState randomState (std::mt19937& random)
{
	DeviceState state;
	std::uniform_real_distribution<double> unit (0.0, 1.0);
	for (ParamID id : registeredIds ())
		state.setNormalized (id, unit (random));
	state.editorZoom = 0.5 + 3.5 * unit (random);
	state.editorPage = int32 (random () % 2);
	return state;
}

//-- the host's side of one instance -------------------------------------------

/** Hands performed edits to the instance's audio thread, as a host's automation does. */
class EditQueue : public Host::HostOwned<IComponentHandler>
{
public:
	tresult PLUGIN_API beginEdit (ParamID) override { return kResultOk; }
	tresult PLUGIN_API performEdit (ParamID id, ParamValue value) override
	{
		std::lock_guard<std::mutex> guard (lock);
		if (pending.size () < 256)
			pending.emplace_back (id, value);
		return kResultOk;
	}
	tresult PLUGIN_API endEdit (ParamID) override { return kResultOk; }
	tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }

	/** Moves the pending edits into changes; the host's side, so it may lock. */
	void drainInto (ParameterChanges& changes, int32 numSamples)
	{
		std::lock_guard<std::mutex> guard (lock);
		for (const auto& [id, value] : pending)
			changes.add (id, value, numSamples > 0 ? numSamples - 1 : 0);
		pending.clear ();
	}
	void discard ()
	{
		std::lock_guard<std::mutex> guard (lock);
		pending.clear ();
	}

private:
	std::mutex lock;
	std::vector<std::pair<ParamID, ParamValue>> pending;
};

/** The host's handle of an instance: both components and, while one is open, the editor. */
struct Instance
{
	IComponent* component = nullptr;
	IAudioProcessor* processor = nullptr;
	IEditController* controller = nullptr;
	EditQueue edits;
	IPlugView* view = nullptr;
	std::unique_ptr<EditorWindow> window;

	// The audio thread's lists and buffers, made once so that a call allocates nothing on the host's side.
	EventList inputEvents {512};
	EventList outputEvents {4096};
	ParameterChanges inputChanges {64, 16};
	ParameterChanges outputChanges {64, 16};
	std::vector<float> left = std::vector<float> (kMaxBlock), right = std::vector<float> (kMaxBlock);

	// A check of the state and the full send, handed between the UI thread and the audio thread:
	// kFree -> (UI) kQuietRequested -> (audio, after a call without input) kQuiet -> (UI, when idle)
	// kArmed -> (audio, after the full send) kChecked -> (UI) kFree.
	enum Mode
	{
		kFree,
		kQuietRequested,
		kQuiet,
		kArmed,
		kChecked
	};
	std::atomic<int> mode {kFree};
	std::atomic<bool> idle {false}; // the last quiet call sent nothing
	DeviceState expected;           // written by the UI thread before kArmed
	std::string sendProblems;       // written by the audio thread before kChecked
	TestSupport::FullSendRecorder recorder;
	bool recording = false;
	std::atomic<long> calls {0};
};

bool makeInstance (const Module& module, Instance& instance)
{
	PClassInfo info {};
	if (!findAudioModuleClass (module.getFactory (), info))
		return false;
	instance.component = module.createInstance<IComponent> (info.cid);
	if (!instance.component || instance.component->initialize (hostContext ()) != kResultOk)
		return false;
	instance.component->queryInterface (IAudioProcessor::iid, reinterpret_cast<void**> (&instance.processor));
	TUID controllerId {};
	if (!instance.processor || instance.component->getControllerClassId (controllerId) != kResultOk)
		return false;
	instance.controller = module.createInstance<IEditController> (controllerId);
	if (!instance.controller || instance.controller->initialize (hostContext ()) != kResultOk)
		return false;
	instance.controller->setComponentHandler (&instance.edits);
	SpeakerArrangement stereo = SpeakerArr::kStereo;
	ProcessSetup setup {kRealtime, kSample32, kMaxBlock, 48000.0};
	return instance.processor->setBusArrangements (nullptr, 0, &stereo, 1) == kResultOk &&
	       instance.processor->setupProcessing (setup) == kResultOk &&
	       instance.component->setActive (true) == kResultOk &&
	       instance.processor->setProcessing (true) != kResultFalse;
}

void closeEditor (Instance& instance)
{
	if (!instance.view)
		return;
	instance.window->close ();
	instance.window.reset ();
	if (instance.view->release () != 0)
		fail ("an editor outlived its last reference");
	instance.view = nullptr;
}

bool openEditor (Instance& instance, const std::string& display)
{
	instance.view = instance.controller->createView (ViewType::kEditor);
	if (!instance.view)
		return fail ("createView answered no editor"), false;
	instance.window = std::make_unique<EditorWindow> (display);
	if (!instance.window->hasDisplay () || !instance.window->open (instance.view, "Zorvani torture"))
	{
		fail ("an editor did not open on " + display);
		instance.window.reset ();
		instance.view->release ();
		instance.view = nullptr;
		return false;
	}
	return true;
}

/** Releases both components; each must go with its last reference. */
void releaseInstance (Instance& instance)
{
	closeEditor (instance);
	if (instance.controller)
	{
		instance.controller->setComponentHandler (nullptr);
		instance.controller->terminate ();
		if (instance.controller->release () != 0)
			fail ("a controller outlived its last reference");
	}
	if (instance.processor)
		instance.processor->release ();
	if (instance.component)
	{
		instance.component->setActive (false);
		instance.component->terminate ();
		if (instance.component->release () != 0)
			fail ("a processor outlived its last reference");
	}
	instance.component = nullptr;
	instance.processor = nullptr;
	instance.controller = nullptr;
}

//-- the audio threads --------------------------------------------------------

struct Timing
{
	// Process call durations in microsecond buckets (the last holds everything longer).
	std::vector<long> histogram = std::vector<long> (100001, 0);
	double worstMicroseconds = 0.0;
	long calls = 0;
	double totalMicroseconds = 0.0;

	void add (double us)
	{
		++histogram[std::min<size_t> (size_t (us), histogram.size () - 1)];
		worstMicroseconds = std::max (worstMicroseconds, us);
		totalMicroseconds += us;
		++calls;
	}
	void merge (const Timing& other)
	{
		for (size_t i = 0; i < histogram.size (); ++i)
			histogram[i] += other.histogram[i];
		worstMicroseconds = std::max (worstMicroseconds, other.worstMicroseconds);
		totalMicroseconds += other.totalMicroseconds;
		calls += other.calls;
	}
	double percentile (double p) const
	{
		long seen = 0;
		const long wanted = long (std::ceil (p * double (calls)));
		for (size_t i = 0; i < histogram.size (); ++i)
			if ((seen += histogram[i]) >= wanted)
				return double (i + 1);
		return worstMicroseconds;
	}
};

int32 randomBlockSize (std::mt19937& random)
{
	switch (random () % 8)
	{
		case 0: return 0;
		case 1: return 1;
		case 2: return kMaxBlock;
		case 3: return int32 (random () % (kMaxBlock / 2)) * 2 + 1; // odd
		default: return int32 (random () % (kMaxBlock + 1));
	}
}

double randomValue (std::mt19937& random)
{
	switch (random () % 16)
	{
		case 0: return std::numeric_limits<double>::quiet_NaN ();
		case 1: return std::numeric_limits<double>::infinity ();
		case 2: return -1.0;
		case 3: return 2.5;
		default: return std::uniform_real_distribution<double> (0.0, 1.0) (random);
	}
}

/** Random automation and notes for one block of a free instance. */
void fillInputs (Instance& instance, std::mt19937& random, int32 numSamples)
{
	const std::vector<ParamID>& ids = registeredIds ();
	const int32 last = std::max (numSamples - 1, 0);
	const int queues = int (random () % 6);
	for (int q = 0; q < queues; ++q)
	{
		ParamID id = ids[random () % ids.size ()];
		if (random () % 10 == 0)
			id = ParamID (random ()); // no parameter, or a trigger now and then
		if (id == kSaveSlotId || id == kLoadSlotId || id == kSendConfigId)
			id = random () % 4 == 0 ? id : ParamID (113);
		const int points = 1 + int (random () % 4);
		for (int p = 0; p < points; ++p)
			instance.inputChanges.add (id, randomValue (random),
			                           random () % 8 == 0 ? int32 (random ()) : int32 (random () % uint32 (last + 1)));
	}
	const int notes = int (random () % 4);
	for (int n = 0; n < notes; ++n)
	{
		Event e {};
		e.sampleOffset = int32 (random () % uint32 (last + 1));
		const auto channel = int16 (random () % 16), pitch = int16 (random () % 128);
		if (random () % 2)
		{
			e.type = Event::kNoteOnEvent;
			e.noteOn = {channel, pitch, 0.0f, float (random () % 128) / 127.0f, 0, -1};
		}
		else
		{
			e.type = Event::kNoteOffEvent; // without its note-on, often
			e.noteOff = {channel, pitch, 0.0f, -1, 0.0f};
		}
		instance.inputEvents.addEvent (e);
	}
	instance.edits.drainInto (instance.inputChanges, numSamples);
}

/** One process call of an instance, timed; the checks of its output follow. */
void processOnce (Instance& instance, std::mt19937& random, Timing& timing)
{
	int mode = instance.mode.load (std::memory_order_acquire);
	const bool quiet = mode != Instance::kFree;
	instance.inputEvents.clear ();
	instance.inputChanges.clear ();
	instance.outputEvents.clear ();
	instance.outputChanges.clear ();

	int32 numSamples = randomBlockSize (random);
	const uint32 shape = quiet ? 0u : uint32 (random () % 16);
	if (!quiet)
		fillInputs (instance, random, numSamples);
	else
		instance.edits.discard ();

	float* channels[2] = {instance.left.data (), instance.right.data ()};
	AudioBusBuffers bus {};
	bus.numChannels = 2;
	bus.channelBuffers32 = channels;
	ProcessData data {};
	data.processMode = kRealtime;
	data.symbolicSampleSize = kSample32;
	data.numSamples = numSamples;
	data.numOutputs = shape == 1 ? 0 : 1; // now and then no outputs at all
	data.outputs = shape == 1 ? nullptr : &bus;
	data.inputEvents = shape == 2 ? nullptr : &instance.inputEvents;
	data.outputEvents = shape == 3 ? nullptr : &instance.outputEvents;
	data.inputParameterChanges = shape == 4 ? nullptr : &instance.inputChanges;
	data.outputParameterChanges = shape == 5 ? nullptr : &instance.outputChanges;

	const Clock::time_point start = Clock::now ();
	const tresult result = instance.processor->process (data);
	timing.add (std::chrono::duration<double, std::micro> (Clock::now () - start).count ());
	++instance.calls;

	if (result != kResultOk)
		fail ("process answered " + std::to_string (result));
	const std::vector<Event>& out = instance.outputEvents.all ();
	if (data.outputEvents)
		if (std::string problems = TestSupport::checkCallEvents (out, numSamples); !problems.empty ())
			fail ("a call's events: " + problems);
	if (data.outputs && bus.silenceFlags != 3)
		fail ("the silence flags are not set");

	if (mode == Instance::kQuietRequested)
	{
		instance.idle = false;
		instance.recording = false;
		instance.mode.store (Instance::kQuiet, std::memory_order_release);
	}
	else if (mode == Instance::kQuiet || mode == Instance::kArmed)
	{
		// The full send of the restored state begins with the configuration's SysEx, possibly in
		// a call that began before the UI thread armed the check and took the state on its way.
		const bool starts =
		    std::any_of (out.begin (), out.end (), [] (const Event& e) { return e.type == Event::kDataEvent; });
		if (starts && !instance.recording)
		{
			instance.recorder = {};
			instance.recording = true;
		}
		if (instance.recording && !out.empty ())
			instance.recorder.feed (out);
		else if (instance.recording)
		{
			// The send ended. One that ends before the check is armed began before the instance
			// was idle (a restore or an activation of the free instance): not the one checked.
			instance.recording = false;
			if (mode == Instance::kArmed)
			{
				instance.sendProblems = instance.recorder.compareWithState (instance.expected);
				instance.mode.store (Instance::kChecked, std::memory_order_release);
			}
			else
				instance.idle.store (true, std::memory_order_release);
		}
		else if (mode == Instance::kQuiet)
			instance.idle.store (out.empty (), std::memory_order_release);
	}
}

void audioThread (std::vector<Instance*> mine, long callsEach, unsigned seed, Timing& timing,
                  const std::atomic<bool>& stop)
{
	std::mt19937 random (seed);
	while (!stop.load ())
	{
		bool any = false;
		for (Instance* instance : mine)
			if (instance->calls.load () < callsEach || instance->mode.load () != Instance::kFree)
			{
				processOnce (*instance, random, timing);
				any = true;
			}
		if (!any)
			std::this_thread::sleep_for (std::chrono::microseconds (100));
	}
}

//-- the UI thread's checks ----------------------------------------------------

bool waitFor (const std::function<bool ()>& done, int milliseconds)
{
	const Clock::time_point end = Clock::now () + std::chrono::milliseconds (milliseconds);
	while (!done ())
	{
		if (Clock::now () > end)
			return false;
		std::this_thread::sleep_for (std::chrono::microseconds (200));
	}
	return true;
}

/** Quiets an instance, applies bytes to both components and checks getState, the controller and the full send. */
void checkRestore (Instance& instance, const Bytes& bytes, const char* what)
{
	DeviceState state;
	if (!state.readFrom (streamOf (bytes)))
		return fail (std::string (what) + ": a saved state does not read");
	instance.mode.store (Instance::kQuietRequested, std::memory_order_release);
	if (!waitFor ([&] { return instance.mode.load () == Instance::kQuiet && instance.idle.load (); }, 60000))
		return fail (std::string (what) + ": an instance does not become idle");

	instance.expected = state;
	instance.mode.store (Instance::kArmed, std::memory_order_release);
	if (instance.component->setState (streamOf (bytes)) != kResultOk ||
	    instance.controller->setComponentState (streamOf (bytes)) != kResultOk)
		return fail (std::string (what) + ": a saved state was refused");
	if (!waitFor ([&] { return instance.mode.load () == Instance::kChecked; }, 60000))
		return fail (std::string (what) + ": the full send of a restored state did not end");
	if (!instance.sendProblems.empty ())
		fail (std::string (what) + ": the full send differs from the state: " + instance.sendProblems);
	if (savedState (instance.component) != stateBytes (state))
		fail (std::string (what) + ": getState differs from the state applied");
	for (ParamID id : registeredIds ())
	{
		bool held = false;
		const double value = state.getNormalized (id, &held);
		if (held && instance.controller->getParamNormalized (id) != value)
		{
			fail (std::string (what) + ": the controller shows parameter " + std::to_string (id) + " otherwise");
			break;
		}
	}
	instance.mode.store (Instance::kFree, std::memory_order_release);
}

/** One thing a host's UI thread does to a free instance while it processes. */
void uiAction (std::vector<std::unique_ptr<Instance>>& instances, std::mt19937& random, const std::string& display,
               int maxEditors, int& openEditors)
{
	Instance& instance = *instances[random () % instances.size ()];
	if (instance.mode.load () != Instance::kFree)
		return;
	switch (random () % 8)
	{
		case 0:
			instance.component->setActive (false);
			instance.component->setActive (true);
			break;
		case 1:
		{
			const Bytes bytes = stateBytes (randomState (random));
			instance.component->setState (streamOf (bytes));
			instance.controller->setComponentState (streamOf (bytes));
			break;
		}
		case 2:
		{
			DeviceState state;
			const Bytes saved = savedState (instance.component);
			if (saved.size () != size_t (kStateStreamSize) || !state.readFrom (streamOf (saved)))
				fail ("a state saved while processing does not read");
			break;
		}
		case 3:
		case 4:
		{
			// A change made through the controller (what a host's automation lane or generic
			// editor does); the host hands the same change on to the processor.
			const ParamID id = registeredIds ()[random () % registeredIds ().size ()];
			const double value = std::uniform_real_distribution<double> (0.0, 1.0) (random);
			instance.controller->setParamNormalized (id, value);
			instance.edits.performEdit (id, value);
			break;
		}
		case 5:
			if (display.empty ())
				break;
			if (instance.view)
			{
				closeEditor (instance);
				--openEditors;
			}
			else if (openEditors < maxEditors && openEditor (instance, display))
				++openEditors;
			break;
		default:
		{
			// A saved state of another instance, taken while that one processes, restored here.
			Instance& source = *instances[random () % instances.size ()];
			checkRestore (instance, savedState (source.component), "round trip");
			break;
		}
	}
	for (auto& other : instances)
		if (other->window)
			other->window->getRunLoop ().runOnce (0);
}

//-- module loads ---------------------------------------------------------------

void loadCycles (const std::string& bundle, int loads, const std::string& display, std::mt19937& random)
{
	for (int cycle = 0; cycle < loads && !failed (); ++cycle)
	{
		std::string error;
		std::unique_ptr<Module> module = Module::load (bundle, error);
		if (!module)
			return fail ("load " + std::to_string (cycle) + ": " + error);
		Instance instance;
		if (!makeInstance (*module, instance))
			fail ("load " + std::to_string (cycle) + ": no instance");
		else
		{
			Timing timing;
			const DeviceState state = randomState (random);
			const Bytes bytes = stateBytes (state);
			instance.component->setState (streamOf (bytes));
			instance.controller->setComponentState (streamOf (bytes));
			for (int call = 0; call < 60; ++call)
				processOnce (instance, random, timing);
			DeviceState saved;
			if (!saved.readFrom (streamOf (savedState (instance.component))))
				fail ("load " + std::to_string (cycle) + ": the saved state does not read");
			if (!display.empty () && cycle % 10 == 0 && openEditor (instance, display))
				instance.window->getRunLoop ().runFor (20);
		}
		releaseInstance (instance);
	}
}

struct Options
{
	std::string bundle;
	int instances = 64;
	long calls = 100000;
	int loads = 100;
	int editors = 4;
	std::string display;
	unsigned seed = 1;
};

bool parse (int argc, char** argv, Options& options)
{
	for (int i = 1; i < argc; ++i)
	{
		const std::string arg = argv[i];
		if (arg.rfind ("--", 0) != 0)
		{
			options.bundle = arg;
			continue;
		}
		if (i + 1 >= argc)
			return false;
		const char* value = argv[++i];
		if (arg == "--instances")
			options.instances = std::atoi (value);
		else if (arg == "--calls")
			options.calls = std::atol (value);
		else if (arg == "--loads")
			options.loads = std::atoi (value);
		else if (arg == "--editors")
			options.editors = std::atoi (value);
		else if (arg == "--seed")
			options.seed = unsigned (std::atol (value));
		else if (arg == "--display")
			options.display = value;
		else
			return false;
	}
	return !options.bundle.empty () && options.instances >= 2 && options.calls >= 1 && options.loads >= 1;
}

} // namespace

int main (int argc, char** argv)
{
	Options options;
	if (!parse (argc, argv, options))
	{
		std::fprintf (stderr, "usage: zorvani-torture [--instances N] [--calls N] [--loads N] [--editors N]\n"
		                      "                       [--display NAME] [--seed N] BUNDLE.vst3\n");
		return 2;
	}
	std::mt19937 random (options.seed);

	// Editors need a display: a private Xvfb unless one is named.
	std::unique_ptr<TestSupport::PrivateXServer> xserver;
	if (options.editors > 0 && options.display.empty () && TestSupport::programExists ("Xvfb"))
	{
		xserver = std::make_unique<TestSupport::PrivateXServer> (1920, 1080);
		if (xserver->isRunning ())
			options.display = xserver->getName ();
	}
	if (options.editors <= 0)
		options.display.clear ();
	else if (!options.display.empty ())
		::setenv ("DISPLAY", options.display.c_str (), 1); // the plug-in's editor connects through DISPLAY
	std::printf ("zorvani-torture: %d instances, %ld calls each, %d module loads, up to %d editors%s\n",
	             options.instances, options.calls, options.loads, options.editors,
	             options.display.empty () ? " (no display: none)" : (" on " + options.display).c_str ());

	// 1. Loads and unloads; the heap must not grow with them.
	const size_t heapBeforeLoads = heapInUse ();
	loadCycles (options.bundle, 1, options.display, random); // the first load fills the libraries' caches
	const size_t heapAfterFirstLoad = heapInUse ();
	loadCycles (options.bundle, options.loads - 1, options.display, random);
	const size_t heapAfterLoads = heapInUse ();
	std::printf ("module loads: %d, heap %+.1f KiB after the first, %+.1f KiB over the other %d\n", options.loads,
	             (double (heapAfterFirstLoad) - double (heapBeforeLoads)) / 1024.0,
	             (double (heapAfterLoads) - double (heapAfterFirstLoad)) / 1024.0, std::max (options.loads - 1, 0));

	// 2. The instances.
	std::string error;
	std::unique_ptr<Module> module = Module::load (options.bundle, error);
	if (!module)
	{
		std::fprintf (stderr, "zorvani-torture: %s\n", error.c_str ());
		return 1;
	}
	std::vector<std::unique_ptr<Instance>> instances;
	for (int i = 0; i < options.instances; ++i)
		instances.push_back (std::make_unique<Instance> ()); // the host's lists and buffers, not the plug-in's
	const size_t heapBeforeInstances = heapInUse ();
	const size_t residentBeforeInstances = residentBytes ();
	for (auto& instance : instances)
		if (!makeInstance (*module, *instance))
		{
			fail ("an instance could not be made");
			break;
		}
	const double perInstance = (double (heapInUse ()) - double (heapBeforeInstances)) / options.instances;
	const double residentPerInstance =
	    (double (residentBytes ()) - double (residentBeforeInstances)) / options.instances;

	// Memory per open editor, measured with the instances idle.
	double perEditor = 0.0;
	int measuredEditors = 0;
	if (!options.display.empty () && !failed ())
	{
		const size_t before = heapInUse ();
		measuredEditors = std::min (options.editors, options.instances);
		for (int i = 0; i < measuredEditors; ++i)
			openEditor (*instances[size_t (i)], options.display);
		for (int i = 0; i < measuredEditors; ++i)
			if (instances[size_t (i)]->window)
				instances[size_t (i)]->window->getRunLoop ().runFor (50);
		perEditor = (double (heapInUse ()) - double (before)) / std::max (measuredEditors, 1);
		for (int i = 0; i < measuredEditors; ++i)
			closeEditor (*instances[size_t (i)]);
	}

	// Two audio threads, the UI thread here.
	Timing timings[2];
	int openEditors = 0;
	long uiActions = 0;
	const Clock::time_point started = Clock::now ();
	if (!failed ())
	{
		std::vector<Instance*> halves[2];
		for (size_t i = 0; i < instances.size (); ++i)
			halves[i % 2].push_back (instances[i].get ());
		std::atomic<bool> stop {false};
		std::thread audio0 (audioThread, halves[0], options.calls, options.seed * 2 + 1, std::ref (timings[0]),
		                    std::cref (stop));
		std::thread audio1 (audioThread, halves[1], options.calls, options.seed * 2 + 2, std::ref (timings[1]),
		                    std::cref (stop));
		auto busy = [&] {
			for (auto& instance : instances)
				if (instance->calls.load () < options.calls)
					return true;
			return false;
		};
		while (busy () && !failed ())
		{
			uiAction (instances, random, options.display, options.editors, openEditors);
			++uiActions;
			std::this_thread::sleep_for (std::chrono::milliseconds (1)); // a UI thread's pace, not a spin
		}
		// Every instance once more, with the audio threads still running: a new state applied,
		// saved, shown by the controller and sent whole.
		for (auto& instance : instances)
			if (!failed ())
				checkRestore (*instance, stateBytes (randomState (random)), "final");
		stop = true;
		audio0.join ();
		audio1.join ();
	}
	const double seconds = std::chrono::duration<double> (Clock::now () - started).count ();
	for (auto& instance : instances)
		releaseInstance (*instance);
	instances.clear ();
	module.reset ();

	Timing all;
	all.merge (timings[0]);
	all.merge (timings[1]);
	std::printf ("process calls: %ld in %.1f s on 2 threads (%ld UI actions)\n", all.calls, seconds, uiActions);
	std::printf ("process call time: median %.0f us, 99.9%% %.0f us, worst %.0f us, mean %.1f us\n",
	             all.percentile (0.5), all.percentile (0.999), all.worstMicroseconds,
	             all.calls ? all.totalMicroseconds / double (all.calls) : 0.0);
	std::printf ("memory per instance (processor + controller): %.1f KiB heap, %.1f KiB resident\n",
	             perInstance / 1024.0, residentPerInstance / 1024.0);
	if (measuredEditors > 0)
		std::printf ("memory per open editor: %.1f KiB heap (%d editors)\n", perEditor / 1024.0, measuredEditors);

	// The drawing libraries keep font caches for good; let them go so that the leak check sees only ours.
	cairo_debug_reset_static_data ();
	FcFini ();
	if (failed ())
	{
		std::fprintf (stderr, "zorvani-torture: %zu failures\n", failures.size ());
		return 1;
	}
	std::printf ("zorvani-torture: every check held\n");
	return 0;
}
