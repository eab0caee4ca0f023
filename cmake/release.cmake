# The release zip of the optimised Windows build, made with every build: velmot.exe,
# velmot-inspect.exe and README.txt (how to install and start it), and beside it a zip of their
# debug information for reading crash reports. scripts/release copies both into dist/ once the
# whole test command has passed.
if(NOT WIN32 OR NOT CMAKE_BUILD_TYPE STREQUAL "Release" OR NOT TARGET velmot OR NOT TARGET velmot-inspect)
  return()
endif()

set(VELMOT_RELEASE_NAME velmot-${PROJECT_VERSION}-win64)
set(VELMOT_RELEASE_ZIP ${CMAKE_BINARY_DIR}/${VELMOT_RELEASE_NAME}.zip)
set(VELMOT_RELEASE_README ${CMAKE_BINARY_DIR}/release/README.txt)
set(stage ${CMAKE_BINARY_DIR}/release/${VELMOT_RELEASE_NAME})
set(debug_stage ${stage}-debug)
configure_file(${CMAKE_CURRENT_LIST_DIR}/release-readme.txt.in ${VELMOT_RELEASE_README} @ONLY NEWLINE_STYLE CRLF)

add_custom_command(
  OUTPUT ${VELMOT_RELEASE_ZIP} ${CMAKE_BINARY_DIR}/${VELMOT_RELEASE_NAME}-debug.zip
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage} ${debug_stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage} ${debug_stage}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:velmot> $<TARGET_FILE:velmot-inspect> ${VELMOT_RELEASE_README} ${stage}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:velmot>.debug $<TARGET_FILE:velmot-inspect>.debug ${debug_stage}
  COMMAND ${CMAKE_COMMAND} -E chdir ${stage}
          ${CMAKE_COMMAND} -E tar cf ${VELMOT_RELEASE_ZIP} --format=zip velmot.exe velmot-inspect.exe README.txt
  COMMAND ${CMAKE_COMMAND} -E chdir ${debug_stage}
          ${CMAKE_COMMAND} -E tar cf ${CMAKE_BINARY_DIR}/${VELMOT_RELEASE_NAME}-debug.zip --format=zip
          velmot.exe.debug velmot-inspect.exe.debug
  DEPENDS velmot velmot-inspect ${VELMOT_RELEASE_README}
  COMMENT "Making ${VELMOT_RELEASE_NAME}.zip"
  VERBATIM)
add_custom_target(velmot_release_zip ALL DEPENDS ${VELMOT_RELEASE_ZIP})
