/*
 * Opens its own X display connection, makes a top-level window as tall as the lines need, and
 * embeds a UI frame of text labels and a Quit button in it. One poll loop watches the display's
 * connection, and its callback reads every pending X event, marking the window closed on a
 * window-manager close request or on any key press that reaches it. The loop runs in 100 ms steps
 * until that flag, the Quit button's listener or the stop callback ends it. Then the frame is
 * closed and released, then the window is destroyed, then the display is closed.
 */
#include "standalone/messagewindow.h"

#include "hosting/x11toplevel.h"
#include "ui/frame.h"
#include "ui/paramdisplay.h"
#include "ui/pollrunloop.h"
#include "ui/textbutton.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <memory>

namespace Zorvani {

namespace {

constexpr int kWidth = 560;
constexpr int kLineHeight = 20;
constexpr int kMargin = 14;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 26;

// Listens to the frame's only control, the Quit button (tag 0), so any control reaching its
// maximum ends the loop through done.
class MessageView : public UI::IControlListener, public UI::IEditorInterface
{
public:
	void valueChanged (UI::CControl* control) override
	{
		if (control->getValue () == control->getMax ())
			done = true;
	}
	void beginEdit (int32_t) override {}
	void endEdit (int32_t) override {}
	bool done = false;
};

// Lines stack downward from the top margin, one kLineHeight apart; the first is the heading,
// brighter and in the larger font. The caller owns the returned frame and must close and forget
// it.
UI::CFrame* buildFrame (MessageView& listener, const std::vector<std::string>& lines, int height)
{
	auto* frame = new UI::CFrame (UI::CRect (0, 0, kWidth, height), &listener);
	frame->setBackgroundColor (UI::CColor (28, 30, 34, 255));
	double top = kMargin;
	for (size_t i = 0; i < lines.size (); ++i, top += kLineHeight)
	{
		auto* label =
		    new UI::CTextLabel (UI::CRect (kMargin, top, kWidth - kMargin, top + kLineHeight), lines[i].c_str ());
		label->setBackColor (UI::CColor (0, 0, 0, 0));
		label->setFrameColor (UI::CColor (0, 0, 0, 0));
		label->setFontColor (i == 0 ? UI::CColor (236, 240, 246, 255) : UI::CColor (180, 186, 196, 255));
		label->setFont (i == 0 ? UI::kNormalFont : UI::kNormalFontSmall);
		label->setHoriAlign (UI::kLeftText);
		label->setMouseEnabled (false);
		frame->addView (label);
	}
	auto* quit = new UI::CTextButton (UI::CRect (kWidth - kMargin - kButtonWidth, height - kMargin - kButtonHeight,
	                                             kWidth - kMargin, height - kMargin),
	                                  &listener, 0, "Quit");
	quit->setTextColor (UI::CColor (222, 226, 232, 255));
	quit->setFrameColor (UI::CColor (70, 74, 82, 255));
	frame->addView (quit);
	return frame;
}

} // namespace

bool showMessageWindow (const std::string& title, const std::vector<std::string>& lines,
                        const std::function<bool ()>& stop)
{
	Display* display = XOpenDisplay (nullptr);
	if (!display)
		return false;
	// One margin above the lines, one between them and the button, one below it: three lines give
	// 14 * 3 + 3 * 20 + 26 = 128 pixels.
	const int height = kMargin * 3 + static_cast<int> (lines.size ()) * kLineHeight + kButtonHeight;
	Host::X11TopLevel topLevel;
	// Nothing else owns the display yet, so a failed window closes it here.
	if (!topLevel.create (display, kWidth, height, title, StructureNotifyMask | KeyPressMask))
	{
		XCloseDisplay (display);
		return false;
	}
	const Window window = topLevel.window;
	// Return and Escape close it wherever the keyboard focus is inside the window.
	for (KeySym symbol : {XK_Return, XK_Escape, XK_KP_Enter})
		if (const KeyCode code = XKeysymToKeycode (display, symbol))
			for (unsigned int locks : {0u, unsigned (LockMask), unsigned (Mod2Mask), unsigned (LockMask | Mod2Mask)})
				XGrabKey (display, code, locks, window, True, GrabModeAsync, GrabModeAsync);
	XMapRaised (display, window);
	// Waits until the server has handled the map request and the key grabs before the frame is
	// embedded in the window.
	XSync (display, False);

	MessageView listener;
	PollLoop loop;
	bool closed = false;
	// XPending is read in a loop because one readable wakeup can carry several queued events, and
	// all of them must be consumed.
	loop.watch (ConnectionNumber (display), [&] {
		while (XPending (display) > 0)
		{
			XEvent event {};
			XNextEvent (display, &event);
			if (topLevel.isCloseRequest (event))
				closed = true;
			else if (event.type == KeyPress)
				closed = true;
		}
	});
	{
		// The braces end platformRunLoop's life after the frame has closed and before the window
		// it was embedded in is destroyed.
		UI::PollRunLoop platformRunLoop (loop);
		UI::CFrame* frame = buildFrame (listener, lines, height);
		// A frame that fails to open skips the loop, and the call still returns true.
		if (frame->open (reinterpret_cast<void*> (window), UI::PlatformType::kX11EmbedWindowID, &platformRunLoop))
			while (!closed && !listener.done && !(stop && stop ()))
				loop.runOnce (100);
		frame->close ();
		frame->forget ();
	}
	XDestroyWindow (display, window);
	XCloseDisplay (display);
	return true;
}

} // namespace Zorvani
