# The Debian package: `cmake --build <dir> --target package` (cpack -G DEB) makes
# zorvani_<version>_<arch>.deb from the install rules: the plug-in bundle at
# /usr/lib/vst3/Zorvani.vst3 (the bundle recipe's rules), the stand-alone
# application in /usr/bin, its desktop entry and icon. The dependencies are
# read from the built binaries by dpkg-shlibdeps; fonts, which no binary
# links, are named here.

install(TARGETS zorvani RUNTIME DESTINATION bin COMPONENT standalone)
install(FILES "${PROJECT_SOURCE_DIR}/resource/zorvani.desktop" DESTINATION share/applications COMPONENT standalone)
install(FILES "${PROJECT_SOURCE_DIR}/resource/zorvani.svg" DESTINATION share/icons/hicolor/scalable/apps
        COMPONENT standalone)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorvani)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Zorvani")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Editor for the Zorvani synthesizer: VST 3 plug-in and JACK application")
set(CPACK_PACKAGE_DESCRIPTION
    "Zorvani keeps the whole configuration of the Zorvani hardware synthesizer (four sound chips, twelve gate outputs) and sends it over MIDI. The VST 3 plug-in runs in a DAW; the zorvani application runs it on JACK (or PipeWire's JACK layer) with its editor in a window of its own, and offers send, export and info commands for scripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zorvani <support@zorvani.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zorvani.example")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The editor draws with Arial, which fontconfig finds as Liberation Sans.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2 | pipewire-jack, zenity, a2jmidid")
set(CPACK_STRIP_FILES ON)
include(CPack)
