# Builds and runs tests/consumer against raysphere.
#
#   cmake -DMODE=install|subdirectory -DSOURCE_DIR=<raysphere> -DBUILD_DIR=<its build>
#         -DGENERATOR=<generator> -DCXX=<compiler> -DCONFIG=<build type>
#         [-DCXX_FLAGS=...] [-DLINKER_FLAGS=...] -P check_consumer.cmake
#
# MODE=install installs BUILD_DIR into a fresh prefix and finds it there;
# MODE=subdirectory adds SOURCE_DIR to the consumer's own build.

string(RANDOM LENGTH 8 token)
set(work "${CMAKE_CURRENT_BINARY_DIR}/consumer_${MODE}_${token}")
file(REMOVE_RECURSE "${work}")

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT status STREQUAL "0")
        message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}")
    endif()
endfunction()

set(configure ${CMAKE_COMMAND} -S "${SOURCE_DIR}/tests/consumer" -B "${work}/build" -G "${GENERATOR}"
              "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_BUILD_TYPE=${CONFIG}" "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
              "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
if(MODE STREQUAL "install")
    run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${work}/prefix" --config "${CONFIG}")
    foreach(installed include/geometry/geometry.hpp)
        if(NOT EXISTS "${work}/prefix/${installed}")
            message(FATAL_ERROR "the install has no ${installed}")
        endif()
    endforeach()
    run(${configure} "-DCMAKE_PREFIX_PATH=${work}/prefix")
elseif(MODE STREQUAL "subdirectory")
    run(${configure} "-DRAYSPHERE_SOURCE_DIR=${SOURCE_DIR}")
else()
    message(FATAL_ERROR "check_consumer.cmake: unknown MODE '${MODE}'")
endif()
run(${CMAKE_COMMAND} --build "${work}/build")
run("${work}/build/consumer")
file(REMOVE_RECURSE "${work}")
