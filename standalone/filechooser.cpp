#include "standalone/filechooser.h"

#include "sdk/hostrunloop.h"
#include "ui/frame.h"
#include "ui/paramdisplay.h"
#include "ui/textedit.h"

#include "base/source/fobject.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Zorvani {

using namespace Steinberg;

namespace {

/** Calls a function when the run loop finds a descriptor readable. */
class DescriptorHandler : public FObject, public Linux::IEventHandler
{
public:
	explicit DescriptorHandler (std::function<void ()> onReadable) : onReadable (std::move (onReadable)) {}
	void PLUGIN_API onFDIsSet (Linux::FileDescriptor) override
	{
		if (onReadable)
			onReadable ();
	}
	OBJ_METHODS (DescriptorHandler, FObject)
	DEFINE_INTERFACES
	DEF_INTERFACE (Linux::IEventHandler)
	END_DEFINE_INTERFACES (FObject)
	REFCOUNT_METHODS (FObject)

private:
	std::function<void ()> onReadable;
};

const char* kPresetFilter = "VST 3 presets (*.vstpreset) | *.vstpreset";

} // namespace

//------------------------------------------------------------------------
/** zenity, started without a shell; its standard output collected through a pipe. */
class FileChooser::ChildProcess
{
public:
	ChildProcess (Host::RunLoop& runLoop) : runLoop (runLoop) {}
	~ChildProcess ()
	{
		if (handler)
		{
			runLoop.unregisterEventHandler (handler);
			handler->release ();
		}
		if (fd >= 0)
			::close (fd);
		if (pid > 0)
		{
			kill (pid, SIGTERM);
			waitpid (pid, nullptr, 0);
		}
	}

	/** False when the program cannot be started (not installed). */
	bool start (const std::string& program, const std::vector<std::string>& arguments)
	{
		int pipeFds[2];
		if (pipe2 (pipeFds, O_CLOEXEC) != 0)
			return false;
		std::vector<char*> argv;
		std::string name = program;
		argv.push_back (name.data ());
		std::vector<std::string> copies = arguments;
		for (std::string& argument : copies)
			argv.push_back (argument.data ());
		argv.push_back (nullptr);
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init (&actions);
		posix_spawn_file_actions_adddup2 (&actions, pipeFds[1], STDOUT_FILENO);
		const int result = posix_spawnp (&pid, program.c_str (), &actions, nullptr, argv.data (), environ);
		posix_spawn_file_actions_destroy (&actions);
		::close (pipeFds[1]);
		if (result != 0)
		{
			pid = -1;
			::close (pipeFds[0]);
			return false;
		}
		fd = pipeFds[0];
		handler = new DescriptorHandler ([this] { readOutput (); });
		runLoop.registerEventHandler (handler, fd);
		return true;
	}

	bool isFinished () const { return finished; }

	/** The first line the program wrote, when it ended successfully; empty otherwise. */
	std::string result ()
	{
		int status = 0;
		if (pid > 0 && waitpid (pid, &status, 0) == pid)
			pid = -1;
		else
			return {};
		if (!WIFEXITED (status) || WEXITSTATUS (status) != 0)
			return {};
		const size_t end = output.find ('\n');
		return output.substr (0, end);
	}

private:
	void readOutput ()
	{
		char buffer[4096];
		ssize_t n = ::read (fd, buffer, sizeof (buffer));
		if (n > 0)
			output.append (buffer, static_cast<size_t> (n));
		else if (n == 0 || (errno != EINTR && errno != EAGAIN))
			finished = true;
	}

	Host::RunLoop& runLoop;
	pid_t pid = -1;
	int fd = -1;
	DescriptorHandler* handler = nullptr;
	std::string output;
	bool finished = false;
};

//------------------------------------------------------------------------
/** A window of the toolkit with one path field: Return takes the path, closing the window cancels. */
class FileChooser::PathFieldDialog : public UI::IControlListener, public UI::IEditorInterface
{
public:
	static constexpr int kWidth = 520;
	static constexpr int kHeight = 64;

	PathFieldDialog (Host::RunLoop& runLoop) : runLoop (runLoop) {}
	~PathFieldDialog ()
	{
		if (frame)
		{
			frame->close ();
			frame->forget ();
		}
		platformRunLoop.reset ();
		if (handler)
		{
			runLoop.unregisterEventHandler (handler);
			handler->release ();
		}
		if (display)
		{
			if (window)
				XDestroyWindow (display, window);
			XCloseDisplay (display);
		}
	}

	bool open (Mode mode, const std::string& suggestedPath)
	{
		display = XOpenDisplay (nullptr);
		if (!display)
			return false;
		const int screen = DefaultScreen (display);
		window = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0, kWidth, kHeight, 0,
		                              BlackPixel (display, screen), BlackPixel (display, screen));
		XStoreName (display, window, mode == Mode::kSave ? "Zorvani: save preset" : "Zorvani: open preset");
		deleteAtom = XInternAtom (display, "WM_DELETE_WINDOW", False);
		Atom protocols[] = {deleteAtom};
		XSetWMProtocols (display, window, protocols, 1);
		XSelectInput (display, window, StructureNotifyMask | FocusChangeMask);
		XMapWindow (display, window);
		XSync (display, False);
		handler = new DescriptorHandler ([this] { processEvents (); });
		runLoop.registerEventHandler (handler, ConnectionNumber (display));

