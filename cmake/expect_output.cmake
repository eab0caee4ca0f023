# cmake -DCOMMAND=a;b;c -DEXIT_CODE=n [-DSTDOUT=text] [-DSTDERR=text] -P expect_output.cmake
# Runs COMMAND and fails unless it ends with exactly EXIT_CODE and, where given, writes exactly
# STDOUT and STDERR (each without its last line break), so a test never passes on just any failure.
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX REPLACE "\r?\n$" "" out "${out}")
string(REGEX REPLACE "\r?\n$" "" err "${err}")
set(problems)
if(NOT code STREQUAL EXIT_CODE)
  string(APPEND problems "exit code ${code}, expected ${EXIT_CODE}\n")
endif()
if(DEFINED STDOUT AND NOT out STREQUAL STDOUT)
  string(APPEND problems "standard output:\n${out}\nexpected:\n${STDOUT}\n")
endif()
if(DEFINED STDERR AND NOT err STREQUAL STDERR)
  string(APPEND problems "standard error:\n${err}\nexpected:\n${STDERR}\n")
endif()
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
