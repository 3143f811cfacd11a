# Making a VST 3 bundle out of a MODULE library target.
#
#   zorvani_add_vst3_bundle(TARGET <module target>
#                           [BUNDLE_NAME <name>]              # default: the target's name
#                           [OUTPUT_DIRECTORY <dir>]          # default: CMAKE_BINARY_DIR
#                           [LINUX_EXPORTS <version script>]  # the symbols a Linux module exports
#                           [WINDOWS_EXPORTS <.def file>]     # the symbols a Windows module exports
#                           [INSTALL_DESTINATION <dir>]       # default: ZORVANI_VST3_SYSTEM_DESTINATION
#                           [INSTALL_COMPONENT <name>]        # default: vst3
#                           [INSTALL_TARGET <name>])          # default: install-bundle
#
# lays the library out as a host looks for it:
#
#   <name>.vst3/Contents/<arch>/<name>.so       Linux   (x86_64-linux, aarch64-linux, ...)
#   <name>.vst3/Contents/<arch>/<name>.vst3     Windows (x86_64-win, arm64-win, ...)
#   <name>.vst3/Contents/Resources/
#
# limits the exports to the list for the platform, adds install() rules (the component holds the
# bundle and nothing else) that put it into <prefix>/<INSTALL_DESTINATION> for `cmake --install` and
# CPack, and a target that installs it into the per-user folder ZORVANI_VST3_INSTALL_DIR by those
# same rules (ZorvaniInstallBundle.cmake), so that the bundle's layout is written here alone.
#
# The target gets the properties ZORVANI_VST3_BUNDLE_DIR (the bundle folder in the build tree),
# ZORVANI_VST3_RESOURCES_DIR (its Contents/Resources), ZORVANI_VST3_INSTALL_TARGET,
# ZORVANI_VST3_INSTALL_COMPONENT and ZORVANI_VST3_INSTALLED_BUNDLE (the bundle's path below the
# install prefix).
#
#   zorvani_vst3_bundle_layout(<arch variable> <module suffix variable>)
#
# gives the architecture folder and the module file suffix of the target platform, the same that
# zorvani_add_vst3_bundle uses, for code that finds the library inside a bundle (a host).
#
#   zorvani_add_vst3_bundle_metadata(TARGET <module target>
#                                    [MODULEINFO_TOOL <executable target or path>]
#                                    [SNAPSHOT_TOOL <executable target or path>])
#
# writes Contents/Resources/moduleinfo.json after the build, by running
# `<MODULEINFO_TOOL> moduleinfo --output <file> <bundle>` on the built bundle, and the editor
# snapshots into Contents/Resources/Snapshots by running `<SNAPSHOT_TOOL> <folder>`. A tool left out
# is skipped. A cross build passes tools that run on the build machine (or skips them). The target
# <TARGET>_metadata, part of `all`, stands for both; the install target depends on it.

include_guard(GLOBAL)

