#include "vst3/toolkiteditorview.h"

#include "vst3/hostrunloop.h"

#include "ui/platformwindow.h"

#include <cstring>

namespace Zorvani {

using namespace Steinberg;

namespace {

// The values of the SDK's VirtualKeyCodes and KeyModifier (keycodes.h, which the SDK's subset
// in Debian lacks); hosts pass these numbers.
enum HostKeyCode : int16
{
	kHostKeyBack = 1,
	kHostKeyTab = 2,
	kHostKeyReturn = 4,
	kHostKeyEscape = 6,
	kHostKeySpace = 7,
	kHostKeyEnd = 9,
	kHostKeyHome = 10,
	kHostKeyLeft = 11,
	kHostKeyUp = 12,
	kHostKeyRight = 13,
	kHostKeyDown = 14,
	kHostKeyPageUp = 15,
	kHostKeyPageDown = 16,
	kHostKeyEnter = 19,
	kHostKeyDelete = 22,
	kHostKeyNumpad0 = 24,
	kHostKeyNumpad9 = 33,
	kHostKeyAdd = 35,
	kHostKeySubtract = 37,
	kHostKeyDecimal = 38,
	kHostKeyEquals = 57
};

enum HostKeyModifier : int16
{
	kHostShiftKey = 1 << 0,
	kHostAlternateKey = 1 << 1,
	kHostCommandKey = 1 << 2, // Ctrl on Windows and Linux
	kHostControlKey = 1 << 3  // the Control key of a Mac
};

UI::VirtualKey virtualKeyOfHostKey (int16 keyCode)
{
	switch (keyCode)
	{
		case kHostKeyBack: return UI::kVirtualKeyBack;
		case kHostKeyTab: return UI::kVirtualKeyTab;
		case kHostKeyReturn: return UI::kVirtualKeyReturn;
		case kHostKeyEscape: return UI::kVirtualKeyEscape;
		case kHostKeySpace: return UI::kVirtualKeySpace;
		case kHostKeyEnd: return UI::kVirtualKeyEnd;
		case kHostKeyHome: return UI::kVirtualKeyHome;
		case kHostKeyLeft: return UI::kVirtualKeyLeft;
		case kHostKeyUp: return UI::kVirtualKeyUp;
		case kHostKeyRight: return UI::kVirtualKeyRight;
		case kHostKeyDown: return UI::kVirtualKeyDown;
		case kHostKeyPageUp: return UI::kVirtualKeyPageUp;
		case kHostKeyPageDown: return UI::kVirtualKeyPageDown;
		case kHostKeyEnter: return UI::kVirtualKeyEnter;
		case kHostKeyDelete: return UI::kVirtualKeyDelete;
		default: return UI::kVirtualKeyNone;
	}
}

char32_t characterOfHostKeyCode (int16 keyCode)
{
	if (keyCode >= kHostKeyNumpad0 && keyCode <= kHostKeyNumpad9)
		return static_cast<char32_t> (U'0' + (keyCode - kHostKeyNumpad0));
	switch (keyCode)
	{
		case kHostKeyAdd: return U'+';
		case kHostKeySubtract: return U'-';
		case kHostKeyDecimal: return U'.';
		case kHostKeyEquals: return U'=';
		default: return 0;
	}
}

} // namespace

bool toolkitKeyOfHostKey (char16 key, int16 keyCode, int16 modifiers, UI::VstKeyCode& result)
{
	result = {};
	result.virt = virtualKeyOfHostKey (keyCode);
	if (result.virt == UI::kVirtualKeyNone)
	{
		// A surrogate alone is half a character: nothing to type.
		if (key >= 0x20 && key != 0x7F && !(key >= 0xD800 && key <= 0xDFFF))
			result.character = key;
		else
			result.character = characterOfHostKeyCode (keyCode);
	}
	if (result.virt == UI::kVirtualKeyNone && result.character == 0)
		return false;
	if (modifiers & kHostShiftKey)
		result.modifier |= UI::kModifierShift;
	if (modifiers & kHostAlternateKey)
		result.modifier |= UI::kModifierAlternate;
	if (modifiers & (kHostCommandKey | kHostControlKey))
		result.modifier |= UI::kModifierControl;
	return true;
}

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

tresult PLUGIN_API ToolkitEditorView::onKeyDown (char16 key, int16 keyCode, int16 modifiers)
{
	UI::VstKeyCode toolkitKey;
	if (!frame || !toolkitKeyOfHostKey (key, keyCode, modifiers, toolkitKey))
		return kResultFalse;
	return frame->onKeyDown (toolkitKey) == 1 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API ToolkitEditorView::getSize (ViewRect* size)
{
	const tresult result = CPluginView::getSize (size);
	if (result == kResultTrue && size)
		hostsSize = *size;
	return result;
}

tresult PLUGIN_API ToolkitEditorView::onSize (ViewRect* newSize)
{
	sizeAnswered = true;
	if (newSize)
		hostsSize = *newSize;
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
	// The view took this size while it had no frame: the host's window still has its own.
	auto sameSize = [] (const ViewRect& a, const ViewRect& b) {
		return a.getWidth () == b.getWidth () && a.getHeight () == b.getHeight ();
	};
	const bool knownToHost = hostsSize.getWidth () > 0 && hostsSize.getHeight () > 0;
	if (knownToHost && sameSize (rect, size) && !sameSize (hostsSize, size))
		setRect (hostsSize);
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
