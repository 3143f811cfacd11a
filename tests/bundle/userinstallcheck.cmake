# The per-user install of the install-bundle target, run by its own script into a scratch folder
# that holds an earlier build's bundle and another plug-in: afterwards the folder holds the built
# bundle, byte for byte and nothing more (the earlier build's extra file gone), the other plug-in
# untouched, and nothing of the staging is left.
#   cmake -DSCRIPT=ZorvaniInstallBundle.cmake -DBINARY_DIR=... -DCONFIG=... -DCOMPONENT=vst3
#         -DBUNDLE=lib/vst3/Zorvani.vst3 -DBUILT=<build>/Zorvani.vst3 -DUSER_DIR=... -DSTAGE=...
#         -P userinstallcheck.cmake
file(REMOVE_RECURSE "${USER_DIR}")
get_filename_component(name "${BUNDLE}" NAME)
set(installed "${USER_DIR}/${name}")
file(WRITE "${installed}/Contents/earlier-build.txt" "a file the built bundle has not")
file(WRITE "${USER_DIR}/Other.vst3/Contents/other.txt" "another plug-in")

execute_process(
  COMMAND "${CMAKE_COMMAND}" "-DBINARY_DIR=${BINARY_DIR}" "-DCONFIG=${CONFIG}" "-DCOMPONENT=${COMPONENT}"
          "-DBUNDLE=${BUNDLE}" "-DSTAGE=${STAGE}" "-DINSTALL_DIR=${USER_DIR}" -P "${SCRIPT}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The per-user install failed: ${result}")
endif()

file(GLOB_RECURSE built_files LIST_DIRECTORIES false RELATIVE "${BUILT}" "${BUILT}/*")
file(GLOB_RECURSE installed_files LIST_DIRECTORIES false RELATIVE "${installed}" "${installed}/*")
list(SORT built_files)
list(SORT installed_files)
if(NOT built_files STREQUAL installed_files)
  message(FATAL_ERROR "${installed} holds\n  ${installed_files}\nnot the built bundle's\n  ${built_files}")
endif()
foreach(file IN LISTS built_files)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${BUILT}/${file}" "${installed}/${file}"
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${installed}/${file} differs from the built one")
  endif()
endforeach()
file(GLOB user_folder RELATIVE "${USER_DIR}" "${USER_DIR}/*")
list(SORT user_folder)
if(NOT user_folder STREQUAL "Other.vst3;${name}" OR NOT EXISTS "${USER_DIR}/Other.vst3/Contents/other.txt")
  message(FATAL_ERROR "The per-user folder holds ${user_folder}, not the other plug-in and ${name} alone")
endif()
if(EXISTS "${STAGE}")
  message(FATAL_ERROR "The per-user install left its staging folder ${STAGE}")
endif()
list(LENGTH built_files count)
message(STATUS "${installed}: the built bundle's ${count} files")
