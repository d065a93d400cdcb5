# Installs the build (BUILD_DIR) into a fresh prefix below WORK_DIR, checks that only the library's
# files arrived, then builds and runs the consumer project (CONSUMER_DIR) against it, once through
# find_package and, when PKG_CONFIG is given, once through pkg-config.
# Also expects: CXX, CXX_FLAGS, LINKER_FLAGS, GENERATOR, MAKE_PROGRAM, BUILD_TYPE, OBJDUMP.

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        string(REPLACE ";" " " shown "${ARGN}")
        message(FATAL_ERROR "failed (${result}): ${shown}\n${out}\n${err}")
    endif()
    set(output "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --config ${BUILD_TYPE})

# Only headers, the library with its links, the package files and the pkg-config file.
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${prefix} ${prefix}/*)
set(libraries "")
foreach(path IN LISTS installed)
    if(path MATCHES "^include/ink_renderer/(ink_renderer/ink_renderer|zarn/ibase|graphics/[a-z0-9_]+)\\.h$"
       OR path MATCHES "^lib[^/]*(/[^/]+)?/cmake/ink_renderer/ink_renderer-[a-z-]+\\.cmake$"
       OR path MATCHES "^lib[^/]*(/[^/]+)?/pkgconfig/ink_renderer\\.pc$")
        continue()
    elseif(path MATCHES "^(lib[^/]*(/[^/]+)?)/libink_renderer\\.so(\\.[0-9]+)*$")
        set(libdir ${CMAKE_MATCH_1})
        list(APPEND libraries ${path})
    else()
        message(FATAL_ERROR "installed a file a host does not need: ${path}")
    endif()
endforeach()
foreach(header ink_renderer/ink_renderer.h zarn/ibase.h graphics/graphics.h)
    if(NOT EXISTS ${prefix}/include/ink_renderer/${header})
        message(FATAL_ERROR "header not installed: ${header}")
    endif()
endforeach()
if(NOT libraries)
    message(FATAL_ERROR "the shared library was not installed:\n${installed}")
endif()

# The SONAME is versioned, and the installed links resolve it.
run(${OBJDUMP} -p ${prefix}/${libdir}/libink_renderer.so)
if(NOT output MATCHES "SONAME +(libink_renderer\\.so\\.[0-9]+(\\.[0-9]+)?)\n")
    message(FATAL_ERROR "no versioned SONAME:\n${output}")
endif()
if(NOT EXISTS ${prefix}/${libdir}/${CMAKE_MATCH_1})
    message(FATAL_ERROR "the SONAME ${CMAKE_MATCH_1} is not installed")
endif()

set(expected "bundles: 0\nbundle 0: out of range\nempty configuration: invalid argument\n"
             "renderer: 3 effects, 1 vertex buffer of 16384 bytes\n"
             "budget stop absorbed: 0 bundles\n")
string(JOIN "" expected ${expected})

# find_package, as a host's CMake project uses it.
set(build ${WORK_DIR}/consumer)
run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${build} -G ${GENERATOR}
    -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_CXX_COMPILER=${CXX}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}"
    -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
file(STRINGS ${build}/CMakeCache.txt found REGEX "^ink_renderer_DIR:")
if(NOT found STREQUAL "ink_renderer_DIR:PATH=${prefix}/${libdir}/cmake/ink_renderer")
    message(FATAL_ERROR "found a package outside the prefix: ${found}")
endif()
run(${CMAKE_COMMAND} --build ${build})
run(${build}/ink_consumer)
if(NOT output STREQUAL expected)
    message(FATAL_ERROR "consumer printed:\n${output}\nexpected:\n${expected}")
endif()

# pkg-config, as a plain makefile uses it.
if(PKG_CONFIG)
    run(${CMAKE_COMMAND} -E env PKG_CONFIG_LIBDIR=${prefix}/${libdir}/pkgconfig
        ${PKG_CONFIG} --cflags --libs ink_renderer)
    string(STRIP "${output}" flags)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    separate_arguments(cxxFlags UNIX_COMMAND "${CXX_FLAGS} ${LINKER_FLAGS}")
    run(${CXX} -std=c++20 ${cxxFlags} ${CONSUMER_DIR}/main.cpp ${flags}
        -o ${WORK_DIR}/pkg_config_consumer)
    run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/${libdir} ${WORK_DIR}/pkg_config_consumer)
    if(NOT output STREQUAL expected)
        message(FATAL_ERROR "pkg-config consumer printed:\n${output}\nexpected:\n${expected}")
    endif()
endif()
message(STATUS "installed ${libraries}; consumer printed:\n${output}")
