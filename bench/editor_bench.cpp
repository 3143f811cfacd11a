// What the editor costs the host's user-interface thread: opening it in a host
// window (create, attach, first paint) on a private X server, a full render of
// each page at content scale 1 and 2 (what a page switch, a zoom change or a new
// content scale costs), a content-scale change on screen until the window is
// whole again, and the redraw after one parameter change.
//
// The cold open runs first, once, in a fresh process: the font caches are empty.
#include "editor/editor.h"
#include "plugin/cids.h"
#include "plugin/controller.h"

#include "hosting/controllersession.h"
#include "hosting/editorwindow.h"
#include "hosting/hostsession.h"
#include "hosting/module.h"
#include "support/xserver.h"

#include "ui/cairo/cairodrawcontext.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Zorvani;

namespace {

Host::Module& bundle ()
{
	static std::unique_ptr<Host::Module> module = [] {
		std::string error;
		auto loaded = Host::Module::load (ZORVANI_BUNDLE_PATH, error);
		if (!loaded)
		{
			std::fprintf (stderr, "%s\n", error.c_str ());
			std::abort ();
		}
		return loaded;
	}();
	return *module;
}

//------------------------------------------------------------------------
// On screen, through the built bundle in a host window

/** The background colour of the editor, at a point no view covers. */
bool showsEditorBackground (Display* display, Window window)
{
	XImage* image = XGetImage (display, window, 2, 2, 1, 1, AllPlanes, ZPixmap);
	if (!image)
		return false;
	unsigned long pixel = XGetPixel (image, 0, 0) & 0xFFFFFF;
	XDestroyImage (image);
	return pixel == 0x1C1E22; // 28, 30, 34
}

/** A processor, its controller and a host window, as a host sets them up for an editor. */
struct HostedEditor
{
	Host::ProcessorSession processor {bundle (), kProcessorUID};
	Host::ControllerSession controller {bundle (), processor};
	IPtr<IPlugView> view;
	Host::EditorWindow window;
	Display* probe = XOpenDisplay (nullptr); // the host's own look at the screen

	~HostedEditor ()
	{
		window.close ();
		view = nullptr;
		if (probe)
			XCloseDisplay (probe);
	}

	/** Creates the view, attaches it and runs the host's loop until the first paint shows. */
	bool open ()
	{
		view = Steinberg::owned (controller.getController ()->createView (ViewType::kEditor));
		if (!view || !window.open (view, "bench"))
			return false;
		return waitForPaint ();
	}
	bool waitForPaint ()
	{
		return window.getRunLoop ().runUntil (
		    [this] { return showsEditorBackground (probe, static_cast<Window> (window.getWindowId ())); }, 2000);
	}
	/** Paints the window black, so that the next paint of the editor shows. */
	void blank ()
	{
		Window root = static_cast<Window> (window.getWindowId ());
		Window parent = 0, *children = nullptr;
		unsigned count = 0;
		XQueryTree (probe, root, &root, &parent, &children, &count);
		for (unsigned i = 0; i < count; ++i)
		{
			GC gc = XCreateGC (probe, children[i], 0, nullptr);
			XSetForeground (probe, gc, 0);
			XFillRectangle (probe, children[i], gc, 0, 0, 8, 8);
			XFreeGC (probe, gc);
		}
		if (children)
			XFree (children);
		XSync (probe, False);
	}
};

void openToFirstPaint (benchmark::State& state)
{
	for (auto _ : state)
	{
		state.PauseTiming ();
		auto hosted = std::make_unique<HostedEditor> ();
		state.ResumeTiming ();
		if (!hosted->open ())
		{
			state.SkipWithError ("the editor did not paint");
			break;
		}
		state.PauseTiming ();
		hosted.reset ();
		state.ResumeTiming ();
	}
}
// First, once, in a fresh process; then warm.
BENCHMARK (openToFirstPaint)->Name ("EditorOpenToFirstPaint/cold")->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (openToFirstPaint)->Name ("EditorOpenToFirstPaint/warm")->Unit (benchmark::kMillisecond);

/** A new content scale on an open editor, until the window shows the editor again. */
void contentScaleChangeOnScreen (benchmark::State& state)
{
	HostedEditor hosted;
	if (!hosted.open ())
	{
		state.SkipWithError ("the editor did not paint");
		return;
	}
	FUnknownPtr<IPlugViewContentScaleSupport> scaling (hosted.window.getView ());
	float scale = 1.f;
	for (auto _ : state)
	{
		state.PauseTiming ();
		hosted.blank ();
		scale = scale == 1.f ? 2.f : 1.f;
		state.ResumeTiming ();
		scaling->setContentScaleFactor (scale);
		if (!hosted.waitForPaint ())
		{
			state.SkipWithError ("the editor did not paint");
			break;
		}
	}
}
BENCHMARK (contentScaleChangeOnScreen)->Name ("EditorContentScaleChangeOnScreen")->Unit (benchmark::kMillisecond);

/** How many timers the editor keeps in the host's loop while nothing changes. */
void idleTimers (benchmark::State& state)
{
	HostedEditor hosted;
	if (!hosted.open ())
	{
		state.SkipWithError ("the editor did not paint");
		return;
	}
	hosted.window.getRunLoop ().runFor (200);
	for (auto _ : state)
		benchmark::DoNotOptimize (hosted.window.getRunLoop ().timerCount ());
	state.counters["timers"] = static_cast<double> (hosted.window.getRunLoop ().timerCount ());
}
BENCHMARK (idleTimers)->Name ("EditorIdleTimers")->Iterations (1);

//------------------------------------------------------------------------
// Off screen, with the editor's own classes

struct DirectEditor
{
	IPtr<ZorvaniController> controller = Steinberg::owned (new ZorvaniController (&createEditor));
	IPtr<ZorvaniEditor> editor;

