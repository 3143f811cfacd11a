# The factory presets: written at build time from their readable sources in
# presets/factory/ (one <preset name>.txt each) by zorvani-presets, with the
# plug-in's own state code, into the build's "VST3 Presets/Zorvani/Zorvani"
# folder. `cmake --install` (component presets, and so the Debian package) puts
# them where Linux hosts look for factory presets, share/vst3/presets/Zorvani/Zorvani;
# on Windows into "VST3 Presets/Zorvani/Zorvani", the folder the zip holds and
# the installer copies into %PROGRAMDATA%; install-bundle copies them into the per-user preset
# folder (ZorvaniInstallUserPresets.cmake). A cross build names
# a zorvani-presets built for the build machine, or leaves it empty to skip them.

if(CMAKE_CROSSCOMPILING OR NOT TARGET zorvani-presets)
  set(_preset_tool "")
else()
  set(_preset_tool zorvani-presets)
endif()
set(ZORVANI_PRESET_TOOL "${_preset_tool}" CACHE STRING
    "The zorvani-presets that writes the factory presets (a target or a path; empty skips them)")

set(ZORVANI_FACTORY_PRESETS_DIR "${CMAKE_BINARY_DIR}/VST3 Presets/Zorvani/Zorvani")
file(GLOB ZORVANI_FACTORY_PRESET_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/presets/factory/*.txt")
set(ZORVANI_FACTORY_PRESET_FILES "")
foreach(_source IN LISTS ZORVANI_FACTORY_PRESET_SOURCES)
  get_filename_component(_name "${_source}" NAME_WLE)
  list(APPEND ZORVANI_FACTORY_PRESET_FILES "${ZORVANI_FACTORY_PRESETS_DIR}/${_name}.vstpreset")
endforeach()

if(ZORVANI_PRESET_TOOL)
  # The folder is made anew, so that a renamed or removed preset leaves no file behind.
  add_custom_command(OUTPUT ${ZORVANI_FACTORY_PRESET_FILES}
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${ZORVANI_FACTORY_PRESETS_DIR}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${ZORVANI_FACTORY_PRESETS_DIR}"
    COMMAND ${ZORVANI_PRESET_TOOL} "${ZORVANI_FACTORY_PRESETS_DIR}" ${ZORVANI_FACTORY_PRESET_SOURCES}
    DEPENDS ${ZORVANI_FACTORY_PRESET_SOURCES} ${ZORVANI_PRESET_TOOL}
    COMMENT "Writing the factory presets"
    VERBATIM)
  add_custom_target(zorvani_factory_presets ALL DEPENDS ${ZORVANI_FACTORY_PRESET_FILES})
  # A component of their own: the bundle's component is the bundle alone (install-bundle).
  if(WIN32)
    set(_preset_destination "VST3 Presets/Zorvani/Zorvani")
  else()
    set(_preset_destination share/vst3/presets/Zorvani/Zorvani)
  endif()
  install(FILES ${ZORVANI_FACTORY_PRESET_FILES} DESTINATION "${_preset_destination}" COMPONENT presets)
  # A per-user install gives what the package gives: hosts on Linux scan one per-user preset
  # folder, the one the plug-in's menu lists as the user's.
  if(NOT WIN32 AND TARGET install-bundle)
    set(ZORVANI_USER_PRESETS_DIR "$ENV{HOME}/.vst3/presets/Zorvani/Zorvani" CACHE PATH
        "The per-user preset folder the install-bundle target copies the factory presets into")
    add_custom_target(install-user-presets
      COMMAND ${CMAKE_COMMAND} "-DSOURCE_DIR=${ZORVANI_FACTORY_PRESETS_DIR}" "-DUSER_DIR=${ZORVANI_USER_PRESETS_DIR}"
              -P "${PROJECT_SOURCE_DIR}/cmake/ZorvaniInstallUserPresets.cmake"
      COMMENT "Copying the factory presets into ${ZORVANI_USER_PRESETS_DIR}"
      VERBATIM)
    add_dependencies(install-user-presets zorvani_factory_presets)
    add_dependencies(install-bundle install-user-presets)
  endif()
else()
  set(ZORVANI_FACTORY_PRESET_FILES "")
endif()
