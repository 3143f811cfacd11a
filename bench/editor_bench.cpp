// What the editor costs the host's user-interface thread: opening it in a host
// window (create, attach, first paint) on a private X server, a full render of
// each page at content scale 1 and 2 (what a page switch, a zoom change or a new
// content scale costs), a content-scale change on screen until the window is
// whole again, the first change of scale of a new editor until the window is
// whole at the new size, and the redraw after one parameter change.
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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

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

/** The plug-in's window inside the host's window. */
Window pluginWindowOf (Display* display, Window hostWindow)
{
	Window root = 0, parent = 0, *children = nullptr, found = 0;
	unsigned count = 0;
	if (XQueryTree (display, hostWindow, &root, &parent, &children, &count) && count == 1)
		found = children[0];
	if (children)
		XFree (children);
	return found;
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
	/** Paints all of the plug-in's window black, so that only a new paint shows the editor. */
	void blankAll ()
	{
		Window plugin = pluginWindowOf (probe, static_cast<Window> (window.getWindowId ()));
		XWindowAttributes attributes {};
		if (!plugin || !XGetWindowAttributes (probe, plugin, &attributes))
			return;
		GC gc = XCreateGC (probe, plugin, 0, nullptr);
		XSetForeground (probe, gc, 0);
		XFillRectangle (probe, plugin, gc, 0, 0, static_cast<unsigned> (attributes.width),
		                static_cast<unsigned> (attributes.height));
		XFreeGC (probe, gc);
		XSync (probe, False);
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

/** True when the window shows the editor's background at both ends of its diagonal, which the
    last copy of a full redraw reaches only at its very end. */
bool showsWholeEditor (Display* display, Window window, int width, int height)
{
	Window plugin = pluginWindowOf (display, window);
	XWindowAttributes attributes {};
	if (!plugin || !XGetWindowAttributes (display, plugin, &attributes) || attributes.width != width ||
	    attributes.height != height)
		return false;
	for (auto [x, y] : {std::pair {2, 2}, std::pair {width - 3, height - 3}})
	{
		XImage* image = XGetImage (display, plugin, x, y, 1, 1, AllPlanes, ZPixmap);
		if (!image)
			return false;
		unsigned long pixel = XGetPixel (image, 0, 0) & 0xFFFFFF;
		XDestroyImage (image);
		if (pixel != 0x1C1E22)
			return false;
	}
	return true;
}

/** The first change of scale of a newly opened editor, from the host's call until the window
    shows all of the editor at its new size: the fonts, glyphs and surfaces of the new size are
    made for the first time. Each iteration opens a new editor (not timed) at 100 %. The factor
    is the zoom times the content scale, the one number the editor draws with; the zoom menu's
    levels are measured through the content scale, which takes the same way. */
void firstScaleChangeOnScreen (benchmark::State& state)
{
	const float scale = static_cast<float> (state.range (0)) / 100.f;
	double callSeconds = 0., firstSeconds = -1., slowestSeconds = 0.;
	for (auto _ : state)
	{
		state.PauseTiming ();
		auto hosted = std::make_unique<HostedEditor> ();
		if (!hosted->open ())
		{
			state.SkipWithError ("the editor did not paint");
			break;
		}
		hosted->window.getRunLoop ().runFor (50); // the first paint's redraws are over
		hosted->blankAll ();
		FUnknownPtr<IPlugViewContentScaleSupport> scaling (hosted->window.getView ());
		const int width = static_cast<int> (752 * scale), height = static_cast<int> (616 * scale);
		Display* probe = hosted->probe;
		const Window window = static_cast<Window> (hosted->window.getWindowId ());
		state.ResumeTiming ();

		const auto start = std::chrono::steady_clock::now ();
		scaling->setContentScaleFactor (scale);
		callSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now () - start).count ();
		// Looked at every millisecond: the host's loop would otherwise sleep on after the last
		// copy, which wakes nothing of the host's.
		bool whole = false;
		for (const auto giveUp = start + std::chrono::seconds (2);
		     !whole && std::chrono::steady_clock::now () < giveUp;)
		{
			hosted->window.getRunLoop ().runOnce (1);
			XSync (probe, False);
			whole = showsWholeEditor (probe, window, width, height);
		}
		if (!whole)
		{
			state.SkipWithError ("the editor was not drawn at its new size");
			break;
		}
		const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now () - start).count ();
		if (firstSeconds < 0.)
			firstSeconds = seconds;
		slowestSeconds = std::max (slowestSeconds, seconds);

		state.PauseTiming ();
		hosted.reset ();
		state.ResumeTiming ();
	}
	// The part spent inside the host's call, before the run loop draws.
	state.counters["in_call_ms"] = benchmark::Counter (callSeconds * 1000., benchmark::Counter::kAvgIterations);
	// The process's first change to this scale: no glyph of its sizes drawn before.
	state.counters["first_ms"] = firstSeconds * 1000.;
	state.counters["slowest_ms"] = slowestSeconds * 1000.;
}
BENCHMARK (firstScaleChangeOnScreen)
    ->Name ("EditorFirstScaleChangeOnScreen")
    ->ArgName ("percent")
    ->Arg (200)
    ->Arg (50)
    ->Arg (75)
    ->Arg (125)
    ->Arg (150)
    ->Arg (175)
    ->Iterations (10)
    ->Unit (benchmark::kMillisecond);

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

/** Draws every pixel of the screen once, as a desktop has before any editor opens. A new Xvfb's
    framebuffer is memory that was never touched, and the first copy into each part of it pays the
    server's page faults there, which a real screen, drawn from the start, never does. */
void paintScreenOnce ()
{
	Display* display = XOpenDisplay (nullptr);
	if (!display)
		return;
	const Window root = DefaultRootWindow (display);
	const int screen = DefaultScreen (display);
	GC gc = XCreateGC (display, root, 0, nullptr);
	XSetForeground (display, gc, 0x204060);
	XFillRectangle (display, root, gc, 0, 0, static_cast<unsigned> (DisplayWidth (display, screen)),
	                static_cast<unsigned> (DisplayHeight (display, screen)));
	XFreeGC (display, gc);
	XSync (display, False);
	XCloseDisplay (display);
}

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
		paintScreenOnce ();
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
