# Shared build rules. Every folder of src/ is one static library made of its .cpp files;
# *_win32.cpp files (tests: *_test_win32.cpp) belong to the Windows build only, *_posix.cpp
# files (tests: *_test_posix.cpp, and the host-only oracles *_oracle_test.cpp) to the others.

set(VELMOT_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

# nlohmann/json is header-only and lives in /usr/include, which the cross compiler must not
# search as a whole; a folder holding only a link to it serves both builds.
set(VELMOT_JSON_INCLUDE ${CMAKE_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${VELMOT_JSON_INCLUDE})
file(CREATE_LINK /usr/include/nlohmann ${VELMOT_JSON_INCLUDE}/nlohmann SYMBOLIC)
add_library(velmot_json INTERFACE)
target_include_directories(velmot_json SYSTEM INTERFACE ${VELMOT_JSON_INCLUDE})
target_compile_definitions(velmot_json INTERFACE JSON_USE_IMPLICIT_CONVERSIONS=0)

# velmot/version.h: the project's version for the programs' code.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${CMAKE_BINARY_DIR}/generated/velmot/version.h @ONLY)
add_library(velmot_version INTERFACE)
target_include_directories(velmot_version INTERFACE ${CMAKE_BINARY_DIR}/generated)

function(velmot_warnings target)
  # C and C++ only: the resource compiler of a program takes none of these.
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:C,CXX>:-Wall -Wextra -Wpedantic -Wshadow -Werror>)
  # GCC 12 at -O2 reports std::string members of a std::variant built from a temporary as "may be
  # used uninitialized" (a known false positive of its inliner); the certain case, -Wuninitialized,
  # stays an error. Debug builds never run that analysis.
  target_compile_options(${target} PRIVATE
    $<$<AND:$<COMPILE_LANG_AND_ID:CXX,GNU>,$<NOT:$<CONFIG:Debug>>>:-Wno-maybe-uninitialized>)
endfunction()

# Keeps the sources that belong to this build.
function(velmot_platform_sources out)
  set(kept)
  foreach(f ${ARGN})
    get_filename_component(stem ${f} NAME_WE)
    if(stem MATCHES "_win32$")
      if(WIN32)
        list(APPEND kept ${f})
      endif()
    elseif(stem MATCHES "_posix$|_oracle_test$")
      if(NOT WIN32)
        list(APPEND kept ${f})
      endif()
    else()
      list(APPEND kept ${f})
    endif()
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# Stops the configure when `user` names a velmot_* library that does not exist (a misspelt name,
# or a folder without code yet, or one added after `user`), so a wrong name never turns into a
# plain "-lvelmot_..." that fails much later at link time. Other names (Windows and system
# libraries, imported targets) pass through.
function(velmot_check_libraries user)
  foreach(lib ${ARGN})
    if(lib MATCHES "^velmot_" AND NOT TARGET ${lib})
      message(FATAL_ERROR "${user} names the library ${lib}, which does not exist (yet): its folder is missing, "
                          "has no code for this build, or is added after ${user}")
    endif()
  endforeach()
endfunction()

# velmot_folder_library(NAME [LIBS ...] [EXCLUDE file ...] [FOLDERS sub ...]): library velmot_NAME
# from this folder and the named subfolders.
function(velmot_folder_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;EXCLUDE;FOLDERS" ${ARGN})
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(sub ${ARG_FOLDERS})
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
  endforeach()
  file(GLOB all CONFIGURE_DEPENDS ${patterns})
  foreach(x ${ARG_EXCLUDE})
    list(REMOVE_ITEM all ${CMAKE_CURRENT_SOURCE_DIR}/${x})
  endforeach()
  velmot_platform_sources(srcs ${all})
  if(NOT srcs)
    return()  # a folder whose code has not arrived yet
  endif()
  velmot_check_libraries(velmot_${name} ${ARG_LIBS})
  add_library(velmot_${name} STATIC ${srcs})
  target_include_directories(velmot_${name} PUBLIC ${VELMOT_SOURCE_ROOT}/src)
  target_link_libraries(velmot_${name} PUBLIC ${ARG_LIBS})
  velmot_warnings(velmot_${name})
  set_property(GLOBAL APPEND PROPERTY VELMOT_LIBRARIES velmot_${name})
endfunction()

# velmot_glob_programs(SUFFIX LIBS ...): one program per <name>_SUFFIX.cpp of this folder,
# linked with every velmot library (static, so each takes only what it uses).
function(velmot_glob_programs suffix)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  get_property(libs GLOBAL PROPERTY VELMOT_LIBRARIES)
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_${suffix}.cpp)
  foreach(f ${all})
    get_filename_component(name ${f} NAME_WE)
    add_executable(${name} ${f})
    target_include_directories(${name} PRIVATE ${VELMOT_SOURCE_ROOT}/src ${VELMOT_SOURCE_ROOT}/tests)
    target_link_libraries(${name} PRIVATE ${libs} ${ARG_LIBS})
    velmot_warnings(${name})
    list(APPEND made ${name})
  endforeach()
  set(VELMOT_PROGRAMS ${made} PARENT_SCOPE)
endfunction()

# velmot_test_program(NAME LIBS ... [SOURCES ...]): one test program, one ctest test. Without
# SOURCES it takes every *_test.cpp, *_test_win32.cpp and *_test_posix.cpp of this folder that
# belongs to this build.
function(velmot_test_program name)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(all ${ARG_SOURCES})
  else()
    file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/*_test_win32.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*_test_posix.cpp)
  endif()
  velmot_platform_sources(srcs ${all})
  if(NOT srcs)
    return()
  endif()
  velmot_check_libraries(${name} ${ARG_LIBS})
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${VELMOT_SOURCE_ROOT}/src ${VELMOT_SOURCE_ROOT}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    VELMOT_FIXTURES="${VELMOT_SOURCE_ROOT}/tests/fixtures")
  velmot_warnings(${name})
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()

# velmot_subdirectories(a b c ...): adds those that exist, so folders arrive one by one.
macro(velmot_subdirectories)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endmacro()

# velmot_shipped_program(TARGET): a Windows program that a user gets. In an optimised build with
# debug information (the windows preset) the information moves into TARGET.exe.debug beside it,
# kept for reading crash reports, and the program is stripped and points to that file.
function(velmot_shipped_program target)
  if(NOT WIN32 OR NOT CMAKE_BUILD_TYPE STREQUAL "Release")
    return()
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE_NAME:${target}> $<TARGET_FILE_NAME:${target}>.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug
            $<TARGET_FILE_NAME:${target}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    VERBATIM)
endfunction()
