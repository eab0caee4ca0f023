# The time-zone database, compiled into velmot_calendar from the source kept in the tree
# (tzdata/tzdata.zi, see scripts/update-tzdata): zic compiles it into zone files in the build
# folder, and the generator embeds those with the source's version. The zone oracle test reads
# the same compiled files.
find_program(VELMOT_ZIC NAMES zic PATHS /usr/sbin /usr/bin NO_DEFAULT_PATH REQUIRED)
# Debian's interpreter (scripts/setup installs it); the test oracles use the same one.
find_program(VELMOT_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(velmot_tzdata_zi ${CMAKE_CURRENT_LIST_DIR}/tzdata/tzdata.zi)
set(velmot_zoneinfo ${CMAKE_CURRENT_BINARY_DIR}/zoneinfo)
set(VELMOT_ZONEINFO_DIR ${velmot_zoneinfo} CACHE INTERNAL "The compiled zone files that are embedded")
set(velmot_tzdb_cpp ${CMAKE_CURRENT_BINARY_DIR}/tzdb_data.cpp)
add_custom_command(
  OUTPUT ${velmot_tzdb_cpp}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${velmot_zoneinfo}
  # Fat files hold every transition up to 2037 in the table, as Debian's own do.
  COMMAND ${VELMOT_ZIC} -b fat -d ${velmot_zoneinfo} ${velmot_tzdata_zi}
  COMMAND ${VELMOT_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/tzdb_generate.py
          ${velmot_tzdata_zi} ${velmot_zoneinfo} ${velmot_tzdb_cpp}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tzdb_generate.py ${velmot_tzdata_zi}
  COMMENT "Compiling and embedding the time-zone database"
  VERBATIM)
target_sources(velmot_calendar PRIVATE ${velmot_tzdb_cpp})
