# Runs the demo program and checks what it prints, byte for byte.
#
#   cmake -DPROGRAM=<path> -DEXPECTED=<report file> [-DEMULATOR=<runner;args>]
#         [-DLINE_END=CRLF] [-DARGS=<a;b>] -P run_demo.cmake
#
# LINE_END=CRLF expects every line feed of the report as carriage return and
# line feed, as a Windows text stream writes it.

foreach(var PROGRAM EXPECTED)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "run_demo.cmake: ${var} is not set")
    endif()
endforeach()

string(RANDOM LENGTH 8 token)
set(actual_file "${CMAKE_CURRENT_BINARY_DIR}/demo_output_${token}.txt")
execute_process(COMMAND ${EMULATOR} "${PROGRAM}" ${ARGS}
                OUTPUT_FILE "${actual_file}"
                ERROR_VARIABLE errors
                RESULT_VARIABLE status)
# Compared as hexadecimal: reading a file as text drops carriage returns.
file(READ "${actual_file}" actual)
file(READ "${actual_file}" actual_hex HEX)
file(REMOVE "${actual_file}")

file(READ "${EXPECTED}" expected)
if(LINE_END STREQUAL "CRLF")
    string(REPLACE "\n" "\r\n" expected "${expected}")
endif()
string(HEX "${expected}" expected_hex)

if(NOT status STREQUAL "0")
    message(FATAL_ERROR "exit status ${status}, expected 0; standard error:\n${errors}")
endif()
if(NOT actual_hex STREQUAL expected_hex)
    message(FATAL_ERROR "the report differs from ${EXPECTED} (line ends: ${LINE_END}):\n"
                        "${actual}\nbytes:    ${actual_hex}\nexpected: ${expected_hex}")
endif()
if(NOT errors STREQUAL "")
    message(FATAL_ERROR "unexpected output on standard error:\n${errors}")
endif()
