# The WebAssembly build (emcmake): the library, the host kit's readers and the OpenGL engine in
# its WebGL 2 dialect, linked into the module of web/. What needs a desktop (EGL, the inkr tool,
# GoogleTest) or threads (the CPU engine) is left out; its tests run in the native build, which
# drives this one (web/CMakeLists.txt).

set(BUILD_TESTING OFF CACHE BOOL "The native build runs the tests" FORCE)
set(INK_BUILD_GL_ENGINE ON CACHE BOOL "The OpenGL engine speaks WebGL 2 here" FORCE)
set(INK_BUILD_CPU_ENGINE OFF CACHE BOOL "A page draws with WebGL" FORCE)
set(INK_BUILD_TOOLS OFF CACHE BOOL "inkr is a native program" FORCE)
set(INK_BUILD_BENCH OFF CACHE BOOL "" FORCE)
set(INK_BUILD_FUZZ OFF CACHE BOOL "" FORCE)

# The library throws and catches (the vertex budget signal is absorbed inside intake), so C++
# exceptions are compiled in everywhere; emscripten disables catching by default.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

# 128-bit SIMD for the loops the compiler can vectorise (a few per cent on the tessellation).
# Lanes compute what the scalar operations would, and without -ffp-contract or fast-math nothing
# is fused or reordered: web.wasm_geometry_equals_native checks the vertices bit for bit. Every
# browser with WebGL 2 that runs the module's exceptions has it.
add_compile_options(-msimd128)
add_link_options(-msimd128)

# Header-only dependencies come from Debian's packages in /usr/include. That folder cannot be put
# on the include path whole (its C library headers would shadow emscripten's), so the two trees
# needed are linked into a folder of their own.
set(ink_debian_headers ${CMAKE_BINARY_DIR}/debian-headers)
file(MAKE_DIRECTORY ${ink_debian_headers})
foreach(tree boost nlohmann)
    if(NOT EXISTS /usr/include/${tree})
        message(FATAL_ERROR "/usr/include/${tree} is missing: run scripts/deps")
    endif()
    file(CREATE_LINK /usr/include/${tree} ${ink_debian_headers}/${tree} SYMBOLIC)
endforeach()

# find_package(Boost) of the library's CMakeLists finds this instead of the native package,
# which emscripten's toolchain hides.
set(ink_boost_config ${CMAKE_BINARY_DIR}/boost-config)
file(WRITE ${ink_boost_config}/BoostConfig.cmake
     "if(NOT TARGET Boost::headers)\n"
     "    add_library(Boost::headers INTERFACE IMPORTED)\n"
     "    set_target_properties(Boost::headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES\n"
     "                          \"${ink_debian_headers}\")\n"
     "endif()\n"
     "set(Boost_FOUND TRUE)\n")
file(WRITE ${ink_boost_config}/BoostConfigVersion.cmake
     "set(PACKAGE_VERSION 1.74.0)\n"
     "set(PACKAGE_VERSION_COMPATIBLE TRUE)\n")
set(Boost_DIR ${ink_boost_config} CACHE PATH "Boost headers for the WebAssembly build" FORCE)
