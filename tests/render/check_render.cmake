# Checks of the render example.
#
#   cmake -DRENDER=<render> -DMODE=<mode> [...] -P check_render.cmake
#
# MODE=pixels    -DPNG_PIXELS=<png_pixels> -DEXPECTED=<file with a SHA-256>: a
#                96 x 72 image decodes to exactly the expected pixels.
# MODE=arguments bad arguments give a usage line and exit status 2, a name
#                that does not end in .png included.
# MODE=unwritable a path that cannot be written gives an error, a non-zero
#                status and no file left behind.

string(RANDOM LENGTH 8 token)
set(work "${CMAKE_CURRENT_BINARY_DIR}/render_check_${token}")
file(MAKE_DIRECTORY "${work}")

function(run_render)
    execute_process(COMMAND "${RENDER}" ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(status "${status}" PARENT_SCOPE)
    set(err "${err}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "pixels")
    run_render("${work}/ball.png" 96 72)
    if(NOT status STREQUAL "0")
        message(FATAL_ERROR "render failed with status ${status}: ${err}")
    endif()
    execute_process(COMMAND "${PNG_PIXELS}" "${work}/ball.png" "${work}/ball.rgb"
                    RESULT_VARIABLE status OUTPUT_VARIABLE size ERROR_VARIABLE err)
    if(NOT status STREQUAL "0" OR NOT size STREQUAL "96 72\n")
        message(FATAL_ERROR "the PNG does not decode as 96 x 72 RGB (${size}): ${err}")
    endif()
    file(SHA256 "${work}/ball.rgb" actual)
    file(STRINGS "${EXPECTED}" expected LIMIT_COUNT 1 REGEX "^[0-9a-f]+$")
    if(NOT actual STREQUAL expected)
        message(FATAL_ERROR "the pixels' SHA-256 is ${actual}, expected ${expected} (${EXPECTED})")
    endif()

elseif(MODE STREQUAL "arguments")
    foreach(args "" "${work}/a.png;800" "${work}/a.png;0;10" "${work}/a.png;10;x" "${work}/a.png;-5;10"
                 "${work}/a.png;20000;10" "${work}/a.png;1;2;3" "${work}/a.txt" "${work}/a.ppm" "${work}/a.png.tmp"
                 "${work}/a")
        run_render(${args})
        if(NOT status STREQUAL "2" OR NOT err MATCHES "usage: render <output.png>")
            message(FATAL_ERROR "render ${args}: status ${status}, expected 2 and a usage line; got:\n${err}")
        endif()
    endforeach()
    file(GLOB left "${work}/*")
    if(left)
        message(FATAL_ERROR "bad arguments left files behind: ${left}")
    endif()

elseif(MODE STREQUAL "unwritable")
    # No such folder; and a folder in place of the file, where the finished
    # image cannot be moved into place.
    file(MAKE_DIRECTORY "${work}/taken.png")
    foreach(target "${work}/missing/ball.png" "${work}/taken.png")
        run_render("${target}" 16 12)
        if(status STREQUAL "0" OR NOT err MATCHES "^render: cannot ")
            message(FATAL_ERROR "render ${target}: status ${status}, expected an error; got:\n${err}")
        endif()
    endforeach()
    file(GLOB_RECURSE left "${work}/*")
    if(left)
        message(FATAL_ERROR "a failed write left files behind: ${left}")
    endif()

else()
    message(FATAL_ERROR "check_render.cmake: unknown MODE '${MODE}'")
endif()

file(REMOVE_RECURSE "${work}")
