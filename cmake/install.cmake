# Installs the public header, the static library and a CMake package, so that
# another project can find_package(raysphere CONFIG REQUIRED) and link
# raysphere::geometry.

include(CMakePackageConfigHelpers)

set(RAYSPHERE_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/raysphere
    CACHE STRING "Where the raysphere CMake package is installed")

install(TARGETS geometry EXPORT raysphere-targets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/geometry/geometry.hpp ${PROJECT_SOURCE_DIR}/geometry/sphere_tree.hpp DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/geometry)
install(EXPORT raysphere-targets NAMESPACE raysphere:: DESTINATION ${RAYSPHERE_INSTALL_CMAKEDIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/raysphere-config.cmake.in
                              ${PROJECT_BINARY_DIR}/raysphere-config.cmake
                              INSTALL_DESTINATION ${RAYSPHERE_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/raysphere-config-version.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/raysphere-config.cmake ${PROJECT_BINARY_DIR}/raysphere-config-version.cmake
        DESTINATION ${RAYSPHERE_INSTALL_CMAKEDIR})

if(TARGET raysphere)
    install(TARGETS raysphere RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
