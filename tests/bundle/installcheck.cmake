# Installs the build's vst3 component (the bundle) and presets component (the factory presets)
# into a scratch prefix, as `cmake --install` and a package do, and checks the bundle's layout
# there and the factory presets where hosts look for them, byte for byte the files the build
# wrote into PRESETS.
#   cmake -DBINARY_DIR=... -DPREFIX=... -DDESTINATION=lib/vst3 -DARCH=x86_64-linux -DSUFFIX=.so
#         -DPRESETS=<build>/VST3\ Presets/Zorvani/Zorvani -P installcheck.cmake
file(REMOVE_RECURSE "${PREFIX}")
foreach(component vst3 presets)
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BINARY_DIR}" --prefix "${PREFIX}" --component ${component}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install of the component ${component} failed: ${result}")
  endif()
endforeach()
set(bundle "${PREFIX}/${DESTINATION}/Zorvani.vst3")
foreach(path "Contents/${ARCH}/Zorvani${SUFFIX}" "Contents/Resources/moduleinfo.json" "Contents/Resources/Snapshots")
  if(NOT EXISTS "${bundle}/${path}")
    message(FATAL_ERROR "The installed bundle lacks ${path}")
  endif()
endforeach()
file(GLOB built_presets "${PRESETS}/*.vstpreset")
if(NOT built_presets)
  message(FATAL_ERROR "The build wrote no factory presets into ${PRESETS}")
endif()
set(installed_presets "${PREFIX}/share/vst3/presets/Zorvani/Zorvani")
foreach(preset IN LISTS built_presets)
  get_filename_component(name "${preset}" NAME)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${preset}" "${installed_presets}/${name}"
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${installed_presets}/${name} is missing or differs from the built preset")
  endif()
endforeach()
message(STATUS "Installed ${bundle} and the factory presets in ${installed_presets}")
