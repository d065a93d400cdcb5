# Debian packages of the install components (cmake/install.cmake), made by CPack; scripts/package
# builds them. Three packages, as Debian splits a library:
#   libink-renderer0.2   runtime: libink_renderer.so.0.2 and the engines' shared libraries
#   libink-renderer-dev  dev: headers, the .so links, the CMake package, the pkg-config files
#   ink-renderer-tools   tools: inkr (and inkpad), which link the library statically
# so that a host application's package depends only on the run-time libraries, and one version
# of the headers can be installed while programs built against an older SONAME keep running.
# Shared-library dependencies come from dpkg-shlibdeps (dpkg-dev); what is loaded at run time
# instead of linked (the GL and EGL drivers that libepoxy opens) is listed by hand.
set(CPACK_PACKAGE_NAME ink-renderer)
set(CPACK_PACKAGE_VENDOR "ink_renderer developers")
set(CPACK_PACKAGE_CONTACT "ink_renderer developers <ink-renderer@example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
if(TARGET inkr OR TARGET inkpad)
    list(APPEND CPACK_COMPONENTS_ALL tools)
endif()
if(TARGET ink_python_core)
    list(APPEND CPACK_COMPONENTS_ALL python)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A shlibs file for the packages with shared libraries, so that packages built against them get
# their dependency from dpkg-shlibdeps in turn; ">=": later releases of one SONAME are compatible.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(ink_abi ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
# The GL engine opens libEGL (glvnd) and, through it, Mesa's EGL and its software rasterizer;
# libepoxy loads libOpenGL or libGL for the core profile.
set(ink_gl_runtime "libegl1, libegl-mesa0, libgl1-mesa-dri, libopengl0, libgl1")

# The engines the packages hold, for the descriptions.
set(ink_engines "")
set(ink_modules "ink_renderer")
set(ink_components "")
if(TARGET ink_gl_engine_shared)
    list(APPEND ink_engines "on OpenGL (headless through EGL, or on a host's context)")
    string(APPEND ink_modules ", ink_gl_engine")
    list(APPEND ink_components gl_engine)
endif()
if(TARGET ink_cpu_engine_shared)
    list(APPEND ink_engines "on the CPU (threads of its own, no GL needed)")
    string(APPEND ink_modules ", ink_cpu_engine")
    list(APPEND ink_components cpu_engine)
endif()
list(JOIN ink_engines ";\n" ink_engines)
list(JOIN ink_components " " ink_components)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libink-renderer${ink_abi})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "Digital ink renderer and its graphics engines (shared libraries)
The ink renderer turns pen strokes into triangle strips, keeps the geometry,
draws it through a graphics engine the host supplies and hit-tests strokes by
id. This package holds the library and the engines that draw with it,
${ink_engines}.")
# ldconfig runs through dpkg's trigger, once for every package that installs libraries.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers)
if(TARGET ink_gl_engine_shared)
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "${ink_gl_runtime}")
endif()

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libink-renderer-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_COMPONENT_DEV_DESCRIPTION
    "Digital ink renderer and its graphics engines (development files)
Headers, the CMake package ink_renderer (find_package(ink_renderer CONFIG
COMPONENTS ${ink_components})) and the pkg-config modules
${ink_modules}.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME ink-renderer-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${ink_gl_runtime}")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
    "Digital ink renderer's tools
inkr renders ink files (JSON, InkML, IAM) to PNG, hit-tests rectangles,
prints statistics and the tessellated geometry, and replays files as a pen
would draw them.")
if(TARGET inkpad)
    string(APPEND CPACK_COMPONENT_TOOLS_DESCRIPTION
        "\ninkpad is a drawing pad in a window (SDL2 and OpenGL): pen, highlighter,"
        "\neraser, selection, undo, and ink files opened, saved and exported.")
endif()

# The Python module links the library statically, like the tools; it is built for one Python.
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-ink-renderer)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${INK_PYTHON_DEBIAN_DEPENDS}")
# Showing an array (the README's example), and the Dask example.
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-pil, python3-dask, python3-distributed")
set(CPACK_COMPONENT_PYTHON_DESCRIPTION
    "Digital ink renderer for Python
The module ink_renderer reads ink files and Quick, Draw! data and renders
drawings into NumPy arrays on every core (render, render_many, render_iter),
tessellates strokes into triangle strips and hit-tests them.")

# Every package's copyright (the Apache License 2.0) and Debian changelog, in its own doc folder.
# The changelog's first entry is this version: a release that forgets it stops here.
set(ink_changelog ${PROJECT_SOURCE_DIR}/cmake/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ink_changelog})
file(STRINGS ${ink_changelog} ink_changelog_top LIMIT_COUNT 1)
set(ink_deb_version ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
if(NOT ink_changelog_top MATCHES "^ink-renderer \\(${ink_deb_version}\\) ")
    message(FATAL_ERROR "cmake/debian/changelog: its first entry is not ${ink_deb_version} "
                        "(\"${ink_changelog_top}\"); add an entry for this version")
endif()
execute_process(COMMAND gzip -9nc ${ink_changelog}
                OUTPUT_FILE ${PROJECT_BINARY_DIR}/changelog.Debian.gz COMMAND_ERROR_IS_FATAL ANY)
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
    string(TOUPPER ${component} upper)
    set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright
                  ${PROJECT_BINARY_DIR}/changelog.Debian.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

include(CPack)
