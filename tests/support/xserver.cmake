# zorvani_test_xserver: the private X server of the window tests and benchmarks (Linux), one
# library for the plug-in's tests, the toolkit's own tests and the benchmarks.
if(NOT TARGET zorvani_test_xserver)
  find_package(X11 REQUIRED)
  add_library(zorvani_test_xserver STATIC "${CMAKE_CURRENT_LIST_DIR}/xserver.cpp")
  target_include_directories(zorvani_test_xserver PUBLIC "${CMAKE_CURRENT_LIST_DIR}/..")
  target_link_libraries(zorvani_test_xserver PUBLIC X11::X11 PRIVATE zorvani_warnings)
endif()
