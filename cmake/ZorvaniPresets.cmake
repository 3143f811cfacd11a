# The factory presets: written at build time from their readable sources in
# presets/factory/ (one <preset name>.txt each) by zorvani-presets, with the
# plug-in's own state code, into the build's "VST3 Presets/Zorvani/Zorvani"
# folder. `cmake --install` (and so the Debian package) puts them where Linux
# hosts look for factory presets, share/vst3/presets/Zorvani/Zorvani; the
# Windows installer and zip take them from the build folder. A cross build names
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
  if(NOT WIN32)
    install(FILES ${ZORVANI_FACTORY_PRESET_FILES} DESTINATION share/vst3/presets/Zorvani/Zorvani COMPONENT vst3)
  endif()
else()
  set(ZORVANI_FACTORY_PRESET_FILES "")
endif()
