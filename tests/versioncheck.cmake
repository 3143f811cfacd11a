# Fails unless the version is written in exactly one file of the source tree, the
# top-level CMakeLists.txt. Build trees inside the source tree are left out.
#   cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DVERSION=<x.y.z> -DREPORTED_VERSION=<x.yyy.z.w> -P versioncheck.cmake
# Symbolic links are not followed: a wine prefix in a build tree links its drive Z: to /.
cmake_policy(SET CMP0009 NEW)
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
set(found "")
foreach(file IN LISTS files)
  if(file MATCHES "^(\\.git|build)[/-]|^\\.git$" OR "${SOURCE_DIR}/${file}" MATCHES "^${BINARY_DIR}/")
    continue()
  endif()
  file(READ "${SOURCE_DIR}/${file}" text)
  string(FIND "${text}" "${VERSION}" plain)
  string(FIND "${text}" "${REPORTED_VERSION}" reported)
  if(NOT plain EQUAL -1 OR NOT reported EQUAL -1)
    list(APPEND found "${file}")
  endif()
endforeach()
if(NOT found STREQUAL "CMakeLists.txt")
  message(FATAL_ERROR "The version ${VERSION} (${REPORTED_VERSION}) belongs in CMakeLists.txt alone; found in: ${found}")
endif()
message(STATUS "The version ${VERSION} is written in CMakeLists.txt alone")
