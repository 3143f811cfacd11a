# Installs a VST 3 bundle into a per-user folder (~/.vst3) by the project's own install rules, the
# same that `cmake --install` and the packages run: the bundle's component is installed into a
# staging prefix in the build tree, and the bundle folder the rules laid out there replaces the one
# in the per-user folder. Run by the install-bundle target (ZorvaniVST3Bundle.cmake):
#   cmake -DBINARY_DIR=<build tree> [-DCONFIG=<configuration>] -DCOMPONENT=<bundle's component>
#         -DBUNDLE=<bundle's path below the prefix> -DSTAGE=<scratch prefix>
#         -DINSTALL_DIR=<per-user folder> -P ZorvaniInstallBundle.cmake
foreach(argument BINARY_DIR COMPONENT BUNDLE STAGE INSTALL_DIR)
  if(NOT ${argument})
    message(FATAL_ERROR "ZorvaniInstallBundle.cmake: ${argument} is required")
  endif()
endforeach()

set(config_arguments "")
if(CONFIG)
  set(config_arguments --config "${CONFIG}")
endif()
file(REMOVE_RECURSE "${STAGE}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BINARY_DIR}" ${config_arguments} --component "${COMPONENT}"
          --prefix "${STAGE}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Installing the component ${COMPONENT} into ${STAGE} failed (${result}):\n${output}")
endif()
set(staged "${STAGE}/${BUNDLE}")
if(NOT IS_DIRECTORY "${staged}")
  message(FATAL_ERROR "The install rules of the component ${COMPONENT} laid out no ${BUNDLE}")
endif()

# A file that an earlier build had and this one has not must not stay behind.
get_filename_component(name "${BUNDLE}" NAME)
file(REMOVE_RECURSE "${INSTALL_DIR}/${name}")
file(MAKE_DIRECTORY "${INSTALL_DIR}")
file(COPY "${staged}" DESTINATION "${INSTALL_DIR}")
file(REMOVE_RECURSE "${STAGE}")
message(STATUS "Installed ${INSTALL_DIR}/${name}")
