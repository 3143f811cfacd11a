# Private include roots: a library's headers are reached as "<folder>/<header>.h" through a root
# of its own in the build tree, which holds nothing but links to those headers. What does not
# link the library has no path to them, so an include across layers fails to compile unless
# CMake links that layer; the repository's root is on no include path.
#
#   zorvani_include_root (<target> <prefix> [PRIVATE] [FOLDER <dir>] [HEADERS <header>...])
#
# Without HEADERS the root links the whole folder (FOLDER, by default that of the calling
# CMakeLists.txt: a folder that holds one library); with HEADERS only the named headers of that
# folder (a folder shared by several libraries, each publishing its own). PRIVATE keeps the root
# to the target itself.
function(zorvani_include_root target prefix)
  cmake_parse_arguments(PARSE_ARGV 2 ROOT "PRIVATE" "FOLDER" "HEADERS")
  if(NOT ROOT_FOLDER)
    set(ROOT_FOLDER "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  set(_root "${CMAKE_BINARY_DIR}/include-roots/${target}")
  set(_link "${_root}/${prefix}")
  if(ROOT_HEADERS)
    # Made anew, so that a header no longer listed is no longer reachable.
    file(REMOVE_RECURSE "${_link}")
    file(MAKE_DIRECTORY "${_link}")
    foreach(_header IN LISTS ROOT_HEADERS)
      get_filename_component(_parent "${_link}/${_header}" DIRECTORY)
      file(MAKE_DIRECTORY "${_parent}")
      _zorvani_link("${ROOT_FOLDER}/${_header}" "${_link}/${_header}")
    endforeach()
  else()
    get_filename_component(_parent "${_link}" DIRECTORY)
    file(MAKE_DIRECTORY "${_parent}")
    _zorvani_link("${ROOT_FOLDER}" "${_link}")
  endif()
  if(ROOT_PRIVATE)
    set(_scope PRIVATE)
  else()
    get_target_property(_type ${target} TYPE)
    if(_type STREQUAL "INTERFACE_LIBRARY")
      set(_scope INTERFACE)
    else()
      set(_scope PUBLIC)
    endif()
  endif()
  target_include_directories(${target} ${_scope} "${_root}")
endfunction()

# A symbolic link from link to target, made anew when it points elsewhere (a moved checkout).
function(_zorvani_link target link)
  if(IS_SYMLINK "${link}")
    file(READ_SYMLINK "${link}" _current)
    if(_current STREQUAL target)
      return()
    endif()
    file(REMOVE "${link}")
  elseif(EXISTS "${link}")
    file(REMOVE_RECURSE "${link}")
  endif()
  file(CREATE_LINK "${target}" "${link}" SYMBOLIC)
endfunction()
