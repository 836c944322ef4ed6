# The command line every example program shares:
#
#   cmake -DPROGRAM=<program> -DNAME=<its name> [-DOPERANDS=<valid operands>] [-DEMULATOR=<runner>]
#         -P check_command_line.cmake
#
# --help and -h print the usage on stdout and exit 0, also after valid
# operands; an unknown option, or an output's name that starts with '-',
# prints the usage on stderr and exits 2.  None of them writes a file (the
# program runs in an empty folder, which stays empty, and OPERANDS name
# files there).

string(RANDOM LENGTH 8 token)
set(work "${CMAKE_CURRENT_BINARY_DIR}/command_line_check_${token}")
file(MAKE_DIRECTORY "${work}")

function(run)
    execute_process(COMMAND ${EMULATOR} "${PROGRAM}" ${ARGN} WORKING_DIRECTORY "${work}" RESULT_VARIABLE status
                    OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
    set(status "${status}" PARENT_SCOPE)
    set(out "${out}" PARENT_SCOPE)
    set(err "${err}" PARENT_SCOPE)
endfunction()

foreach(args "--help" "-h" "${OPERANDS};--help" "${OPERANDS};-h")
    run(${args})
    if(NOT status STREQUAL "0" OR NOT out MATCHES "^usage: ${NAME} " OR NOT out MATCHES "-h, --help" OR err)
        message(FATAL_ERROR "${NAME} ${args}: status ${status}, expected 0, the usage on stdout and nothing on "
                            "stderr; got:\n${out}\nand on stderr:\n${err}")
    endif()
endforeach()

foreach(args "--no-such-option" "-x" "-x.png;16;12" "-;16;12" "--output.ppm")
    run(${args})
    if(NOT status STREQUAL "2" OR NOT err MATCHES "usage: ${NAME} " OR NOT err MATCHES "unknown option" OR out)
        message(FATAL_ERROR "${NAME} ${args}: status ${status}, expected 2 and 'unknown option' with the usage on "
                            "stderr; got:\n${err}\nand on stdout:\n${out}")
    endif()
endforeach()

file(GLOB left "${work}/*")
if(left)
    message(FATAL_ERROR "${NAME}: a file was written: ${left}")
endif()
file(REMOVE_RECURSE "${work}")