set(ZORVANI_INSTALL_BUNDLE_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/ZorvaniInstallBundle.cmake")

if(WIN32)
  # Fixed: the prefix is the system's VST 3 folder itself (%CommonProgramFiles%\VST3), and the
  # Windows packages hold the bundle at their top. A plain variable, which also hides the cached
  # value of a tree configured before.
  set(ZORVANI_VST3_SYSTEM_DESTINATION ".")
else()
  set(ZORVANI_VST3_SYSTEM_DESTINATION "lib/vst3" CACHE STRING
      "Where `cmake --install` puts VST 3 bundles, relative to CMAKE_INSTALL_PREFIX")
endif()

if(WIN32)
  set(_zorvani_default_user_folder "$ENV{LOCALAPPDATA}/Programs/Common/VST3")
else()
  set(_zorvani_default_user_folder "$ENV{HOME}/.vst3")
endif()
set(ZORVANI_VST3_INSTALL_DIR "${_zorvani_default_user_folder}" CACHE PATH
    "The per-user VST 3 folder the install-bundle target copies bundles into")

function(zorvani_vst3_bundle_layout arch_var suffix_var)
  string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" processor)
  if(processor MATCHES "^(x86_64|amd64|x64|em64t)$")
    set(cpu x86_64)
  elseif(processor MATCHES "^(aarch64|arm64|armv8.*)$")
    set(cpu aarch64)
  elseif(processor MATCHES "^(i.86|x86)$")
    set(cpu i386)
  else()
    message(FATAL_ERROR "No VST 3 architecture folder known for the processor '${CMAKE_SYSTEM_PROCESSOR}'")
  endif()

  if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    # Windows names its folders after the Windows architecture names.
    if(cpu STREQUAL "aarch64")
      set(arch arm64-win)
    elseif(cpu STREQUAL "i386")
      set(arch x86-win)
    else()
      set(arch ${cpu}-win)
    endif()
    set(suffix .vst3)
  elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    # Linux names its folders as `uname -m` names the machine.
    set(arch ${cpu}-linux)
    set(suffix .so)
  else()
    message(FATAL_ERROR "No VST 3 bundle layout known for the system '${CMAKE_SYSTEM_NAME}'")
  endif()
  set(${arch_var} ${arch} PARENT_SCOPE)
  set(${suffix_var} ${suffix} PARENT_SCOPE)
endfunction()

function(zorvani_add_vst3_bundle)
  cmake_parse_arguments(ARG "" "TARGET;BUNDLE_NAME;OUTPUT_DIRECTORY;LINUX_EXPORTS;WINDOWS_EXPORTS;INSTALL_DESTINATION;INSTALL_COMPONENT;INSTALL_TARGET" "" ${ARGN})
  if(NOT ARG_TARGET)
    message(FATAL_ERROR "zorvani_add_vst3_bundle: TARGET is required")
  endif()
  get_target_property(type ${ARG_TARGET} TYPE)
  if(NOT type STREQUAL "MODULE_LIBRARY")
    message(FATAL_ERROR "zorvani_add_vst3_bundle: ${ARG_TARGET} is no MODULE library")
  endif()
  if(NOT ARG_BUNDLE_NAME)
    set(ARG_BUNDLE_NAME ${ARG_TARGET})
  endif()
  if(NOT ARG_OUTPUT_DIRECTORY)
    set(ARG_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
  endif()
  if(NOT ARG_INSTALL_DESTINATION)
    set(ARG_INSTALL_DESTINATION "${ZORVANI_VST3_SYSTEM_DESTINATION}")
  endif()
  if(NOT ARG_INSTALL_COMPONENT)
    set(ARG_INSTALL_COMPONENT vst3)
  endif()
  if(NOT ARG_INSTALL_TARGET)
    set(ARG_INSTALL_TARGET install-bundle)
  endif()

  zorvani_vst3_bundle_layout(arch suffix)
  set(bundle "${ARG_BUNDLE_NAME}.vst3")
  set(bundle_dir "${ARG_OUTPUT_DIRECTORY}/${bundle}")
  set(binary_dir "${bundle_dir}/Contents/${arch}")
  set(resources_dir "${bundle_dir}/Contents/Resources")
  cmake_path(SET installed_bundle NORMALIZE "${ARG_INSTALL_DESTINATION}/${bundle}")

  # $<1:...> keeps multi-configuration generators from adding a folder per configuration.
  set_target_properties(${ARG_TARGET} PROPERTIES
    PREFIX ""
    SUFFIX "${suffix}"
    OUTPUT_NAME "${ARG_BUNDLE_NAME}"
    LIBRARY_OUTPUT_DIRECTORY "$<1:${binary_dir}>"
    RUNTIME_OUTPUT_DIRECTORY "$<1:${binary_dir}>"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    ZORVANI_VST3_BUNDLE_DIR "${bundle_dir}"
    ZORVANI_VST3_RESOURCES_DIR "${resources_dir}"
    ZORVANI_VST3_INSTALL_TARGET "${ARG_INSTALL_TARGET}"
    ZORVANI_VST3_INSTALL_COMPONENT "${ARG_INSTALL_COMPONENT}"
    ZORVANI_VST3_INSTALLED_BUNDLE "${installed_bundle}")

  # Exactly the host's entry points leave the library.
  if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    if(NOT ARG_WINDOWS_EXPORTS)
      message(FATAL_ERROR "zorvani_add_vst3_bundle: WINDOWS_EXPORTS (a .def file) is required on Windows")
    endif()
    target_sources(${ARG_TARGET} PRIVATE "${ARG_WINDOWS_EXPORTS}")
  else()
    if(NOT ARG_LINUX_EXPORTS)
      message(FATAL_ERROR "zorvani_add_vst3_bundle: LINUX_EXPORTS (a version script) is required on Linux")
    endif()
    set_property(TARGET ${ARG_TARGET} APPEND PROPERTY LINK_DEPENDS "${ARG_LINUX_EXPORTS}")
    target_link_options(${ARG_TARGET} PRIVATE "-Wl,--version-script=${ARG_LINUX_EXPORTS}" "-Wl,--no-undefined")
  endif()

  add_custom_command(TARGET ${ARG_TARGET} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory "${resources_dir}"
    VERBATIM)

  # The system folder, for `cmake --install` and packages.
  install(TARGETS ${ARG_TARGET}
    LIBRARY DESTINATION "${installed_bundle}/Contents/${arch}" COMPONENT ${ARG_INSTALL_COMPONENT}
    RUNTIME DESTINATION "${installed_bundle}/Contents/${arch}" COMPONENT ${ARG_INSTALL_COMPONENT})
  install(DIRECTORY "${resources_dir}"
    DESTINATION "${installed_bundle}/Contents" COMPONENT ${ARG_INSTALL_COMPONENT})

  # The per-user folder, for trying the bundle in a host without installing the whole project.
  if(NOT TARGET ${ARG_INSTALL_TARGET})
    add_custom_target(${ARG_INSTALL_TARGET}
      COMMENT "Installing ${bundle} into ${ZORVANI_VST3_INSTALL_DIR}")
  endif()
  add_custom_command(TARGET ${ARG_INSTALL_TARGET} POST_BUILD
    COMMAND ${CMAKE_COMMAND} "-DBINARY_DIR=${CMAKE_BINARY_DIR}" "-DCONFIG=$<CONFIG>"
            "-DCOMPONENT=${ARG_INSTALL_COMPONENT}" "-DBUNDLE=${installed_bundle}"
            "-DSTAGE=${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}-install-stage"
            "-DINSTALL_DIR=${ZORVANI_VST3_INSTALL_DIR}" -P "${ZORVANI_INSTALL_BUNDLE_SCRIPT}"
    VERBATIM)
  add_dependencies(${ARG_INSTALL_TARGET} ${ARG_TARGET})
endfunction()

# A tool given as an executable target of this build, or as a path (a cross build passes tools
# built for the build machine).
function(_zorvani_tool_command tool out_var)
  if(TARGET ${tool})
    set(${out_var} "$<TARGET_FILE:${tool}>" PARENT_SCOPE)
  else()
    set(${out_var} "${tool}" PARENT_SCOPE)
  endif()
endfunction()

function(zorvani_add_vst3_bundle_metadata)
  cmake_parse_arguments(ARG "" "TARGET;MODULEINFO_TOOL;SNAPSHOT_TOOL" "" ${ARGN})
  get_target_property(bundle_dir ${ARG_TARGET} ZORVANI_VST3_BUNDLE_DIR)
  get_target_property(resources_dir ${ARG_TARGET} ZORVANI_VST3_RESOURCES_DIR)
  if(NOT bundle_dir)
    message(FATAL_ERROR "zorvani_add_vst3_bundle_metadata: make ${ARG_TARGET} a bundle first")
  endif()

  set(outputs "")
  if(ARG_SNAPSHOT_TOOL)
    _zorvani_tool_command(${ARG_SNAPSHOT_TOOL} tool)
    set(snapshots "${resources_dir}/Snapshots")
    set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}_snapshots.stamp")
    add_custom_command(OUTPUT "${stamp}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${snapshots}"
      COMMAND ${tool} "${snapshots}"
      COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
      DEPENDS ${ARG_SNAPSHOT_TOOL}
      COMMENT "Drawing the editor snapshots of ${bundle_dir}"
      VERBATIM)
    list(APPEND outputs "${stamp}")
  endif()
  if(ARG_MODULEINFO_TOOL)
    _zorvani_tool_command(${ARG_MODULEINFO_TOOL} tool)
    set(moduleinfo "${resources_dir}/moduleinfo.json")
    # Written from the built library, so that it always says what the library says; after the
    # snapshots, which it lists.
    add_custom_command(OUTPUT "${moduleinfo}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${resources_dir}"
      COMMAND ${tool} moduleinfo --output "${moduleinfo}" "${bundle_dir}"
      DEPENDS ${ARG_TARGET} "$<TARGET_FILE:${ARG_TARGET}>" ${ARG_MODULEINFO_TOOL} ${outputs}
      COMMENT "Writing the module information of ${bundle_dir}"
      VERBATIM)
    list(APPEND outputs "${moduleinfo}")
  endif()
  add_custom_target(${ARG_TARGET}_metadata ALL DEPENDS ${outputs})
  add_dependencies(${ARG_TARGET}_metadata ${ARG_TARGET})
  get_target_property(install_target ${ARG_TARGET} ZORVANI_VST3_INSTALL_TARGET)
  add_dependencies(${install_target} ${ARG_TARGET}_metadata)
endfunction()
