// Choosing a preset file from the window: the desktop's file chooser through
// zenity, as several Linux audio applications do, run as a child process
// without a shell (its arguments as a vector, the path from its standard
// output) and watched from the run loop, so the application keeps running
// while it is open. Without zenity, a small window of the toolkit with a path
// field stands in for it. On Windows: the system's file dialog
// (IFileSaveDialog/IFileOpenDialog), modal to the application's window.
#pragma once

#include "hosting/runloop.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shobjidl.h>
#endif

namespace Zorvani {

/** The question asked before quitting when the state file at statePath cannot keep the sound. */
inline std::string saveBeforeQuittingQuestion (const std::string& statePath)
{
	return "The sound cannot be kept in " + statePath + ": it is lost when Zorvani quits. Save it as a preset first?";
}

class FileChooser
{
public:
	enum class Mode
	{
		kSave,
		kOpen,
		kReplace, ///< asks whether the suggested path may be replaced; the result is that path for yes
		/** asks, before quitting, whether the sound that the state file at the suggested path cannot
		    keep is to be saved as a preset; the result is that path for yes */
		kSaveBeforeQuitting
	};
	/** The modes that ask a question rather than choose a file. */
	static bool isQuestion (Mode mode) { return mode == Mode::kReplace || mode == Mode::kSaveBeforeQuitting; }
	/** The chosen path, or empty when the user cancelled. */
	using ResultFunction = std::function<void (const std::string& path)>;

	/** runLoop must outlive the chooser. */
	explicit FileChooser (Host::RunLoop& runLoop);
	~FileChooser ();
	FileChooser (const FileChooser&) = delete;
	FileChooser& operator= (const FileChooser&) = delete;

	/** Opens a chooser unless one is open already; result is called later, from the run loop. On
	    Windows the dialog is modal: it has ended when choose returns, and poll hands its choice over. */
	void choose (Mode mode, const std::string& suggestedPath, ResultFunction result);
	bool isBusy () const;
	/** Called by the application's loop: hands over a finished choice. */
	void poll ();

	/** How long a chooser may stay open; one that has not ended by then is ended, as a cancel. A user
	    who left it open that long has given up, and one that hangs would block every later choice.
	    Windows' dialog is the user's own window and never hangs: it stays as long as the user wants. */
	std::chrono::milliseconds timeLimit = std::chrono::minutes (10);

	/** After a save choice: whether the chooser itself asked before that exact path is replaced. */
	bool hasAskedBeforeReplacing () const { return askedBeforeReplacing; }
	/** After a choice: whether the chooser was ended for its time limit. */
	bool hasTimedOut () const { return timedOut; }

#ifdef _WIN32
	/** The window the dialogs belong to (disabled while they are open); none by default. */
	HWND ownerWindow = nullptr;
	/** Makes the dialog for a save or an open: the system's (CLSID_FileSaveDialog,
	    CLSID_FileOpenDialog) unless tests hand in their own. */
	std::function<HRESULT (Mode mode, IFileDialog** dialog)> createDialog = createSystemDialog;
	/** Asks the question of kReplace: MessageBoxW unless tests hand in their own. */
	std::function<int (HWND owner, const std::wstring& text, const std::wstring& title, UINT type)> showMessage =
	    [] (HWND owner, const std::wstring& text, const std::wstring& title, UINT type) {
		    return MessageBoxW (owner, text.c_str (), title.c_str (), type);
	    };
	static HRESULT createSystemDialog (Mode mode, IFileDialog** dialog);
#else
	/** The program run as the desktop's chooser; tests point it elsewhere. */
	std::string program = "zenity";

	/** zenity's arguments for mode (without the program name). */
	static std::vector<std::string> zenityArguments (Mode mode, const std::string& suggestedPath);
#endif

private:
	/** Takes a new choice, unless one is under way; false when busy. */
	bool begin (Mode mode, const std::string& suggestedPath, ResultFunction result)
	{
		if (isBusy ())
			return false;
		pending = std::move (result);
		currentMode = mode;
		currentPath = suggestedPath;
		timedOut = false;
		askedBeforeReplacing = false;
		return true;
	}
	/** Hands the chosen path (empty: cancelled) to the waiting callback, which may choose again. */
	void finish (const std::string& path)
	{
		ResultFunction result = std::move (pending);
		pending = nullptr;
		if (result)
			result (path);
	}

	Host::RunLoop& runLoop;
	ResultFunction pending;
	Mode currentMode = Mode::kOpen;
	std::string currentPath;
	bool askedBeforeReplacing = false;
	bool timedOut = false;
#ifdef _WIN32
	std::string runDialog (Mode mode, const std::string& suggestedPath);
	std::string askToReplace (const std::string& path);

	bool answered = false;
	std::string answer;
#else
	class ChildProcess;
	class PathFieldDialog;

	std::unique_ptr<ChildProcess> child;
	std::unique_ptr<PathFieldDialog> dialog;
#endif
};

} // namespace Zorvani
