# Highway for the cross builds and the web preset (RAYSPHERE_HIGHWAY_FROM_SOURCE): Debian ships
# it only as a shared library for the native architecture.  Its headers are
# the same everywhere; its run-time target selection, two source files, is
# compiled from Debian's source package (scripts/fetch-highway-source, run at
# the first configure) into the geometry library, which so needs no Highway
# library of its own.  Defines hwy::hwy as libhwy-dev's package does for the
# code that includes Highway, and hwy_runtime, the objects for geometry.

set(RAYSPHERE_HIGHWAY_SOURCE_DIR ${PROJECT_SOURCE_DIR}/build/highway-source
    CACHE PATH "Where Highway's Debian sources are unpacked (highway-<version>/), shared by the presets")
# 1.0.3, bookworm's, everywhere but the web preset, which takes trixie's
# 1.2.0: 1.0.3's WebAssembly SIMD128 target has no lanes of double, which the
# kernel computes in.
set(RAYSPHERE_HIGHWAY_SOURCE_VERSION 1.0.3 CACHE STRING "The Debian source package of Highway to compile: 1.0.3 or 1.2.0")

set(highway_root ${RAYSPHERE_HIGHWAY_SOURCE_DIR}/highway-${RAYSPHERE_HIGHWAY_SOURCE_VERSION})
if(NOT EXISTS ${highway_root}/hwy/targets.cc)
    message(STATUS "raysphere: fetching Highway ${RAYSPHERE_HIGHWAY_SOURCE_VERSION}'s Debian sources into "
                   "${RAYSPHERE_HIGHWAY_SOURCE_DIR}")
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch-highway-source ${RAYSPHERE_HIGHWAY_SOURCE_DIR}
                            ${RAYSPHERE_HIGHWAY_SOURCE_VERSION}
                    RESULT_VARIABLE fetch_result)
    if(NOT fetch_result EQUAL 0)
        message(FATAL_ERROR "raysphere: could not fetch Highway's sources (scripts/fetch-highway-source, "
                            "which needs root and Debian's dpkg-dev)")
    endif()
endif()

add_library(hwy::hwy INTERFACE IMPORTED)
# HWY_STATIC_DEFINE: no DLL import or export markings.
set_target_properties(hwy::hwy PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${highway_root}
                                          INTERFACE_COMPILE_DEFINITIONS HWY_STATIC_DEFINE)

set(runtime_sources ${highway_root}/hwy/targets.cc ${highway_root}/hwy/per_target.cc)
# 1.2.0 moved its abort handler out of targets.cc.
if(EXISTS ${highway_root}/hwy/abort.cc)
    list(APPEND runtime_sources ${highway_root}/hwy/abort.cc)
endif()
add_library(hwy_runtime OBJECT ${runtime_sources})
target_link_libraries(hwy_runtime PRIVATE hwy::hwy)
target_compile_features(hwy_runtime PRIVATE cxx_std_17)
