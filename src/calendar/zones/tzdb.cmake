# The time-zone database, compiled into velmot_calendar from the system's zone files (Debian's
# tzdata) when the build is configured or tzdata.zi changes.
set(VELMOT_ZONEINFO_DIR /usr/share/zoneinfo CACHE PATH "Compiled IANA zone files to embed")
# Debian's interpreter (scripts/setup installs it); the test oracles use the same one.
find_program(VELMOT_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(velmot_tzdb_cpp ${CMAKE_CURRENT_BINARY_DIR}/tzdb_data.cpp)
add_custom_command(
  OUTPUT ${velmot_tzdb_cpp}
  COMMAND ${VELMOT_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/tzdb_generate.py
          ${VELMOT_ZONEINFO_DIR} ${velmot_tzdb_cpp}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tzdb_generate.py ${VELMOT_ZONEINFO_DIR}/tzdata.zi
  COMMENT "Embedding the time-zone database"
  VERBATIM)
target_sources(velmot_calendar PRIVATE ${velmot_tzdb_cpp})
