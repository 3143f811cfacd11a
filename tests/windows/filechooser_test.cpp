// The file chooser on Windows, through its seam: the dialog it would show is a
// stand-in that records how it was set up and answers as the user would. The
// system's own dialog is only made here, never shown: wine cannot be driven
// through it reliably, and without a display it cannot even make one.
#include "standalone/filechooser.h"

#include "foundation/utf.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace Zorvani {
namespace {


/** A shell item of a file system path, as the dialog hands out its result. */
class PathItem final : public IShellItem
{
public:
	// Starts with one reference, so the creator owns the new item and the last Release deletes it.
	explicit PathItem (std::wstring path) : path (std::move (path)) {}

	// Only IUnknown and IShellItem are answered; any other interface nulls the out pointer and
	// fails, as COM requires.
	HRESULT STDMETHODCALLTYPE QueryInterface (REFIID iid, void** object) override
	{
		if (iid == IID_IUnknown || iid == IID_IShellItem)
		{
			*object = static_cast<IShellItem*> (this);
			AddRef ();
			return S_OK;
		}
		*object = nullptr;
		return E_NOINTERFACE;
	}
	ULONG STDMETHODCALLTYPE AddRef () override { return ++references; }
	// Deletes itself when the count reaches zero, so a PathItem must be made with new and never on
	// the stack.
	ULONG STDMETHODCALLTYPE Release () override
	{
		const ULONG left = --references;
		if (left == 0)
			delete this;
		return left;
	}
	HRESULT STDMETHODCALLTYPE BindToHandler (IBindCtx*, REFGUID, REFIID, void**) override { return E_NOTIMPL; }
	HRESULT STDMETHODCALLTYPE GetParent (IShellItem**) override { return E_NOTIMPL; }
	HRESULT STDMETHODCALLTYPE GetDisplayName (SIGDN kind, LPWSTR* name) override
	{
		// Only the file system path form is supported, because that is the only form the chooser
		// and SetFolder ask for.
		if (kind != SIGDN_FILESYSPATH)
			return E_INVALIDARG;
		// The size counts the terminating null. For a three-letter path with a two-byte wchar_t,
		// that is (3 + 1) * 2 = 8 bytes.
		const size_t bytes = (path.size () + 1) * sizeof (wchar_t);
		*name = static_cast<LPWSTR> (CoTaskMemAlloc (bytes));
		// The copy is allocated with CoTaskMemAlloc, so the caller frees it with CoTaskMemFree, as
		// the shell's own items require.
		std::memcpy (*name, path.c_str (), bytes);
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE GetAttributes (SFGAOF, SFGAOF*) override { return E_NOTIMPL; }
	HRESULT STDMETHODCALLTYPE Compare (IShellItem*, SICHINTF, int*) override { return E_NOTIMPL; }

private:
	std::wstring path;
	ULONG references = 1;
};

/** What the chooser told the dialog, and what the dialog answers. */
struct DialogRecord
{
	// Holds the options from the last SetOptions call; GetOptions reads the same field back, so a
	// read-modify-write in the chooser keeps its bits.
	FILEOPENDIALOGOPTIONS options = 0;
	std::wstring title, fileName, defaultExtension, folder;
	std::vector<std::pair<std::wstring, std::wstring>> fileTypes;
	HWND shownOwner = nullptr;
	// Counts Show calls, so a test can tell that the dialog was shown exactly once.
	int shown = 0;
	// The answer: a path, or a cancel.
	std::wstring chosen;
	// When set, Show reports ERROR_CANCELLED as an HRESULT and GetResult fails, which is how a
	// cancelled dialog answers.
	bool cancel = false;
};

// Writes each setting the chooser makes into a shared DialogRecord and answers Show and GetResult
// from it; setters it does not record still succeed, so the chooser's setup never fails here.
class RecordingDialog final : public IFileDialog
{
public:
	explicit RecordingDialog (DialogRecord& record) : record (record) {}

