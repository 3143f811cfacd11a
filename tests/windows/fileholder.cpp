// Holds a file as another program would while an installer runs: "load" loads it as a host
// loads a plug-in module, "open" opens it for reading with no delete or write sharing, as an
// editor or a virus scanner may. Prints "held" once it holds the file and keeps it until the
// stop file is gone, so that a test script decides when it lets go.
//   fileholder load|open FILE STOPFILE
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain (int argc, wchar_t** argv)
{
	if (argc != 4 || (std::wcscmp (argv[1], L"load") != 0 && std::wcscmp (argv[1], L"open") != 0))
	{
		std::fprintf (stderr, "usage: fileholder load|open FILE STOPFILE\n");
		return 2;
	}
	HMODULE module = nullptr;
	HANDLE file = INVALID_HANDLE_VALUE;
	if (std::wcscmp (argv[1], L"load") == 0)
		module = LoadLibraryExW (argv[2], nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
	else
		file = CreateFileW (argv[2], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
	if (!module && file == INVALID_HANDLE_VALUE)
	{
		std::fprintf (stderr, "fileholder: cannot %ls %ls: error %lu\n", argv[1], argv[2], GetLastError ());
		return 1;
	}
	std::printf ("held\n");
	std::fflush (stdout);
	while (GetFileAttributesW (argv[3]) != INVALID_FILE_ATTRIBUTES)
		Sleep (50);
	if (module)
		FreeLibrary (module);
	if (file != INVALID_HANDLE_VALUE)
		CloseHandle (file);
	return 0;
}
