#include "standalone/filechooser.h"

#include "foundation/utf.h"
#include "foundation/win32com.h"

#include <shlobj.h>

namespace Zorvani {

namespace {

const COMDLG_FILTERSPEC kPresetTypes[] = {{L"VST 3 presets (*.vstpreset)", L"*.vstpreset"}};

size_t nameStart (const std::string& path)
{
	const size_t separator = path.find_last_of ("\\/");
	return separator == std::string::npos ? 0 : separator + 1;
}

/** The folder the dialog starts in, when it exists: the dialog refuses one that does not. */
void startIn (IFileDialog& dialog, std::string folder)
{
	// "C:\" keeps its separator; any other folder is named without one.
	if (folder.size () > 3 && (folder.back () == '\\' || folder.back () == '/'))
		folder.pop_back ();
	if (folder.empty ())
		return;
	Win32::ComPtr<IShellItem> item;
	if (SUCCEEDED (SHCreateItemFromParsingName (toWide (folder).c_str (), nullptr, IID_PPV_ARGS (&item))))
		dialog.SetFolder (item.Get ());
}

} // namespace

HRESULT FileChooser::createSystemDialog (Mode mode, IFileDialog** dialog)
{
	const CLSID& kind = mode == Mode::kSave ? CLSID_FileSaveDialog : CLSID_FileOpenDialog;
	return CoCreateInstance (kind, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS (dialog));
}

FileChooser::FileChooser (Host::RunLoop& runLoop) : runLoop (runLoop) {}

FileChooser::~FileChooser () = default;

bool FileChooser::isBusy () const { return static_cast<bool> (pending); }

void FileChooser::choose (Mode mode, const std::string& suggestedPath, ResultFunction result)
{
	if (!begin (mode, suggestedPath, std::move (result)))
		return;
	switch (mode)
	{
		case Mode::kReplace: answer = askToReplace (suggestedPath); break;
		case Mode::kSaveBeforeQuitting:
			answer = showMessage (ownerWindow, toWide (saveBeforeQuittingQuestion (suggestedPath)), L"Quit Zorvani",
			                      MB_YESNO | MB_ICONWARNING) == IDYES
			             ? suggestedPath
			             : std::string ();
			break;
		default: answer = runDialog (mode, suggestedPath); break;
	}
	answered = true;
}

std::string FileChooser::runDialog (Mode mode, const std::string& suggestedPath)
{
	// COM for this thread for as long as the dialog is open.
	Win32::ComApartment apartment (COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
	Win32::ComPtr<IFileDialog> dialog;
	if (!createDialog || FAILED (createDialog (mode, &dialog)) || !dialog)
		return {};
	FILEOPENDIALOGOPTIONS options = 0;
	dialog->GetOptions (&options);
	// File system paths only: a preset is a file that DAWs read too.
	options |= FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST;
	if (mode == Mode::kSave)
		// The dialog asks itself before it hands out an existing file's name.
		options |= FOS_OVERWRITEPROMPT | FOS_NOREADONLYRETURN;
	else
		options |= FOS_FILEMUSTEXIST;
	dialog->SetOptions (options);
	dialog->SetTitle (mode == Mode::kSave ? L"Save the Zorvani preset" : L"Open a Zorvani preset");
	dialog->SetFileTypes (ARRAYSIZE (kPresetTypes), kPresetTypes);
	dialog->SetFileTypeIndex (1);
	// A name typed without it gets the extension.
	dialog->SetDefaultExtension (L"vstpreset");
	const size_t start = nameStart (suggestedPath);
	startIn (*dialog.Get (), suggestedPath.substr (0, start));
	if (start < suggestedPath.size ())
		dialog->SetFileName (toWide (suggestedPath.substr (start)).c_str ());
	if (FAILED (dialog->Show (ownerWindow)))
		return {}; // cancelled, or no dialog could be shown
	Win32::ComPtr<IShellItem> item;
	PWSTR chosen = nullptr;
	if (FAILED (dialog->GetResult (&item)) || !item || FAILED (item->GetDisplayName (SIGDN_FILESYSPATH, &chosen)))
		return {};
	const std::string path = fromWide (chosen);
	CoTaskMemFree (chosen);
	askedBeforeReplacing = mode == Mode::kSave;
	return path;
}

std::string FileChooser::askToReplace (const std::string& path)
{
	const size_t start = nameStart (path);
	const std::string folder = start > 0 ? path.substr (0, start - 1) : ".";
	const std::wstring question = L"A file named \"" + toWide (path.substr (start)) + L"\" already exists in " +
	                              toWide (folder) + L". Replace it?";
	const int pressed =
	    showMessage (ownerWindow, question, L"Replace the Zorvani preset?", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
	return pressed == IDYES ? path : std::string ();
}

void FileChooser::poll ()
{
	// The choice is handed over here, outside the window's handler that opened the dialog.
	if (!answered)
		return;
	answered = false;
	// A copy: the callback may open the next chooser, which takes answer over.
	const std::string path = std::move (answer);
	finish (path);
}

} // namespace Zorvani
