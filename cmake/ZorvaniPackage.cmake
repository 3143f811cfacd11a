# The packages, made by CPack from the install rules: `cmake --build <dir> --target package`.
#
# Linux (DEB): zorvani_<version>_<arch>.deb with the plug-in bundle at /usr/lib/vst3/Zorvani.vst3
# (the bundle recipe's rules), the factory presets (ZorvaniPresets.cmake), the stand-alone
# application in /usr/bin, its desktop entry and icon. The dependencies are read from the built
# binaries by dpkg-shlibdeps (libasound2 for the ALSA sequencer, the application's default, and a
# JACK library for --backend jack: both load without a server); fonts, which no binary links, are
# named here.
#
# Windows (NSIS and ZIP): the install rules lay out the tree a Windows user copies by hand,
#   Zorvani.vst3/                         the bundle (into %CommonProgramFiles%\VST3)
#   VST3 Presets/Zorvani/Zorvani/         the factory presets (into %PROGRAMDATA%)
#   Zorvani.exe                           the application (the target zorvani, where the build has it)
# which Zorvani-<version>-win64.zip holds as it is, and Zorvani-<version>-win64-setup.exe installs
# by the project's own installer script (resource/windows/NSIS.template.in, CPack's template for
# NSIS), the bundle swapped in only once it is complete and nothing holds the old one.

set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Zorvani")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Editor for the Zorvani synthesizer: VST 3 plug-in and MIDI application")
set(CPACK_PACKAGE_DESCRIPTION
    "Zorvani keeps the whole configuration of the Zorvani hardware synthesizer (four sound chips, twelve gate outputs) and sends it over MIDI. The VST 3 plug-in runs in a DAW; the zorvani application runs it on the ALSA sequencer (any MIDI interface, no server needed) or on JACK with its editor in a window of its own, and offers send, export and info commands for scripts.")

if(WIN32)
  if(TARGET zorvani)
    install(TARGETS zorvani RUNTIME DESTINATION . COMPONENT standalone)
  endif()
  find_program(ZORVANI_MAKENSIS makensis REQUIRED)
  set(CPACK_GENERATOR NSIS ZIP)
  set(CPACK_PACKAGE_NAME Zorvani)
  set(CPACK_PACKAGE_FILE_NAME "Zorvani-${PROJECT_VERSION}-win64")
  # One tree of every component, for the installer's script and the zip alike, at the zip's top.
  set(CPACK_MONOLITHIC_INSTALL ON)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_NSIS_EXECUTABLE "${ZORVANI_MAKENSIS}")
  set(CPACK_MODULE_PATH "${PROJECT_SOURCE_DIR}/resource/windows")
  # Read by cpack for each generator: the installer's file name ends in -setup.
  set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/ZorvaniCPackGenerators.cmake")
  # The module is installed byte for byte as built (the installer's tests compare the two).
  set(CPACK_STRIP_FILES OFF)
  set(ZORVANI_WINDOWS_SETUP "${CMAKE_BINARY_DIR}/${CPACK_PACKAGE_FILE_NAME}-setup.exe")
  set(ZORVANI_WINDOWS_ZIP "${CMAKE_BINARY_DIR}/${CPACK_PACKAGE_FILE_NAME}.zip")
else()
  install(TARGETS zorvani RUNTIME DESTINATION bin COMPONENT standalone)
  install(FILES "${PROJECT_SOURCE_DIR}/resource/zorvani.desktop" DESTINATION share/applications COMPONENT standalone)
  install(FILES "${PROJECT_SOURCE_DIR}/resource/zorvani.svg" DESTINATION share/icons/hicolor/scalable/apps
          COMPONENT standalone)
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME zorvani)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zorvani <support@zorvani.example>")
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zorvani.example")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The editor draws with Arial, which fontconfig finds as Liberation Sans.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
  # A JACK server only for --backend jack; alsa-utils' aconnect and amidi to look at the sequencer.
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2 | pipewire-jack, zenity, alsa-utils")
  set(CPACK_STRIP_FILES ON)
endif()
include(CPack)
