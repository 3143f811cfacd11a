// The editor base that Debian's SDK subset lacks: an IPlugView on the SDK's
// CPluginView whose content is a frame of the project's view toolkit. Attaching
// opens the editor inside the host's window, removing closes it; a control's
// begin and end of a gesture reach the edit controller.
#pragma once

#include "ui/frame.h"

#include "public.sdk/source/common/pluginview.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

#include <map>
#include <memory>

namespace Zorvani {

/** A key as IPlugView::onKeyDown passes it (a character, a VirtualKeyCodes value and the
    KeyModifier bits), as the toolkit's views take it; false for a key the editor has no use for
    (function keys, a modifier alone). */
bool toolkitKeyOfHostKey (Steinberg::char16 key, Steinberg::int16 keyCode, Steinberg::int16 modifiers,
                          UI::VstKeyCode& result);

class ToolkitEditorView : public Steinberg::CPluginView, public UI::IEditorInterface
{
public:
	ToolkitEditorView (Steinberg::Vst::EditController* controller, Steinberg::ViewRect* size = nullptr);
	~ToolkitEditorView () override;

	Steinberg::Vst::EditController* getController () const { return controller; }
	UI::CFrame* getFrame () const { return frame; }
	Steinberg::IPlugFrame* getPlugFrame () const { return plugFrame; }

	/** Builds the frame and opens it inside parent; false when the view cannot be shown. */
	virtual bool open (void* parent, UI::PlatformType platformType) = 0;
	/** Destroys the frame and everything in it. */
	virtual void close () = 0;

	//---IEditorInterface: a control's gesture, forwarded to the controller---
	void beginEdit (int32_t tag) override;
	void endEdit (int32_t tag) override;

	//---IPlugView---
	Steinberg::tresult PLUGIN_API isPlatformTypeSupported (Steinberg::FIDString type) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API attached (void* parent, Steinberg::FIDString type) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API removed () SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API onSize (Steinberg::ViewRect* newSize) SMTG_OVERRIDE;
	/** The view's size; what the host read is remembered as the size of its window. */
	Steinberg::tresult PLUGIN_API getSize (Steinberg::ViewRect* size) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API canResize () SMTG_OVERRIDE { return Steinberg::kResultFalse; }
	/** Keys a host hands the view (it has the keyboard focus itself): to the frame, as its own
	    window would deliver them. kResultTrue when the editor used the key. */
	Steinberg::tresult PLUGIN_API onKeyDown (Steinberg::char16 key, Steinberg::int16 keyCode,
	                                         Steinberg::int16 modifiers) SMTG_OVERRIDE;

	OBJ_METHODS (ToolkitEditorView, Steinberg::CPluginView)
	REFCOUNT_METHODS (Steinberg::CPluginView)

protected:
	/** Asks the host for a new view size. getSize keeps reporting the current size until the
	    host answers with onSize, since a host may skip a request equal to what getSize reports.
	    Without a plug frame the size is only stored; when the host refuses, or accepts without
	    calling onSize, the view takes the size at once. A size stored without a plug frame (a
	    content scale set before the host gave its frame) that the host's window does not have
	    yet is asked for from the host's size, so that a host that skips requests equal to
	    getSize still resizes its window. */
	void requestSize (const Steinberg::ViewRect& size);

	/** The run loop the frame's window is driven by while attached; null off screen. */
	UI::IPlatformRunLoop* getRunLoop () const { return runLoop.get (); }

	Steinberg::IPtr<Steinberg::Vst::EditController> controller;
	UI::CFrame* frame = nullptr;

private:
	bool createRunLoop ();
	void endOpenGestures ();
	bool isParameterTag (int32_t tag) const;

	std::unique_ptr<UI::IPlatformRunLoop> runLoop;
	std::map<int32_t, int> openGestures; // tag -> begun and not yet ended
	bool sizeAnswered = false;           // onSize came while a size request was made
	Steinberg::ViewRect hostsSize;       // the size the host last read or gave: its window's
};

} // namespace Zorvani
