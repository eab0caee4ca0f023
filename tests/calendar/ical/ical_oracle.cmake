# Host only: our recurrence sets against python-dateutil and libical on the same rules.
if(NOT WIN32 AND TARGET velmot_calendar_ical_tests)
  # Debian's interpreter, whose python3-dateutil scripts/setup installs.
  find_program(VELMOT_ICAL_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(VELMOT_LIBICAL REQUIRED IMPORTED_TARGET libical)
  target_link_libraries(velmot_calendar_ical_tests PRIVATE PkgConfig::VELMOT_LIBICAL)
  target_compile_definitions(velmot_calendar_ical_tests PRIVATE
    VELMOT_ICAL_PYTHON3="${VELMOT_ICAL_PYTHON3}"
    VELMOT_RRULE_ORACLE="${CMAKE_CURRENT_LIST_DIR}/rrule_oracle.py")
endif()
