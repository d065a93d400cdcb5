# What a user of the project gets from `cmake --install` (and from the Debian packages, which
# are made of the same rules, see cmake/package.cmake): one CMake package, ink_renderer, with a
# component per shared library, and the programs.
#
#   ink_renderer::ink_renderer  the library (always)           pkg-config ink_renderer
#   ink_renderer::gl_engine     the OpenGL engine              pkg-config ink_gl_engine
#   ink_renderer::cpu_engine    the CPU engine                 pkg-config ink_cpu_engine
#   bin/inkr, bin/inkpad        the programs, when built
#
# Headers go below include/ink_renderer/ with the same relative paths as in the source tree
# ("ink_renderer/ink_renderer.h", "engines/gl/gl_engine.h"), so that generic folder names such as
# graphics/ do not land directly in the system include folder.
#
# Every file belongs to one install component, which the Debian packaging turns into a package:
# runtime (the shared libraries with their SONAME links), dev (headers, the .so links, the CMake
# package and the pkg-config files) and tools (the programs). The host kit (host/) is not
# installed: see README.md, "Installing".
include(CMakePackageConfigHelpers)

set(INK_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/ink_renderer)
set(INK_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/ink_renderer)
set(INK_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
# The pkg-config files find the prefix relative to their own folder, so an installed tree can be
# moved (a temporary prefix, a scratch root of unpacked packages).
file(RELATIVE_PATH INK_PC_PREFIX_FROM_PCDIR /root/${INK_INSTALL_PKGCONFIGDIR} /root)
string(REGEX REPLACE "/$" "" INK_PC_PREFIX_FROM_PCDIR "${INK_PC_PREFIX_FROM_PCDIR}")

# A shared library of the package: TARGET is built by the project, COMPONENT names it in the
# CMake package (ink_renderer::COMPONENT) and its export file; LIBRARY is its file name without
# lib and .so, which is also the pkg-config module's name.
function(ink_install_shared_library target component library description)
    install(TARGETS ${target} EXPORT ink_renderer_${component}_targets
            RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
            LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
            ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
    if(component STREQUAL "ink_renderer")
        set(targets_file ink_renderer-targets.cmake)
    else()
        set(targets_file ink_renderer-${component}-targets.cmake)
    endif()
    install(EXPORT ink_renderer_${component}_targets NAMESPACE ink_renderer::
            FILE ${targets_file} DESTINATION ${INK_INSTALL_CMAKEDIR} COMPONENT dev)
    if(NOT WIN32)
        set(INK_PC_NAME ${library})
        set(INK_PC_DESCRIPTION "${description}")
        configure_file(${PROJECT_SOURCE_DIR}/cmake/ink_renderer.pc.in
                       ${PROJECT_BINARY_DIR}/${library}.pc @ONLY)
        install(FILES ${PROJECT_BINARY_DIR}/${library}.pc DESTINATION ${INK_INSTALL_PKGCONFIGDIR}
                COMPONENT dev)
    endif()
    if(NOT component STREQUAL "ink_renderer")
        set_property(GLOBAL APPEND PROPERTY INK_INSTALLED_COMPONENTS ${component})
    endif()
endfunction()

# An engine: its folder builds the internal static library STATIC_TARGET (which the project's
# tests and tools link, internals included); here the same objects become a shared library of
# its own SONAME that exports only what HEADER declares: the names listed in the folder's
# exports.map. MACRO is the prefix of the export macro in HEADER (MACRO_API, switched by
# MACRO_BUILDING_SHARED and MACRO_STATIC). Nothing happens when the engine is not built.
function(ink_install_engine component static_target macro header)
    # Without shared libraries (WebAssembly) a host links the engine's static library directly.
    get_property(shared_libraries GLOBAL PROPERTY TARGET_SUPPORTS_SHARED_LIBS)
    if(NOT TARGET ${static_target} OR NOT shared_libraries)
        return()
    endif()
    get_filename_component(folder ${PROJECT_SOURCE_DIR}/${header} DIRECTORY)
    if(NOT EXISTS ${folder}/exports.map)
        message(STATUS "${static_target} is not installed: ${folder}/exports.map, the list of "
                       "its exports, is missing")
        return()
    endif()
    set(shared ${static_target}_shared)
    target_compile_definitions(${static_target} PRIVATE ${macro}_BUILDING_SHARED
                                                INTERFACE ${macro}_STATIC)
    add_library(${shared} SHARED $<TARGET_OBJECTS:${static_target}>)
    add_library(ink_renderer::${component} ALIAS ${shared})
    # The static library brings the link dependencies (libepoxy, ...); its objects are all in
    # already, so the linker takes nothing from it twice.
    target_link_libraries(${shared} PRIVATE ${static_target})
    target_include_directories(${shared} INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
                                                   $<INSTALL_INTERFACE:${INK_INSTALL_INCLUDEDIR}>)
    target_compile_features(${shared} INTERFACE cxx_std_20)
    set_target_properties(${shared} PROPERTIES
        OUTPUT_NAME ${static_target} EXPORT_NAME ${component}
        VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
    if(NOT WIN32 AND NOT APPLE AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_link_options(${shared} PRIVATE "LINKER:--version-script=${folder}/exports.map")
        set_property(TARGET ${shared} APPEND PROPERTY LINK_DEPENDS ${folder}/exports.map)
    endif()
    ink_install_shared_library(${shared} ${component} ${static_target} "${ARGN}")
    get_filename_component(header_folder ${header} DIRECTORY)
    install(FILES ${PROJECT_SOURCE_DIR}/${header}
            DESTINATION ${INK_INSTALL_INCLUDEDIR}/${header_folder} COMPONENT dev)
endfunction()

# A program into bin/, when it is built.
function(ink_install_program target)
    if(TARGET ${target})
        install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
    endif()
endfunction()

# The library: the public header with the headers it includes.
target_include_directories(ink_renderer PUBLIC $<INSTALL_INTERFACE:${INK_INSTALL_INCLUDEDIR}>)
ink_install_shared_library(ink_renderer ink_renderer ink_renderer
    "Digital ink tessellation, geometry keeping, drawing and hit testing")
install(FILES ${PROJECT_SOURCE_DIR}/ink_renderer/ink_renderer.h
        DESTINATION ${INK_INSTALL_INCLUDEDIR}/ink_renderer COMPONENT dev)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/graphics/ DESTINATION ${INK_INSTALL_INCLUDEDIR}/graphics
        COMPONENT dev FILES_MATCHING PATTERN "*.h")
install(FILES ${PROJECT_SOURCE_DIR}/zarn/ibase.h DESTINATION ${INK_INSTALL_INCLUDEDIR}/zarn
        COMPONENT dev)

# The engines and programs; each line does nothing while its target is not built.
ink_install_engine(gl_engine ink_gl_engine INK_GL_ENGINE engines/gl/gl_engine.h
    "The ink renderer's graphics engine on OpenGL 3.3 (headless through EGL, or a host's context)")
ink_install_engine(cpu_engine ink_cpu_engine INK_CPU_ENGINE engines/cpu/cpu_engine.h
    "The ink renderer's graphics engine on the CPU")
ink_install_program(inkr)
ink_install_program(inkpad)
include(${PROJECT_SOURCE_DIR}/cmake/man_pages.cmake)

get_property(INK_COMPONENTS GLOBAL PROPERTY INK_INSTALLED_COMPONENTS)
list(JOIN INK_COMPONENTS ", " INK_COMPONENTS)
if(NOT INK_COMPONENTS)
    set(INK_COMPONENTS "none")
endif()
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ink_renderer-config.cmake.in
                              ${PROJECT_BINARY_DIR}/ink_renderer-config.cmake
                              INSTALL_DESTINATION ${INK_INSTALL_CMAKEDIR})
# The SONAMEs carry major and minor, so only the same minor version is binary compatible.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ink_renderer-config-version.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ink_renderer-config.cmake
              ${PROJECT_BINARY_DIR}/ink_renderer-config-version.cmake
        DESTINATION ${INK_INSTALL_CMAKEDIR} COMPONENT dev)

# The ABI report (abidw, tests/foundation/abi_check.cmake) needs every class that crosses the
# boundary described in full, the host's and the engine's interfaces included: their vtables are
# part of the ABI. GCC otherwise describes a class only in the object that emits its vtable,
# which for interfaces the library only calls is none. Debug information only; code is unchanged.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(ink_renderer_objects PRIVATE -femit-class-debug-always)
    foreach(engine IN ITEMS ink_gl_engine ink_cpu_engine)
        if(TARGET ${engine}_shared)
            target_compile_options(${engine} PRIVATE -femit-class-debug-always)
        endif()
    endforeach()
endif()
