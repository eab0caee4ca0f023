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

# The setup, made with NSIS from the same files as the zip: velmot-VERSION-setup.exe (see
# packaging/velmot.nsi). Its end-to-end test also needs a newer one to upgrade to: the same
# programs under the next patch version, in setup-test/.
find_program(VELMOT_MAKENSIS makensis REQUIRED)
set(VELMOT_SETUP ${CMAKE_BINARY_DIR}/velmot-${PROJECT_VERSION}-setup.exe)
math(EXPR next_patch "${PROJECT_VERSION_PATCH} + 1")
set(VELMOT_NEXT_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${next_patch})
set(VELMOT_NEXT_SETUP ${CMAKE_BINARY_DIR}/setup-test/velmot-${VELMOT_NEXT_VERSION}-setup.exe)
set(setup_script ${VELMOT_SOURCE_ROOT}/packaging/velmot.nsi)
set(setup_icon_define)
set(setup_icon)
# Velmot's own icon, rendered at build time beside velmot.exe, once the tree has its drawing;
# until then the setup shows NSIS's own.
if(EXISTS ${VELMOT_SOURCE_ROOT}/packaging/velmot.svg)
  set(setup_icon ${CMAKE_BINARY_DIR}/src/app/velmot.ico)
  set(setup_icon_define -DICON=${setup_icon})
endif()
add_custom_command(
  OUTPUT ${VELMOT_SETUP} ${VELMOT_NEXT_SETUP}
  COMMAND ${VELMOT_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DPROGRAMS=${stage} -DOUTFILE=${VELMOT_SETUP}
          ${setup_icon_define} ${setup_script}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/setup-test
  COMMAND ${VELMOT_MAKENSIS} -V2 -DVERSION=${VELMOT_NEXT_VERSION} -DPROGRAMS=${stage} -DOUTFILE=${VELMOT_NEXT_SETUP}
          ${setup_icon_define} ${setup_script}
  DEPENDS ${VELMOT_RELEASE_ZIP} ${setup_script} velmot
  COMMENT "Making velmot-${PROJECT_VERSION}-setup.exe"
  VERBATIM)
add_custom_target(velmot_setup ALL DEPENDS ${VELMOT_SETUP})
