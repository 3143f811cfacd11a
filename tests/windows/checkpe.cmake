cmake_policy(SET CMP0057 NEW) # IN_LIST
# Reads a Windows module's export and import tables with objdump and fails when
# it exports anything but EXPORTS (when given) or imports a DLL that is not one
# of Windows' own.
#   cmake -DOBJDUMP=... -DFILE=... [-DEXPORTS=a;b;c] -P checkpe.cmake

# DLLs every 64-bit Windows has: the system's own libraries and msvcrt.dll, the
# C runtime MinGW-w64 programs use.
set(system_dlls
  advapi32.dll comctl32.dll comdlg32.dll d2d1.dll d3d11.dll dwmapi.dll dwrite.dll dxgi.dll gdi32.dll
  imm32.dll kernel32.dll msimg32.dll msvcrt.dll ole32.dll oleaut32.dll shell32.dll shcore.dll
  shlwapi.dll user32.dll uxtheme.dll version.dll windowscodecs.dll winmm.dll ws2_32.dll)

execute_process(COMMAND "${OBJDUMP}" -p "${FILE}" OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "objdump cannot read ${FILE}")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
if(NOT imports)
  message(FATAL_ERROR "${FILE}: no import table found")
endif()
set(foreign "")
foreach(line IN LISTS imports)
  string(REGEX REPLACE "DLL Name: ([^\r\n]+)" "\\1" dll "${line}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" lower)
  if(NOT lower IN_LIST system_dlls AND NOT lower MATCHES "^api-ms-win-")
    list(APPEND foreign "${dll}")
  endif()
endforeach()
if(foreign)
  message(FATAL_ERROR "${FILE} imports DLLs that are not Windows' own: ${foreign}")
endif()

if(DEFINED EXPORTS)
  # The names in the export table's name pointer table, lines "\t[   0] Name".
  string(FIND "${dump}" "[Ordinal/Name Pointer] Table" start)
  set(exported "")
  if(start GREATER -1)
    string(SUBSTRING "${dump}" ${start} -1 table)
    string(REGEX MATCHALL "\n[ \t]+\\[ *[0-9]+\\] [A-Za-z_][A-Za-z0-9_@?$]*" entries "${table}")
    foreach(entry IN LISTS entries)
      string(REGEX REPLACE "^\n[ \t]+\\[ *[0-9]+\\] " "" name "${entry}")
      list(APPEND exported "${name}")
    endforeach()
  endif()
  list(SORT exported)
  set(expected ${EXPORTS})
  list(SORT expected)
  if(NOT exported STREQUAL expected)
    message(FATAL_ERROR "${FILE} exports [${exported}], expected exactly [${expected}]")
  endif()
endif()
message(STATUS "${FILE}: imports only Windows' own DLLs")
