# The factory presets of a per-user install, copied by their own script into a scratch preset
# folder that already holds a preset of the user's under a factory preset's name: afterwards the
# folder holds every factory preset byte for byte, the user's own file untouched, and a second
# run changes nothing.
#   cmake -DSCRIPT=ZorvaniInstallUserPresets.cmake -DPRESETS=<built factory presets>
#         -DUSER_DIR=<scratch folder> -P userpresetscheck.cmake
file(REMOVE_RECURSE "${USER_DIR}")
file(GLOB factory RELATIVE "${PRESETS}" "${PRESETS}/*.vstpreset")
list(LENGTH factory count)
if(count LESS 2)
  message(FATAL_ERROR "Too few factory presets in ${PRESETS} to check with: ${factory}")
endif()
list(GET factory 0 users_name)
set(users_own "a preset the user saved under a factory preset's name")
file(WRITE "${USER_DIR}/${users_name}" "${users_own}")

function(install_presets)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${PRESETS}" "-DUSER_DIR=${USER_DIR}" -P "${SCRIPT}"
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Installing the factory presets per user failed: ${result}")
  endif()
endfunction()

foreach(round first second)
  install_presets()
  file(GLOB installed RELATIVE "${USER_DIR}" "${USER_DIR}/*")
  list(SORT installed)
  list(SORT factory)
  if(NOT installed STREQUAL factory)
    message(FATAL_ERROR "After the ${round} run ${USER_DIR} holds\n  ${installed}\nnot\n  ${factory}")
  endif()
  foreach(name IN LISTS factory)
    if(name STREQUAL users_name)
      file(READ "${USER_DIR}/${name}" kept)
      if(NOT kept STREQUAL users_own)
        message(FATAL_ERROR "The ${round} run replaced the user's own ${name}")
      endif()
      continue()
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${PRESETS}/${name}" "${USER_DIR}/${name}"
                    RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
      message(FATAL_ERROR "${USER_DIR}/${name} differs from the factory preset")
    endif()
  endforeach()
endforeach()
message(STATUS "${USER_DIR}: ${count} factory presets, the user's own ${users_name} kept")
