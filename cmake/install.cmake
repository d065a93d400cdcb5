# What a host needs to build against the shared library: the public header with the headers it
# includes, the library itself, a CMake package and a pkg-config file. Tests, the engine and the
# tools are not installed.
#
# Headers go below include/ink_renderer/ with the same relative paths as in the source tree, so
# that generic folder names such as graphics/ do not land directly in the system include folder.
include(CMakePackageConfigHelpers)

set(INK_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/ink_renderer)
set(INK_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/ink_renderer)
set(INK_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

target_include_directories(ink_renderer PUBLIC $<INSTALL_INTERFACE:${INK_INSTALL_INCLUDEDIR}>)

install(TARGETS ink_renderer EXPORT ink_renderer_targets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/ink_renderer/ink_renderer.h
        DESTINATION ${INK_INSTALL_INCLUDEDIR}/ink_renderer)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/graphics/ DESTINATION ${INK_INSTALL_INCLUDEDIR}/graphics
        FILES_MATCHING PATTERN "*.h")
install(FILES ${PROJECT_SOURCE_DIR}/zarn/ibase.h DESTINATION ${INK_INSTALL_INCLUDEDIR}/zarn)

install(EXPORT ink_renderer_targets NAMESPACE ink_renderer:: FILE ink_renderer-targets.cmake
        DESTINATION ${INK_INSTALL_CMAKEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ink_renderer-config.cmake.in
                              ${PROJECT_BINARY_DIR}/ink_renderer-config.cmake
                              INSTALL_DESTINATION ${INK_INSTALL_CMAKEDIR})
# The SONAME carries major and minor, so only the same minor version is binary compatible.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ink_renderer-config-version.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ink_renderer-config.cmake
              ${PROJECT_BINARY_DIR}/ink_renderer-config-version.cmake
        DESTINATION ${INK_INSTALL_CMAKEDIR})

if(NOT WIN32)
    file(RELATIVE_PATH INK_PC_PREFIX_FROM_PCDIR /root/${INK_INSTALL_PKGCONFIGDIR} /root)
    string(REGEX REPLACE "/$" "" INK_PC_PREFIX_FROM_PCDIR "${INK_PC_PREFIX_FROM_PCDIR}")
    configure_file(${PROJECT_SOURCE_DIR}/cmake/ink_renderer.pc.in
                   ${PROJECT_BINARY_DIR}/ink_renderer.pc @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/ink_renderer.pc DESTINATION ${INK_INSTALL_PKGCONFIGDIR})
endif()
