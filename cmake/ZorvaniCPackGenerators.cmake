# Read by cpack once for each generator (CPACK_PROJECT_CONFIG_FILE): what differs between the
# Windows packages. The installer's name ends in -setup, which users look for and Windows takes for
# an installer's; the zip keeps the plain name.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
endif()
