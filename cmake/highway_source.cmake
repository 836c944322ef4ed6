# Highway for the cross builds (RAYSPHERE_HIGHWAY_FROM_SOURCE): Debian ships
# it only as a shared library for the native architecture.  Its headers are
# the same everywhere; its run-time target selection, two source files, is
# compiled from Debian's source package (scripts/fetch-highway-source, run at
# the first configure) into the geometry library, which so needs no Highway
# library of its own.  Defines hwy::hwy as libhwy-dev's package does for the
# code that includes Highway, and hwy_runtime, the objects for geometry.

set(RAYSPHERE_HIGHWAY_SOURCE_DIR ${PROJECT_SOURCE_DIR}/build/highway-source
    CACHE PATH "Where Highway 1.0.3's Debian sources are unpacked (highway-1.0.3/), shared by the presets")

set(highway_root ${RAYSPHERE_HIGHWAY_SOURCE_DIR}/highway-1.0.3)
if(NOT EXISTS ${highway_root}/hwy/targets.cc)
    message(STATUS "raysphere: fetching Highway 1.0.3's Debian sources into ${RAYSPHERE_HIGHWAY_SOURCE_DIR}")
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch-highway-source ${RAYSPHERE_HIGHWAY_SOURCE_DIR}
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

add_library(hwy_runtime OBJECT ${highway_root}/hwy/targets.cc ${highway_root}/hwy/per_target.cc)
target_link_libraries(hwy_runtime PRIVATE hwy::hwy)
target_compile_features(hwy_runtime PRIVATE cxx_std_17)
