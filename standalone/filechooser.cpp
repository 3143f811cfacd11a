#include "standalone/filechooser.h"

#include "hosting/x11toplevel.h"
#include "ui/frame.h"
#include "ui/paramdisplay.h"
#include "ui/pollrunloop.h"
#include "ui/textedit.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Zorvani {

namespace {

const char* kPresetFilter = "VST 3 presets (*.vstpreset) | *.vstpreset";

std::string baseName (const std::string& path) { return path.substr (path.rfind ('/') + 1); }

std::string folderName (const std::string& path)
{
	const size_t slash = path.rfind ('/');
	return slash == std::string::npos ? "." : path.substr (0, std::max<size_t> (slash, 1));
}

} // namespace

//------------------------------------------------------------------------
/** zenity, started without a shell; its standard output collected through a pipe. It has
    finished when it has ended, which its pid tells: the pipe may stay open longer (a helper it
    started keeps it), or close before it ends. */
class FileChooser::ChildProcess
{
public:
	ChildProcess (Host::RunLoop& runLoop) : runLoop (runLoop) {}
	~ChildProcess ()
	{
		stopWatching ();
		if (pid > 0)
			end ();
	}

	/** False when the program cannot be started (not installed). */
	bool start (const std::string& program, const std::vector<std::string>& arguments,
	            std::chrono::milliseconds timeLimit)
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
		fcntl (fd, F_SETFL, fcntl (fd, F_GETFL) | O_NONBLOCK);
		deadline = std::chrono::steady_clock::now () + timeLimit;
		watch = runLoop.pollLoop ().watch (fd, [this] { readOutput (); });
		return true;
	}

	/** Looks whether the program has ended, and ends one that has run out of time. */
	bool isFinished ()
	{
		if (pid > 0 && reap (WNOHANG))
			readOutput (); // what it wrote last, without waiting for the pipe's end
		else if (pid > 0 && std::chrono::steady_clock::now () >= deadline)
		{
			end ();
			timedOut = true;
		}
		if (pid <= 0 || atEnd)
			stopWatching ();
		return pid <= 0;
	}
	bool hasTimedOut () const { return timedOut; }

	/** True when the program ended successfully (a question answered yes). */
	bool succeeded () const { return !timedOut && WIFEXITED (status) && WEXITSTATUS (status) == 0; }
	/** The first line the program wrote, when it ended successfully; empty otherwise. */
	std::string result () const
	{
		if (!succeeded ())
			return {};
		return output.substr (0, output.find ('\n'));
	}

