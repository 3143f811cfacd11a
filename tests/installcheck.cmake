# Installs the build's vst3 component into a scratch prefix, as `cmake --install`
# and a package do, and checks the bundle's layout there.
#   cmake -DBINARY_DIR=... -DPREFIX=... -DDESTINATION=lib/vst3 -DARCH=x86_64-linux -DSUFFIX=.so -P installcheck.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BINARY_DIR}" --prefix "${PREFIX}" --component vst3
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(bundle "${PREFIX}/${DESTINATION}/Zorvani.vst3")
foreach(path "Contents/${ARCH}/Zorvani${SUFFIX}" "Contents/Resources/moduleinfo.json" "Contents/Resources/Snapshots")
  if(NOT EXISTS "${bundle}/${path}")
    message(FATAL_ERROR "The installed bundle lacks ${path}")
  endif()
endforeach()
message(STATUS "Installed ${bundle}")
