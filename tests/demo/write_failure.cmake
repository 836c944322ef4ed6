# The demo with its standard output on a full device: it must say so on
# standard error in one line and exit with status 1.
#
#   cmake -DPROGRAM=<path> [-DEMULATOR=<runner;args>] -P write_failure.cmake

execute_process(COMMAND ${EMULATOR} "${PROGRAM}"
                OUTPUT_FILE /dev/full
                ERROR_VARIABLE errors
                RESULT_VARIABLE status)

if(NOT status STREQUAL "1")
    message(FATAL_ERROR "exit status ${status} with standard output on /dev/full, expected 1")
endif()
if(NOT errors MATCHES "^raysphere: cannot write the report to standard output: [^\n]+\n$")
    message(FATAL_ERROR "expected one line naming the failed write on standard error, got:\n${errors}")
endif()
