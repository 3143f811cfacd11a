# The event and parameter lists of a process call and the MIDI bytes of its events: the SDK's
# interfaces alone, so that the device's tests (in the whole project and in the device library's
# own build) and the fuzz targets use them without a window system. Included as
# "hosting/processlists.h".
add_library(zorvani_hosting_lists STATIC
  "${CMAKE_CURRENT_LIST_DIR}/processlists.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/midicodec.cpp"
)
zorvani_include_root(zorvani_hosting_lists hosting FOLDER "${CMAKE_CURRENT_LIST_DIR}"
  HEADERS processlists.h midicodec.h hostowned.h)
target_link_libraries(zorvani_hosting_lists PUBLIC vst3sdk PRIVATE zorvani_warnings)
