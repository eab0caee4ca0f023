# Host only: our zone offsets against Python's zoneinfo reading the same zone files.
if(NOT WIN32 AND TARGET velmot_calendar_zones_tests)
  find_program(VELMOT_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  target_compile_definitions(velmot_calendar_zones_tests PRIVATE
    VELMOT_PYTHON3="${VELMOT_PYTHON3}"
    VELMOT_ZONE_ORACLE="${CMAKE_CURRENT_SOURCE_DIR}/zone_oracle.py"
    VELMOT_ZONEINFO_DIR="${VELMOT_ZONEINFO_DIR}")
endif()

# Windows: under Wine the system's zone follows TZ; a zone with daylight time makes the local
# zone test compare real changes.
if(WIN32 AND TARGET velmot_calendar_zones_tests)
  set_tests_properties(velmot_calendar_zones_tests PROPERTIES ENVIRONMENT "TZ=America/New_York")
endif()