private:
	/** True once the program has ended and is reaped. */
	bool reap (int options)
	{
		for (;;)
		{
			const pid_t reaped = waitpid (pid, &status, options);
			if (reaped == pid)
			{
				pid = -1;
				return true;
			}
			if (reaped < 0 && errno == EINTR)
				continue;
			if (reaped < 0)
				pid = -1; // not our child any more: nothing to wait for
			return reaped < 0;
		}
	}

	/** Asks the program to end, and makes it end when it does not within a moment. */
	void end ()
	{
		kill (pid, SIGTERM);
		for (int i = 0; i < 100; ++i)
		{
			if (reap (WNOHANG))
				return;
			usleep (10000);
		}
		kill (pid, SIGKILL);
		reap (0);
	}

	void readOutput ()
	{
		if (fd < 0)
			return;
		char buffer[4096];
		for (;;)
		{
			const ssize_t n = ::read (fd, buffer, sizeof (buffer));
			if (n > 0 && output.size () < 65536)
				output.append (buffer, static_cast<size_t> (n));
			else if (n < 0 && errno == EINTR)
				continue;
			else if (n <= 0)
			{
				// At the pipe's end there is nothing more to watch; the watch ends from isFinished,
				// outside the handler that calls this.
				atEnd = atEnd || n == 0;
				return;
			}
		}
	}

	void stopWatching ()
	{
		runLoop.pollLoop ().remove (watch);
		watch = PollLoop::kInvalidHandle;
		if (fd >= 0)
			::close (fd);
		fd = -1;
	}

	Host::RunLoop& runLoop;
	pid_t pid = -1;
	int status = 0;
	int fd = -1;
	PollLoop::Handle watch = PollLoop::kInvalidHandle;
	std::string output;
	std::chrono::steady_clock::time_point deadline;
	bool timedOut = false;
	bool atEnd = false;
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
		runLoop.pollLoop ().remove (watch);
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
		if (!topLevel.create (display, kWidth, kHeight, titleOf (mode), StructureNotifyMask | FocusChangeMask))
			return false;
		window = topLevel.window;
		XMapWindow (display, window);
		XSync (display, False);
		watch = runLoop.pollLoop ().watch (ConnectionNumber (display), [this] { processEvents (); });

		platformRunLoop = std::make_unique<UI::PollRunLoop> (runLoop.pollLoop ());
		frame = new UI::CFrame (UI::CRect (0, 0, kWidth, kHeight), this);
		frame->setBackgroundColor (UI::CColor (28, 30, 34, 255));
		auto* label = new UI::CTextLabel (UI::CRect (10, 6, kWidth - 10, 24), promptOf (mode, suggestedPath).c_str ());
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
	static const char* titleOf (Mode mode)
	{
		switch (mode)
		{
			case Mode::kSave: return "Zorvani: save preset";
			case Mode::kOpen: return "Zorvani: open preset";
			case Mode::kSaveBeforeQuitting: return "Zorvani: save before quitting?";
			case Mode::kReplace: break;
		}
		return "Zorvani: replace preset?";
	}
	static std::string promptOf (Mode mode, const std::string& path)
	{
		switch (mode)
		{
			case Mode::kSave: return "Save the preset as (Return to save):";
			case Mode::kOpen: return "Open the preset (Return to open):";
			case Mode::kSaveBeforeQuitting:
				return "The sound cannot be kept. Return saves it as a preset, closing this window quits.";
			case Mode::kReplace: break;
		}
		return baseName (path) + " exists. Return replaces it, closing this window keeps it.";
	}

	void processEvents ()
	{
		while (display && XPending (display) > 0)
		{
			XEvent event {};
			XNextEvent (display, &event);
			if (topLevel.isCloseRequest (event))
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
	Host::X11TopLevel topLevel;
	PollLoop::Handle watch = PollLoop::kInvalidHandle;
	std::unique_ptr<UI::PollRunLoop> platformRunLoop;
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
	if (mode == Mode::kReplace)
		return {"--question", "--no-markup", "--title=Replace the Zorvani preset?",
		        "--text=A file named \"" + baseName (suggestedPath) + "\" already exists in " +
		            folderName (suggestedPath) + ". Replace it?"};
	if (mode == Mode::kSaveBeforeQuitting)
		return {"--question", "--no-markup", "--title=Quit Zorvani", "--ok-label=Save as preset",
		        "--cancel-label=Quit without saving", "--text=" + saveBeforeQuittingQuestion (suggestedPath)};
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
	if (!begin (mode, suggestedPath, std::move (result)))
		return;
	child = std::make_unique<ChildProcess> (runLoop);
	if (child->start (program, zenityArguments (mode, suggestedPath), timeLimit))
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
		// zenity asks itself before a chosen file is replaced; a question answers yes by its exit code.
		std::string path = isQuestion (currentMode) ? (child->succeeded () ? currentPath : "") : child->result ();
		timedOut = child->hasTimedOut ();
		child.reset ();
		askedBeforeReplacing = currentMode == Mode::kSave;
		finish (path);
	}
	else if (dialog && dialog->isFinished ())
	{
		std::string path = dialog->result ();
		if (isQuestion (currentMode) && !path.empty ())
			path = currentPath;
		dialog.reset ();
		askedBeforeReplacing = false;
		finish (path);
	}
}

} // namespace Zorvani
