#include "hosting/editorwindow.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

namespace Zorvani {
namespace Host {

using namespace Steinberg;

EditorWindow::EditorWindow (const std::string& displayName) : native (createNativeWindow (displayName, runLoop)) {}

EditorWindow::~EditorWindow () { close (); }

tresult PLUGIN_API EditorWindow::queryInterface (const TUID iid, void** obj)
{
	if (HostOwned::queryInterface (iid, obj) == kResultOk)
		return kResultOk;
#if SMTG_OS_LINUX
	if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
		return runLoop.queryInterface (iid, obj);
#endif
	*obj = nullptr;
	return kNoInterface;
}

bool EditorWindow::open (IPlugView* plugView, const std::string& title)
{
	if (!native || !plugView || windowOpen)
		return false;
	if (plugView->isPlatformTypeSupported (native->platformType ()) != kResultTrue)
		return false;
	ViewRect size {};
	plugView->getSize (&size);
	int width = size.getWidth () > 0 ? size.getWidth () : 400;
	int height = size.getHeight () > 0 ? size.getHeight () : 300;
	if (!native->create (width, height, title))
		return false;
	windowOpen = true;

	view = plugView;
	view->setFrame (this);
	// Before the view is attached, so that it opens at the screen's scale.
	if (followsWindowScale)
	{
		native->setScaleChangedCallback ([this] (double scale) { applyContentScale (scale); });
		if (native->scaleFactor () != 1.)
			applyContentScale (native->scaleFactor ());
	}
	if (view->attached (native->parentHandle (), native->platformType ()) != kResultOk)
	{
		native->setScaleChangedCallback (nullptr);
		view->setFrame (nullptr);
		view = nullptr;
		native->destroy ();
		windowOpen = false;
		return false;
	}
	return true;
}

void EditorWindow::close ()
{
	if (native)
		native->setScaleChangedCallback (nullptr);
	if (view)
	{
		view->removed ();
		view->setFrame (nullptr);
		view = nullptr;
	}
	if (windowOpen)
		native->destroy ();
	windowOpen = false;
}

tresult PLUGIN_API EditorWindow::resizeView (IPlugView* requester, ViewRect* newSize)
{
	if (!requester || !newSize)
		return kInvalidArgument;
	resizeRequests.push_back (*newSize);
	if (windowOpen)
		native->setClientSize (newSize->getWidth (), newSize->getHeight ());
	return requester->onSize (newSize);
}

// The view answers with resizeView for the size it has at the new scale.
void EditorWindow::applyContentScale (double scale)
{
	FUnknownPtr<IPlugViewContentScaleSupport> scaling (view);
	if (scaling)
		scaling->setContentScaleFactor (static_cast<IPlugViewContentScaleSupport::ScaleFactor> (scale));
}

ViewRect EditorWindow::getWindowSize () const { return windowOpen ? native->clientSize () : ViewRect (); }

bool EditorWindow::saveScreenshot (const std::string& path) const
{
	return windowOpen && native->saveScreenshot (path);
}

} // namespace Host
} // namespace Zorvani
