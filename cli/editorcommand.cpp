#include "cli/editorcommand.h"

#include "cli/pluginsession.h"

#include "hosting/componenthandler.h"
#include "hosting/controllersession.h"
#include "hosting/editorwindow.h"
#include "hosting/hostsession.h"
#include "hosting/midiformat.h"
#include "hosting/module.h"
#include "hosting/processharness.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace Zorvani {
namespace Host {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

struct EditorOptions
{
	std::string bundle;
	std::string stateIn;
	std::string screenshot;
	double seconds = 0; // 0: until the window is closed
	double contentScale = 0;
	const char* scaleText = nullptr;
};

// The scales a view takes (see its setContentScaleFactor): a scale outside them would size the
// window from a number no window can have.
constexpr double kMinScale = 0.25;
constexpr double kMaxScale = 8.0;

/** The whole text as a finite scale within the range a view takes; false otherwise. */
bool parseScale (const char* text, double& scale)
{
	char* end = nullptr;
	errno = 0;
	double parsed = std::strtod (text, &end);
	if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite (parsed) || parsed < kMinScale ||
	    parsed > kMaxScale)
		return false;
	scale = parsed;
	return true;
}

void printUsage ()
{
#if SMTG_OS_WINDOWS
	std::fprintf (stderr, "usage: zorvani-host editor [--state FILE] [--seconds S] [--scale F]\n"
#else
	std::fprintf (stderr, "usage: zorvani-host editor [--state FILE] [--display NAME] [--seconds S] [--scale F]\n"
#endif
	                      "                           [--screenshot PNG] BUNDLE.vst3\n"
	                      "  opens the editor in a window, runs the processor behind it and prints every\n"
	                      "  edit and every MIDI event that leaves \"MIDI Out\"\n");
}

bool parseOptions (int argc, char** argv, EditorOptions& options)
{
	for (int i = 1; i < argc; ++i)
	{
		std::string arg = argv[i];
		if (arg.rfind ("--", 0) != 0)
		{
			if (!options.bundle.empty ())
				return false;
			options.bundle = arg;
			continue;
		}
		if (i + 1 >= argc)
			return false;
		const char* value = argv[++i];
		if (arg == "--state")
			options.stateIn = value;
#if !SMTG_OS_WINDOWS
		else if (arg == "--display")
			setenv ("DISPLAY", value, 1); // the plug-in opens its own connection to the same display
#endif
		else if (arg == "--screenshot")
			options.screenshot = value;
		else if (arg == "--seconds")
			options.seconds = std::atof (value);
		else if (arg == "--scale")
			options.scaleText = value;
		else
			return false;
	}
	return !options.bundle.empty ();
}

const char* kindName (RecordingComponentHandler::Kind kind)
{
	switch (kind)
	{
		case RecordingComponentHandler::Kind::kBegin: return "begin";
		case RecordingComponentHandler::Kind::kPerform: return "perform";
		case RecordingComponentHandler::Kind::kEnd: return "end";
		case RecordingComponentHandler::Kind::kRestart: return "restart";
		case RecordingComponentHandler::Kind::kStartGroup: return "start group";
		case RecordingComponentHandler::Kind::kFinishGroup: return "finish group";
	}
	return "?";
}

/** The controller's editor, at the scale asked for (0: the one the window gives it). */
IPlugView* createEditorView (IEditController* controller, double contentScale)
{
	IPlugView* view = controller->createView (ViewType::kEditor);
	if (view && contentScale > 0)
	{
		FUnknownPtr<IPlugViewContentScaleSupport> scaling (view);
		if (scaling)
			scaling->setContentScaleFactor (static_cast<IPlugViewContentScaleSupport::ScaleFactor> (contentScale));
	}
	return view;
}

/** Runs the window until it is closed or the seconds are over, and prints each edit the editor
    makes and each MIDI event the processor sends. */
void showEditsAndMidi (EditorWindow& window, double seconds, ProcessHarness& harness,
                       RecordingComponentHandler& handler)
{
	size_t editsShown = 0;
	auto start = std::chrono::steady_clock::now ();
	auto elapsed = [&start] { return std::chrono::duration<double> (std::chrono::steady_clock::now () - start).count (); };
	while (!window.closeRequested () && (seconds <= 0 || elapsed () < seconds))
	{
		window.getRunLoop ().runOnce (10);
		harness.run (512);
		for (; editsShown < handler.edits ().size (); ++editsShown)
		{
			const auto& edit = handler.edits ()[editsShown];
			std::printf ("edit %s %u %.6f\n", kindName (edit.kind), edit.id, edit.value);
		}
		for (const Event& event : harness.outputEvents.all ())
			std::printf ("midi %s\n", describeEvent (event).c_str ());
		std::fflush (stdout);
	}
}

/** The view in a window of its own until it is closed; the exit code. */
int runEditorWindow (IPlugView* view, const EditorOptions& options, ProcessHarness& harness,
                     RecordingComponentHandler& handler)
{
	EditorWindow window;
	window.followWindowScale (options.contentScale <= 0);
	if (!window.hasDisplay () || !window.open (view, "Zorvani"))
	{
		std::fprintf (stderr, "zorvani-host: cannot open the editor window (no display, or the view "
		                      "does not take this window system)\n");
		return 1;
	}
	showEditsAndMidi (window, options.seconds, harness, handler);
	int result = 0;
	if (!options.screenshot.empty () && !window.saveScreenshot (options.screenshot))
	{
		std::fprintf (stderr, "zorvani-host: cannot write %s\n", options.screenshot.c_str ());
		result = 1;
	}
	window.close ();
	return result;
}

} // namespace

int runEditorCommand (int argc, char** argv)
{
	EditorOptions options;
	if (!parseOptions (argc, argv, options))
	{
		printUsage ();
		return 2;
	}
	if (options.scaleText && !parseScale (options.scaleText, options.contentScale))
	{
		std::fprintf (stderr, "zorvani-host: --scale takes a number from 0.25 to 8, not \"%s\"\n", options.scaleText);
		return 1;
	}
	PluginSession session;
	if (!openPluginSession (options.bundle, options.stateIn, session))
		return 1;
	const auto& processor = session.processor;
	ControllerSession& controller = *session.controller;
	ProcessHarness harness (processor->getComponent (), processor->getProcessor ());
	RecordingComponentHandler handler;
	handler.onPerform = [&harness] (ParamID id, ParamValue value) { harness.inputChanges.add (id, value); };
	controller.getController ()->setComponentHandler (&handler);

	IPlugView* view = createEditorView (controller.getController (), options.contentScale);
	const int result = view ? runEditorWindow (view, options, harness, handler) : 1;
	if (!view)
		std::fprintf (stderr, "zorvani-host: the controller offers no editor\n");
	// The handler goes with this function: the controller must not keep it.
	controller.getController ()->setComponentHandler (nullptr);
	if (view)
		view->release ();
	return result;
}

} // namespace Host
} // namespace Zorvani
