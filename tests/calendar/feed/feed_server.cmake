# The download test against real loopback HTTPS servers (WinHTTP under Wine): one test program,
# run by a script that makes a test certificate authority, starts the servers and stops them.
if(NOT WIN32 OR NOT TARGET velmot_calendar)
  return()
endif()
find_program(VELMOT_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
find_program(VELMOT_OPENSSL NAMES openssl HINTS /usr/bin REQUIRED)

add_executable(velmot_feed_fetch_tests ${CMAKE_CURRENT_LIST_DIR}/feed_server/feed_fetch_server_test_win32.cpp)
target_include_directories(velmot_feed_fetch_tests PRIVATE ${VELMOT_SOURCE_ROOT}/src ${VELMOT_SOURCE_ROOT}/tests)
target_link_libraries(velmot_feed_fetch_tests PRIVATE velmot_calendar crypt32 GTest::gtest)
velmot_warnings(velmot_feed_fetch_tests)
add_test(NAME velmot_feed_fetch_tests
         COMMAND ${VELMOT_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/feed_server/feed_server.py
                 --openssl ${VELMOT_OPENSSL} --wine-exec ${VELMOT_SOURCE_ROOT}/scripts/wine-exec
                 $<TARGET_FILE:velmot_feed_fetch_tests>)
set_tests_properties(velmot_feed_fetch_tests PROPERTIES TIMEOUT 900)
