# An executable carries the application manifest that makes it per-monitor DPI aware: one
# RT_MANIFEST resource, id 1, read back out of the built file with the cross windres, that asks
# for PerMonitorV2 (falling back to PerMonitor) and, for systems before Windows 10 1607, for
# dpiAware true/pm.
#   cmake -DWINDRES=<x86_64-w64-mingw32-windres> -DFILE=<program.exe> -P manifestcheck.cmake
execute_process(COMMAND "${WINDRES}" -J coff -O rc -i "${FILE}"
  OUTPUT_VARIABLE resources ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${WINDRES} cannot read the resources of ${FILE}: ${errors}")
endif()
string(REGEX MATCHALL "\n[^\n]* 24 /[*] RT_MANIFEST [*]/" manifests "${resources}")
list(LENGTH manifests count)
if(NOT count EQUAL 1 OR NOT manifests MATCHES "^\n1 24 ")
  message(FATAL_ERROR "${FILE} has ${count} manifests (${manifests}), not one with id 1:\n${resources}")
endif()
# The resource's text as windres prints it: quoted lines, quotes doubled.
string(REPLACE "\"\"" "\"" text "${resources}")
set(expected
  "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2, PerMonitor</dpiAwareness>"
  "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>"
  "<application xmlns=\"urn:schemas-microsoft-com:asm.v3\">")
foreach(part IN LISTS expected)
  string(FIND "${text}" "${part}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The manifest of ${FILE} lacks ${part}:\n${resources}")
  endif()
endforeach()
message(STATUS "${FILE}: per-monitor (v2) DPI aware by its manifest")