	DirectEditor (int32 page, float contentScale)
	{
		controller->initialize (Host::hostContext ());
		controller->editorPage = page;
		editor = Steinberg::owned (new ZorvaniEditor (controller));
		editor->openOffscreen ();
		editor->setContentScaleFactor (contentScale);
	}
	~DirectEditor ()
	{
		editor->close ();
		editor = nullptr;
		controller->terminate ();
	}
};

/** The window's back buffer: a surface of the frame's size that every redraw draws into. */
class BackBuffer
{
public:
	explicit BackBuffer (UI::CFrame& frame) : frame (frame)
	{
		const UI::CRect size = frame.getViewSize ();
		surface = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, static_cast<int> (size.getWidth ()),
		                                      static_cast<int> (size.getHeight ()));
	}
	~BackBuffer () { cairo_surface_destroy (surface); }
	BackBuffer (const BackBuffer&) = delete;
	BackBuffer& operator= (const BackBuffer&) = delete;

	/** Draws what the frame has marked dirty, as the window's redraw does. */
	void redraw ()
	{
		cairo_t* cr = cairo_create (surface);
		{
			UI::CairoDrawContext context (cr);
			for (const auto& rect : frame.takeDirtyRegion ())
				frame.drawRect (context, rect);
		}
		cairo_destroy (cr);
		cairo_surface_flush (surface);
	}

private:
	UI::CFrame& frame;
	cairo_surface_t* surface = nullptr;
};

/** Everything drawn anew, as after a page switch, a zoom change or a new content scale. */
void fullRender (benchmark::State& state)
{
	DirectEditor direct (static_cast<int32> (state.range (0)), static_cast<float> (state.range (1)));
	UI::CFrame& frame = *direct.editor->getFrame ();
	BackBuffer buffer (frame);
	for (auto _ : state)
	{
		frame.invalid ();
		buffer.redraw ();
	}
}
BENCHMARK (fullRender)
    ->Name ("EditorFullRender")
    ->ArgNames ({"page", "scale"})
    ->Args ({0, 1})
    ->Args ({1, 1})
    ->Args ({0, 2})
    ->Args ({1, 2})
    ->Unit (benchmark::kMillisecond);

/** One parameter changed through the controller (host automation), then what a redraw draws. */
void renderAfterParameterChange (benchmark::State& state)
{
	DirectEditor direct (0, static_cast<float> (state.range (0)));
	UI::CFrame& frame = *direct.editor->getFrame ();
	BackBuffer buffer (frame);
	frame.invalid ();
	buffer.redraw ();
	const ParamID id = chipParamId (0, kVolume);
	double value = 0.25;
	for (auto _ : state)
	{
		value = value == 0.25 ? 0.75 : 0.25;
		direct.controller->setParamNormalized (id, value);
		buffer.redraw ();
	}
}
BENCHMARK (renderAfterParameterChange)
    ->Name ("EditorRenderAfterParameterChange")
    ->ArgNames ({"scale"})
    ->Arg (1)
    ->Arg (2)
    ->Unit (benchmark::kMicrosecond);

} // namespace

int main (int argc, char** argv)
{
	// A private X server for the on-screen cases, unless a display is given.
	std::unique_ptr<TestSupport::PrivateXServer> server;
	if (!std::getenv ("ZORVANI_BENCH_DISPLAY"))
	{
		server = std::make_unique<TestSupport::PrivateXServer> (2560, 1600);
		if (!server->isRunning ())
		{
			std::fprintf (stderr, "no X server (Xvfb) could be started\n");
			return 1;
		}
		setenv ("DISPLAY", server->getName ().c_str (), 1);
	}
	else
		setenv ("DISPLAY", std::getenv ("ZORVANI_BENCH_DISPLAY"), 1);
	benchmark::Initialize (&argc, argv);
	if (benchmark::ReportUnrecognizedArguments (argc, argv))
		return 1;
	benchmark::RunSpecifiedBenchmarks ();
	benchmark::Shutdown ();
	return 0;
}
