# What the 64-bit Windows build adds (MinGW-w64, cmake/toolchain-mingw64.cmake).

# Resource scripts (.rc), compiled by the cross windres: the host's application manifest.
enable_language(RC)

# Every program and the module carry their C and C++ runtimes: a Windows machine
# has no libstdc++-6.dll, libgcc_s_seh-1.dll or libwinpthread-1.dll, and a
# module must import nothing but Windows' own DLLs. -static-libgcc and
# -static-libstdc++ alone still leave libstdc++ importing libwinpthread-1.dll,
# so winpthread is linked from its static archive, whole, ahead of the rest.
add_link_options(-static-libgcc -static-libstdc++
  "LINKER:-Bstatic,--whole-archive" -lwinpthread "LINKER:--no-whole-archive,-Bdynamic")

# Windows headers: no min/max macros, and the Unicode (W) forms of the API.
add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN UNICODE _UNICODE)

# nlohmann/json is headers only: Debian's copy (nlohmann-json3-dev) serves the
# cross build too, through a folder that holds nothing but it (the rest of
# /usr/include is the build machine's).
set(_zorvani_json_root "${CMAKE_BINARY_DIR}/nlohmann-json-include")
file(MAKE_DIRECTORY "${_zorvani_json_root}")
file(CREATE_LINK /usr/include/nlohmann "${_zorvani_json_root}/nlohmann" SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${_zorvani_json_root}")

# zorvani_windows_bundle_extras(target): what a Windows bundle has besides its
# module and Contents/Resources: PlugIn.ico and the desktop.ini that makes it the
# folder's icon in Explorer, in the build tree and in `cmake --install`.
find_program(ZORVANI_IMAGEMAGICK_CONVERT convert REQUIRED)

function(zorvani_windows_bundle_extras target)
  get_target_property(bundle_dir ${target} ZORVANI_VST3_BUNDLE_DIR)
  # The icon, drawn at build time in the editor's colours: a "Z" in the accent
  # colour on the background, in the sizes Explorer shows.
  set(icon "${CMAKE_CURRENT_BINARY_DIR}/PlugIn.ico")
  add_custom_command(OUTPUT "${icon}"
    COMMAND "${ZORVANI_IMAGEMAGICK_CONVERT}" -size 256x256 xc:none
            -fill "rgb(28,30,34)" -stroke "rgb(232,170,60)" -strokewidth 12
            -draw "roundrectangle 8,8 247,247 40,40"
            -stroke none -fill "rgb(232,170,60)" -font Liberation-Sans-Bold -pointsize 200
            -gravity center -annotate +0+4 Z -depth 8
            -define icon:auto-resize=256,48,32,16 "${icon}"
    COMMENT "Drawing the bundle icon PlugIn.ico"
    VERBATIM)
  add_custom_target(${target}_icon DEPENDS "${icon}")
  add_dependencies(${target} ${target}_icon)
  set(desktop_ini "${PROJECT_SOURCE_DIR}/resource/windows/desktop.ini")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${desktop_ini}" "${bundle_dir}/desktop.ini"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${icon}" "${bundle_dir}/PlugIn.ico"
    VERBATIM)
  get_target_property(installed_bundle ${target} ZORVANI_VST3_INSTALLED_BUNDLE)
  get_target_property(component ${target} ZORVANI_VST3_INSTALL_COMPONENT)
  install(FILES "${desktop_ini}" "${icon}" DESTINATION "${installed_bundle}" COMPONENT ${component})
endfunction()

# Test programs run under wine in a prefix of this build's own, set up once by
# the test fixture below (scripts/wine-session.sh), with wine's diagnostics off.
set(ZORVANI_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")
set(ZORVANI_WINE "/usr/lib/wine/wine64" CACHE FILEPATH "The 64-bit wine loader the Windows tests run under")
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${CMAKE_COMMAND};-E;env;WINEPREFIX=${ZORVANI_WINEPREFIX};WINEDEBUG=-all;LC_ALL=C.UTF-8;${ZORVANI_WINE}")

# zorvani_windows_path(out path): the path as Windows programs under wine see it
# (wine maps the Unix root to drive Z:).
function(zorvani_windows_path out path)
  set(${out} "Z:${path}" PARENT_SCOPE)
endfunction()

# The build's own zorvani-host.exe under wine, as a program the build runs: it
# writes the bundle's moduleinfo.json from the built module, as on Linux.
set(ZORVANI_WINE_HOST_TOOL "${CMAKE_BINARY_DIR}/zorvani-host-wine")
set(ZORVANI_WINE_TOOL_PROGRAM zorvani-host)
configure_file("${CMAKE_CURRENT_LIST_DIR}/wine-tool.sh.in" "${CMAKE_BINARY_DIR}/zorvani-host-wine.in" @ONLY)
file(GENERATE OUTPUT "${ZORVANI_WINE_HOST_TOOL}" INPUT "${CMAKE_BINARY_DIR}/zorvani-host-wine.in"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
