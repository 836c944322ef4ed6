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
    # The public headers and nothing else.
    file(GLOB_RECURSE public RELATIVE "${SOURCE_DIR}/geometry/include" "${SOURCE_DIR}/geometry/include/*")
    file(GLOB_RECURSE installed RELATIVE "${work}/prefix/include" "${work}/prefix/include/*")
    list(SORT public)
    list(SORT installed)
    list(FIND installed geometry/geometry.hpp umbrella)
    if(NOT installed STREQUAL public OR umbrella EQUAL -1)
        message(FATAL_ERROR "the install's headers are [${installed}], not the public [${public}]")
    endif()
    run(${configure} "-DCMAKE_PREFIX_PATH=${work}/prefix")
elseif(MODE STREQUAL "subdirectory")
    run(${configure} "-DRAYSPHERE_SOURCE_DIR=${SOURCE_DIR}")
else()
    message(FATAL_ERROR "check_consumer.cmake: unknown MODE '${MODE}'")
endif()
run(${CMAKE_COMMAND} --build "${work}/build")
run("${work}/build/consumer")
# An internal header does not compile for a consumer.
execute_process(COMMAND ${CMAKE_COMMAND} --build "${work}/build" --target internal_header RESULT_VARIABLE status
                OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(status STREQUAL "0")
    message(FATAL_ERROR "a consumer compiled an internal header (geometry/numeric/rounding.hpp)")
elseif(NOT out MATCHES "geometry/numeric/rounding.hpp")
    message(FATAL_ERROR "internal_header failed for another reason than the missing header:\n${out}")
endif()
file(REMOVE_RECURSE "${work}")
