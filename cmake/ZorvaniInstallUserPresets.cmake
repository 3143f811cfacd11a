# Copies the factory presets into the per-user preset folder that Linux hosts and the plug-in's
# own menu scan (~/.vst3/presets/Zorvani/Zorvani), so that a per-user install (install-bundle)
# gives what the package gives. A preset of the same name that is already there and differs is
# the user's own work and is kept. Run by the install-bundle target:
#   cmake -DSOURCE_DIR=<the build's factory presets> -DUSER_DIR=<per-user preset folder>
#         -P ZorvaniInstallUserPresets.cmake
foreach(argument SOURCE_DIR USER_DIR)
  if(NOT ${argument})
    message(FATAL_ERROR "ZorvaniInstallUserPresets.cmake: ${argument} is required")
  endif()
endforeach()

file(GLOB presets "${SOURCE_DIR}/*.vstpreset")
if(NOT presets)
  message(FATAL_ERROR "No factory presets in ${SOURCE_DIR}")
endif()
file(MAKE_DIRECTORY "${USER_DIR}")
set(copied 0)
foreach(preset IN LISTS presets)
  get_filename_component(name "${preset}" NAME)
  set(target "${USER_DIR}/${name}")
  if(EXISTS "${target}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${preset}" "${target}" RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
      message(STATUS "Kept ${target}: it differs from the factory preset of its name")
    endif()
    continue()
  endif()
  file(COPY "${preset}" DESTINATION "${USER_DIR}")
  math(EXPR copied "${copied} + 1")
endforeach()
list(LENGTH presets count)
message(STATUS "Factory presets in ${USER_DIR}: ${copied} of ${count} copied, the others were there")
