#include "vst3/toolkiteditorview.h"

#include "vst3/hostrunloop.h"

#include "ui/platformwindow.h"

#include <cstring>

namespace Zorvani {

using namespace Steinberg;

ToolkitEditorView::ToolkitEditorView (Vst::EditController* editController, ViewRect* size)
: CPluginView (size), controller (editController)
{}

ToolkitEditorView::~ToolkitEditorView () = default;

// The editor's own controls (menus, tabs, the preset bar) have tags that are no parameters: a
// host is told of gestures on parameters only.
bool ToolkitEditorView::isParameterTag (int32_t tag) const
{
	return controller && tag >= 0 && controller->getParameterObject (static_cast<Vst::ParamID> (tag));
}

void ToolkitEditorView::beginEdit (int32_t tag)
{
	if (!isParameterTag (tag))
		return;
	++openGestures[tag];
	if (controller)
		controller->beginEdit (static_cast<Vst::ParamID> (tag));
}

void ToolkitEditorView::endEdit (int32_t tag)
{
	if (!isParameterTag (tag))
		return;
	auto open = openGestures.find (tag);
	if (open != openGestures.end () && --open->second == 0)
		openGestures.erase (open);
	if (controller)
		controller->endEdit (static_cast<Vst::ParamID> (tag));
}

// A control destroyed in the middle of a gesture (the window closed during a knob drag) never
// ends it, and the host would stay inside it: touched, writing automation.
void ToolkitEditorView::endOpenGestures ()
{
	std::map<int32_t, int> open;
	open.swap (openGestures);
	for (const auto& [tag, depth] : open)
		for (int i = 0; i < depth; ++i)
			if (controller)
				controller->endEdit (static_cast<Vst::ParamID> (tag));
}

tresult PLUGIN_API ToolkitEditorView::isPlatformTypeSupported (FIDString type)
{
#if SMTG_OS_LINUX
	if (type && std::strcmp (type, kPlatformTypeX11EmbedWindowID) == 0)
		return kResultTrue;
#elif SMTG_OS_WINDOWS
	if (type && std::strcmp (type, kPlatformTypeHWND) == 0)
		return kResultTrue;
#endif
	return kResultFalse;
}

bool ToolkitEditorView::createRunLoop ()
{
#if SMTG_OS_LINUX
	FUnknown* hostContext = controller ? controller->getHostContext () : nullptr;
	Linux::IRunLoop* hostLoop = HostRunLoop::findRunLoop (plugFrame, hostContext);
	if (!hostLoop)
		return false;
	runLoop = std::make_unique<HostRunLoop> (hostLoop);
	return true;
#else
	// Hosts elsewhere offer no run loop: the toolkit runs its timers on the platform's own
	// (on Windows, the thread's message loop).
	runLoop = UI::createPlatformRunLoop ();
	return runLoop != nullptr;
#endif
}

tresult PLUGIN_API ToolkitEditorView::attached (void* parent, FIDString type)
{
	if (!parent || isPlatformTypeSupported (type) != kResultTrue || isAttached ())
		return kResultFalse;
	// Without the host's run loop the window would never receive an event.
	if (!createRunLoop ())
		return kResultFalse;
#if SMTG_OS_WINDOWS
	constexpr UI::PlatformType platformType = UI::PlatformType::kHWND;
#else
	constexpr UI::PlatformType platformType = UI::PlatformType::kX11EmbedWindowID;
#endif
	if (!open (parent, platformType))
	{
		runLoop.reset ();
		return kResultFalse;
	}
	return CPluginView::attached (parent, type);
}

tresult PLUGIN_API ToolkitEditorView::removed ()
{
	close ();
	endOpenGestures ();
	runLoop.reset ();
	return CPluginView::removed ();
}

tresult PLUGIN_API ToolkitEditorView::onSize (ViewRect* newSize)
{
	sizeAnswered = true;
	if (frame && newSize)
		frame->setSize (newSize->getWidth (), newSize->getHeight ());
	return CPluginView::onSize (newSize);
}

void ToolkitEditorView::requestSize (const ViewRect& size)
{
	if (!plugFrame)
	{
		setRect (size);
		return;
	}
	ViewRect request = size;
	sizeAnswered = false;
	bool accepted = plugFrame->resizeView (this, &request) == kResultTrue;
	// Some hosts resize their window and never call onSize; some refuse. Either way the view
	// must not go on reporting a size the user no longer sees.
	if (!accepted || !sizeAnswered)
	{
		ViewRect taken = size;
		ToolkitEditorView::onSize (&taken);
	}
}

} // namespace Zorvani