	HRESULT STDMETHODCALLTYPE QueryInterface (REFIID iid, void** object) override
	{
		// IFileDialog derives from IModalWindow, so one cast serves all three interfaces.
		if (iid == IID_IUnknown || iid == IID_IModalWindow || iid == IID_IFileDialog)
		{
			*object = static_cast<IFileDialog*> (this);
			AddRef ();
			return S_OK;
		}
		*object = nullptr;
		return E_NOINTERFACE;
	}
	ULONG STDMETHODCALLTYPE AddRef () override { return ++references; }
	ULONG STDMETHODCALLTYPE Release () override
	{
		const ULONG left = --references;
		if (left == 0)
			delete this;
		return left;
	}
	HRESULT STDMETHODCALLTYPE Show (HWND owner) override
	{
		record.shownOwner = owner;
		++record.shown;
		return record.cancel ? HRESULT_FROM_WIN32 (ERROR_CANCELLED) : S_OK;
	}
	HRESULT STDMETHODCALLTYPE SetFileTypes (UINT count, const COMDLG_FILTERSPEC* types) override
	{
		// Appends rather than replaces, so a second call would show up as extra entries in
		// fileTypes.
		for (UINT i = 0; i < count; ++i)
			record.fileTypes.emplace_back (types[i].pszName, types[i].pszSpec);
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE SetFileTypeIndex (UINT) override { return S_OK; }
	HRESULT STDMETHODCALLTYPE GetFileTypeIndex (UINT*) override { return E_NOTIMPL; }
	HRESULT STDMETHODCALLTYPE Advise (IFileDialogEvents*, DWORD*) override { return E_NOTIMPL; }
	HRESULT STDMETHODCALLTYPE Unadvise (DWORD) override { return E_NOTIMPL; }
	HRESULT STDMETHODCALLTYPE SetOptions (FILEOPENDIALOGOPTIONS options) override
	{
		record.options = options;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE GetOptions (FILEOPENDIALOGOPTIONS* options) override
	{
		*options = record.options;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE SetDefaultFolder (IShellItem*) override { return S_OK; }
	// Reads the folder back through the item's own GetDisplayName. If that fails, name stays null,
	// CoTaskMemFree ignores a null pointer, and the folder stays empty.
	HRESULT STDMETHODCALLTYPE SetFolder (IShellItem* item) override
	{
		LPWSTR name = nullptr;
		if (SUCCEEDED (item->GetDisplayName (SIGDN_FILESYSPATH, &name)))
			record.folder = name;
		CoTaskMemFree (name);
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE GetFolder (IShellItem**) override { return E_NOTIMPL; }
	HRESULT STDMETHODCALLTYPE GetCurrentSelection (IShellItem**) override { return E_NOTIMPL; }
	HRESULT STDMETHODCALLTYPE SetFileName (LPCWSTR name) override
	{
		record.fileName = name;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE GetFileName (LPWSTR*) override { return E_NOTIMPL; }
	HRESULT STDMETHODCALLTYPE SetTitle (LPCWSTR title) override
	{
		record.title = title;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE SetOkButtonLabel (LPCWSTR) override { return S_OK; }
	HRESULT STDMETHODCALLTYPE SetFileNameLabel (LPCWSTR) override { return S_OK; }
	// A cancel gives no result. Otherwise a new PathItem is handed out with one reference, which
	// the caller releases.
	HRESULT STDMETHODCALLTYPE GetResult (IShellItem** item) override
	{
		if (record.cancel)
			return E_UNEXPECTED;
		*item = new PathItem (record.chosen);
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE AddPlace (IShellItem*, FDAP) override { return S_OK; }
	HRESULT STDMETHODCALLTYPE SetDefaultExtension (LPCWSTR extension) override
	{
		record.defaultExtension = extension;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE Close (HRESULT) override { return S_OK; }
	HRESULT STDMETHODCALLTYPE SetClientGuid (REFGUID) override { return S_OK; }
	HRESULT STDMETHODCALLTYPE ClearClientData () override { return S_OK; }
	HRESULT STDMETHODCALLTYPE SetFilter (IShellItemFilter*) override { return S_OK; }

private:
	// Held by reference, so the record must outlive the dialog; the test owns it and reads it
	// after choose returns.
	DialogRecord& record;
	ULONG references = 1;
};

/** A folder of letters beyond any ANSI code page, which the dialog is to start in. */
class ChooserFolder : public ::testing::Test
{
protected:
	void SetUp () override
	{
		// GetTempPathW returns a path that ends in a backslash, so the folder name is appended
		// directly.
		wchar_t temporary[MAX_PATH] = {};
		ASSERT_GT (GetTempPathW (MAX_PATH, temporary), 0u);
		// The folder is kept in UTF-8 and converted with toWide for each Windows call. This checks
		// that no ANSI conversion happens anywhere on the way.
		folder = fromWide (temporary) + "Zoë Ωμέγα presets";
		std::filesystem::create_directories (std::filesystem::path (toWide (folder)));
	}
	void TearDown () override
	{
		std::error_code ignored;
		// The error_code overload keeps a failed cleanup from throwing out of TearDown.
		std::filesystem::remove_all (std::filesystem::path (toWide (folder)), ignored);
	}

	/** Runs one choice with the recording dialog; the chosen path, or "(none)" when none came. */
	std::string choose (FileChooser::Mode mode, const std::string& suggested, DialogRecord& record,
	                    FileChooser::Mode* madeFor = nullptr)
	{
		// The handle is only compared against the one given to Show and to the message box, never
		// used as a window.
		chooser.ownerWindow = reinterpret_cast<HWND> (0x1234);
		// Replaces the chooser's dialog factory, so no system dialog is made. It records which
		// mode the dialog was asked for.
		chooser.createDialog = [&] (FileChooser::Mode kind, IFileDialog** dialog) {
			if (madeFor)
				*madeFor = kind;
			*dialog = new RecordingDialog (record);
			return S_OK;
		};
		// The sentinel tells "no callback yet" apart from the empty string a cancel delivers.
		std::string result = "(none)";
		chooser.choose (mode, suggested, [&] (const std::string& path) { result = path; });
		// The callback must not run inside choose. The chooser stays busy until poll hands over
		// the result, and is free again afterwards.
		EXPECT_EQ (result, "(none)") << "the choice is handed over from the loop, not inside choose";
		EXPECT_TRUE (chooser.isBusy ());
		chooser.poll ();
		EXPECT_FALSE (chooser.isBusy ());
		return result;
	}

	Host::RunLoop runLoop;
	// Declared after runLoop, so the loop already exists when the chooser is constructed with it.
	FileChooser chooser {runLoop};
	std::string folder;
};

TEST_F (ChooserFolder, TheDialogIsSetUpForPresetsAndHandsBackTheChosenPathInUtf8)
{
	const struct
	{
		const char* what;
		FileChooser::Mode mode;
		const wchar_t* title;
		// Every required bit must be set, and none of the refused bits may be set.
		FILEOPENDIALOGOPTIONS required, refused;
		bool asksBeforeReplacing;
	} cases[] = {
	    {"save", FileChooser::Mode::kSave, L"Save the Zorvani preset",
	     FOS_OVERWRITEPROMPT | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOREADONLYRETURN, FOS_FILEMUSTEXIST, true},
	    {"open", FileChooser::Mode::kOpen, L"Open a Zorvani preset",
	     FOS_FILEMUSTEXIST | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST, FOS_OVERWRITEPROMPT, false},
	};
	for (const auto& entry : cases)
	{
		SCOPED_TRACE (entry.what);
		DialogRecord record;
		record.chosen = toWide (folder + "\\Ωμέγα live.vstpreset");
		// Starts at a mode neither case uses, so a factory that was never called shows up as a
		// mismatch.
		FileChooser::Mode madeFor = FileChooser::Mode::kReplace;
		EXPECT_EQ (choose (entry.mode, folder + "\\Zoë.vstpreset", record, &madeFor),
		           folder + "\\Ωμέγα live.vstpreset");
		EXPECT_EQ (madeFor, entry.mode);
		EXPECT_EQ (record.shown, 1);
		EXPECT_EQ (record.shownOwner, reinterpret_cast<HWND> (0x1234));
		// A mask check rather than an equality check, so extra options the chooser adds are
		// allowed.
		EXPECT_EQ (record.options & entry.required, entry.required) << std::hex << record.options;
		EXPECT_EQ (record.options & entry.refused, 0u) << std::hex << record.options;
		EXPECT_EQ (record.title, entry.title);
		// A failed ASSERT returns from the whole test body, which ends the loop rather than just
		// this case.
		ASSERT_EQ (record.fileTypes.size (), 1u);
		EXPECT_EQ (record.fileTypes[0].second, L"*.vstpreset");
		EXPECT_EQ (record.defaultExtension, L"vstpreset");
		// The suggested path is split: its last part goes to SetFileName, and its directory goes
		// to SetFolder.
		EXPECT_EQ (fromWide (record.fileName), "Zoë.vstpreset");
		EXPECT_EQ (fromWide (record.folder), folder);
		EXPECT_EQ (chooser.hasAskedBeforeReplacing (), entry.asksBeforeReplacing);
	}
}

TEST_F (ChooserFolder, ACancelAFolderAloneAndNoDialogAtAll)
{
	DialogRecord cancelled;
	cancelled.cancel = true;
	// A cancel still calls back, with an empty path.
	EXPECT_EQ (choose (FileChooser::Mode::kSave, folder + "\\Zoë.vstpreset", cancelled), "");
	// Nothing was saved over, so no replace question counts as asked.
	EXPECT_FALSE (chooser.hasAskedBeforeReplacing ());

	// A folder suggested (with its separator) opens the dialog there with no name filled in.
	DialogRecord inFolder;
	inFolder.chosen = L"C:\\a.vstpreset";
	// A trailing separator marks the suggestion as a folder, so only SetFolder is called.
	EXPECT_EQ (choose (FileChooser::Mode::kOpen, folder + "\\", inFolder), "C:\\a.vstpreset");
	EXPECT_EQ (fromWide (inFolder.folder), folder);
	EXPECT_TRUE (inFolder.fileName.empty ());

	// A folder that does not exist is not handed to the dialog, which would refuse it.
	DialogRecord elsewhere;
	elsewhere.chosen = L"C:\\b.vstpreset";
	// The missing directory is dropped while the file name is still filled in.
	EXPECT_EQ (choose (FileChooser::Mode::kSave, folder + "\\gone\\x.vstpreset", elsewhere), "C:\\b.vstpreset");
	EXPECT_TRUE (elsewhere.folder.empty ());
	EXPECT_EQ (elsewhere.fileName, L"x.vstpreset");

	// No dialog to be had: a cancel, and the chooser is free for the next choice.
	chooser.createDialog = [] (FileChooser::Mode, IFileDialog**) { return REGDB_E_CLASSNOTREG; };
	std::string result = "(none)";
	chooser.choose (FileChooser::Mode::kOpen, folder, [&] (const std::string& path) { result = path; });
	chooser.poll ();
	EXPECT_EQ (result, "");
	EXPECT_FALSE (chooser.isBusy ());
}

TEST_F (ChooserFolder, TheQuestionsNameTheFileAndAnswerWithItsPathForYesOnly)
{
	struct Case
	{
		FileChooser::Mode mode;
		std::string path;
		std::string question;
		const wchar_t* title;
		// MB_DEFBUTTON2 makes No the default for replacing, and MB_DEFBUTTON1 makes Yes the
		// default for saving before quitting.
		UINT defaultButton; // Return alone: replace nothing, or save the sound rather than lose it
	};
	const std::string preset = folder + "\\Ωμέγα.vstpreset", state = folder + "\\state.vstpreset";
	const std::vector<Case> cases {
	    {FileChooser::Mode::kReplace, preset,
	     "A file named \"Ωμέγα.vstpreset\" already exists in " + folder + ". Replace it?",
	     L"Replace the Zorvani preset?", MB_DEFBUTTON2},
	    {FileChooser::Mode::kSaveBeforeQuitting, state,
	     "The sound cannot be kept in " + state + ": it is lost when Zorvani quits. Save it as a preset first?",
	     L"Quit Zorvani", MB_DEFBUTTON1},
	};
	for (const Case& c : cases)
		for (const int pressed : {IDYES, IDNO})
		{
			SCOPED_TRACE (fromWide (c.title) + (pressed == IDYES ? ": yes" : ": no"));
			std::wstring asked, title;
			UINT type = 0;
			chooser.ownerWindow = reinterpret_cast<HWND> (0x1234);
			// Replaces the message box, so no window is shown. It returns the answer this pass is
			// testing.
			chooser.showMessage = [&] (HWND owner, const std::wstring& text, const std::wstring& caption, UINT kind) {
				EXPECT_EQ (owner, reinterpret_cast<HWND> (0x1234));
				asked = text;
				title = caption;
				type = kind;
				return pressed;
			};
			std::string result = "(none)";
			chooser.choose (c.mode, c.path, [&] (const std::string& chosen) { result = chosen; });
			chooser.poll ();
			// Only Yes hands the path back; No gives the same empty string as a cancel.
			EXPECT_EQ (result, pressed == IDYES ? c.path : "");
			EXPECT_EQ (fromWide (asked), c.question);
			EXPECT_EQ (title, c.title);
			// Masking ignores icon and other flags. For the replace case, MB_YESNO | MB_DEFBUTTON2
			// must be exactly the buttons and default chosen.
			EXPECT_EQ (type & (MB_YESNO | MB_DEFMASK), UINT (MB_YESNO | c.defaultButton));
		}
}

} // namespace
} // namespace Zorvani