		platformRunLoop = std::make_unique<HostRunLoop> (&runLoop);
		frame = new UI::CFrame (UI::CRect (0, 0, kWidth, kHeight), this);
		frame->setBackgroundColor (UI::CColor (28, 30, 34, 255));
		auto* label = new UI::CTextLabel (UI::CRect (10, 6, kWidth - 10, 24),
		                                  mode == Mode::kSave ? "Save the preset as (Return to save):"
		                                                      : "Open the preset (Return to open):");
		label->setBackColor (UI::CColor (255, 255, 255, 0));
		label->setFrameColor (UI::CColor (255, 255, 255, 0));
		label->setFontColor (UI::CColor (150, 156, 166, 255));
		label->setHoriAlign (UI::kLeftText);
		label->setMouseEnabled (false);
		frame->addView (label);
		field = new UI::CTextEdit (UI::CRect (10, 30, kWidth - 10, 54), this, 0, suggestedPath.c_str ());
		field->setBackColor (UI::CColor (42, 45, 51, 255));
		field->setFrameColor (UI::CColor (70, 74, 82, 255));
		field->setFontColor (UI::CColor (222, 226, 232, 255));
		field->setHoriAlign (UI::kLeftText);
		frame->addView (field);
		if (!frame->open (reinterpret_cast<void*> (window), UI::PlatformType::kX11EmbedWindowID,
		                  platformRunLoop.get ()))
			return false;
		frame->setFocusView (field);
		giveFieldTheKeyboard ();
		return true;
	}

	bool isFinished () const { return finished; }
	const std::string& result () const { return chosen; }

	void valueChanged (UI::CControl*) override
	{
		chosen = field->getText ();
		finished = !chosen.empty ();
	}
	void beginEdit (int32_t) override {}
	void endEdit (int32_t) override {}

private:
	void processEvents ()
	{
		while (display && XPending (display) > 0)
		{
			XEvent event {};
			XNextEvent (display, &event);
			if (event.type == ClientMessage && static_cast<Atom> (event.xclient.data.l[0]) == deleteAtom)
			{
				chosen.clear ();
				finished = true;
			}
			else if ((event.type == MapNotify && event.xmap.window == window) ||
			         (event.type == FocusIn && event.xfocus.window == window))
				giveFieldTheKeyboard ();
		}
	}

	/** The keyboard goes to the field's own window at once: a window manager gives it to the
	    top-level window, where keys would find no one, and the user would have to click first. */
	void giveFieldTheKeyboard ()
	{
		if (!frame || !frame->getPlatformWindow ())
			return;
		const auto fieldWindow = reinterpret_cast<::Window> (frame->getPlatformWindow ()->getNativeHandle ());
		XSync (display, False);
		XWindowAttributes attributes {};
		// Only a viewable window may take the focus; the map notification comes back here.
		if (XGetWindowAttributes (display, fieldWindow, &attributes) && attributes.map_state == IsViewable)
			XSetInputFocus (display, fieldWindow, RevertToParent, CurrentTime);
		XFlush (display);
	}

	Host::RunLoop& runLoop;
	::Display* display = nullptr;
	::Window window = 0;
	Atom deleteAtom = 0;
	DescriptorHandler* handler = nullptr;
	std::unique_ptr<HostRunLoop> platformRunLoop;
	UI::CFrame* frame = nullptr;
	UI::CTextEdit* field = nullptr;
	std::string chosen;
	bool finished = false;
};

//------------------------------------------------------------------------
FileChooser::FileChooser (Host::RunLoop& runLoop) : runLoop (runLoop) {}

FileChooser::~FileChooser () = default;

bool FileChooser::isBusy () const { return child || dialog; }

std::vector<std::string> FileChooser::zenityArguments (Mode mode, const std::string& suggestedPath)
{
	std::vector<std::string> arguments {"--file-selection", "--file-filter=" + std::string (kPresetFilter)};
	if (mode == Mode::kSave)
	{
		arguments.push_back ("--save");
		arguments.push_back ("--confirm-overwrite");
		arguments.push_back ("--title=Save the Zorvani preset");
	}
	else
		arguments.push_back ("--title=Open a Zorvani preset");
	if (!suggestedPath.empty ())
		arguments.push_back ("--filename=" + suggestedPath);
	return arguments;
}

void FileChooser::choose (Mode mode, const std::string& suggestedPath, ResultFunction result)
{
	if (isBusy ())
		return;
	pending = std::move (result);
	child = std::make_unique<ChildProcess> (runLoop);
	if (child->start (program, zenityArguments (mode, suggestedPath)))
		return;
	child.reset ();
	dialog = std::make_unique<PathFieldDialog> (runLoop);
	if (!dialog->open (mode, suggestedPath))
	{
		dialog.reset ();
		finish ({});
	}
}

void FileChooser::poll ()
{
	// Finished choosers are taken down here, outside their own callbacks.
	if (child && child->isFinished ())
	{
		std::string path = child->result ();
		child.reset ();
		finish (path);
	}
	else if (dialog && dialog->isFinished ())
	{
		std::string path = dialog->result ();
		dialog.reset ();
		finish (path);
	}
}

void FileChooser::finish (const std::string& path)
{
	ResultFunction result = std::move (pending);
	pending = nullptr;
	if (result)
		result (path);
}

} // namespace Zorvani
