# Checks of the scene example.
#
#   cmake -DSCENE=<scene> [-DEMULATOR=<runner>] [-DTHREADS=<n>] -DMODE=<mode> [...] -P check_scene.cmake
#
# THREADS, when given, is passed as --threads to every picture the checks
# render (a runner that cannot run threads side by side needs 1).
#
# MODE=pixels     -DEXPECTED=<file with a SHA-256>: a 64 x 48 picture of 4
#                 samples per pixel, written as a PPM file, has exactly the
#                 expected bytes.
# MODE=threads    -DEXPECTED=<file>: the same picture with 1 and 3 threads has the
#                 expected bytes, and a field of 3,000 spheres through the tree
#                 has the same bytes with 1 and 3 threads; with stderr not a
#                 terminal, nothing is printed there.
# MODE=field      -DSPHERES=<n> "-DSIZE=<width>;<height>;<samples>" -DEXPECTED=<file>:
#                 the field of n spheres through the tree, written as a PPM
#                 file, has exactly the expected bytes (the scene page's
#                 pictures, web/tests/browser_test.mjs, are held to the same).
# MODE=arguments  bad arguments give a usage line and exit status 2.
# MODE=unwritable a path that cannot be written gives an error, status 1 and
#                 no file left behind.

string(RANDOM LENGTH 8 token)
set(work "${CMAKE_CURRENT_BINARY_DIR}/scene_check_${token}")
file(MAKE_DIRECTORY "${work}")

set(threads_option "")
if(THREADS)
    set(threads_option --threads ${THREADS})
endif()

function(run_scene)
    execute_process(COMMAND ${EMULATOR} "${SCENE}" ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out
                    ERROR_VARIABLE err)
    set(status "${status}" PARENT_SCOPE)
    set(err "${err}" PARENT_SCOPE)
endfunction()

# Runs scene with the arguments after `picture`, the path it writes, and
# checks that it succeeds and that the picture's SHA-256 is EXPECTED's.
function(expect_picture picture)
    run_scene(${ARGN})
    if(NOT status STREQUAL "0")
        message(FATAL_ERROR "scene ${ARGN} failed with status ${status}: ${err}")
    endif()
    file(SHA256 "${picture}" actual)
    file(STRINGS "${EXPECTED}" expected LIMIT_COUNT 1 REGEX "^[0-9a-f]+$")
    if(NOT actual STREQUAL expected)
        message(FATAL_ERROR "the PPM file's SHA-256 is ${actual}, expected ${expected} (${EXPECTED})")
    endif()
endfunction()

if(MODE STREQUAL "pixels")
    expect_picture("${work}/scene.ppm" ${threads_option} "${work}/scene.ppm" 64 48 4)

elseif(MODE STREQUAL "threads")
    file(STRINGS "${EXPECTED}" expected LIMIT_COUNT 1 REGEX "^[0-9a-f]+$")
    foreach(threads 1 3)
        run_scene(--threads ${threads} "${work}/scene.ppm" 64 48 4)
        file(SHA256 "${work}/scene.ppm" actual)
        if(NOT status STREQUAL "0" OR NOT actual STREQUAL expected)
            message(FATAL_ERROR "scene --threads ${threads}: status ${status}, SHA-256 ${actual}, expected ${expected}")
        endif()
        run_scene(--spheres 3000 --threads ${threads} "${work}/field_${threads}.ppm" 48 32 2)
        if(NOT status STREQUAL "0" OR err)
            message(FATAL_ERROR "scene --spheres 3000 --threads ${threads}: status ${status}, expected 0 and "
                                "nothing on stderr; got: ${err}")
        endif()
    endforeach()
    file(SHA256 "${work}/field_1.ppm" one)
    file(SHA256 "${work}/field_3.ppm" three)
    if(NOT one STREQUAL three)
        message(FATAL_ERROR "the field through the tree differs between 1 and 3 threads")
    endif()

elseif(MODE STREQUAL "field")
    expect_picture("${work}/field.ppm" ${threads_option} --spheres ${SPHERES} "${work}/field.ppm" ${SIZE})

elseif(MODE STREQUAL "arguments")
    foreach(args "" "${work}/a.ppm;800" "${work}/a.ppm;0;10" "${work}/a.ppm;10;x" "${work}/a.ppm;-5;10"
                 "${work}/a.ppm;20000;10" "${work}/a.ppm;4;3;0" "${work}/a.ppm;4;3;5000" "${work}/a.ppm;4;3;2x"
                 "${work}/a.ppm;1;2;3;4" "${work}/a.jpg" "${work}/a.ppm.partial" "--threads;0;${work}/a.ppm"
                 "--spheres;x;${work}/a.ppm" "--colour;2;${work}/a.ppm" "--threads;2000;${work}/a.ppm"
                 "--threads" "--spheres;10")
        run_scene(${args})
        if(NOT status STREQUAL "2" OR NOT err MATCHES "usage: scene \\[--threads N\\] \\[--spheres N\\] <output.ppm|output.png>")
            message(FATAL_ERROR "scene ${args}: status ${status}, expected 2 and a usage line; got:\n${err}")
        endif()
    endforeach()
    file(GLOB left "${work}/*")
    if(left)
        message(FATAL_ERROR "bad arguments left files behind: ${left}")
    endif()

elseif(MODE STREQUAL "unwritable")
    # No such folder; and a folder in place of the file, where the finished
    # picture cannot be moved into place.
    file(MAKE_DIRECTORY "${work}/taken.ppm")
    foreach(target "${work}/missing/scene.ppm" "${work}/taken.ppm")
        run_scene(${threads_option} "${target}" 8 6 1)
        if(NOT status STREQUAL "1" OR NOT err MATCHES "^scene: cannot ")
            message(FATAL_ERROR "scene ${target}: status ${status}, expected 1 and an error; got:\n${err}")
        endif()
    endforeach()
    file(GLOB_RECURSE left "${work}/*")
    if(left)
        message(FATAL_ERROR "a failed write left files behind: ${left}")
    endif()

else()
    message(FATAL_ERROR "check_scene.cmake: unknown MODE '${MODE}'")
endif()

file(REMOVE_RECURSE "${work}")
