# Installs the build (BUILD_DIR) into a fresh prefix below WORK_DIR, checks that only what a user
# needs arrived, then builds and runs the consumer project (CONSUMER_DIR) against it, once through
# find_package and, when PKG_CONFIG is given, once through pkg-config; the installed inkr draws a
# file from a folder of its own. ENGINES lists the engines built (gl, cpu; separated by commas):
# the consumers draw through each of them too.
# Also expects: CXX, CXX_FLAGS, LINKER_FLAGS, GENERATOR, MAKE_PROGRAM, BUILD_TYPE, OBJDUMP,
# SOURCE_DIR, INKR (on when inkr is built).
cmake_minimum_required(VERSION 3.25)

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

# Only headers, the shared libraries with their links, the package files, the pkg-config files,
# the programs with their manual pages, and the licence and changelog.
set(libdir_pattern "lib[^/]*(/[^/]+)?")
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${prefix} ${prefix}/*)
set(libraries "")
set(programs "")
foreach(path IN LISTS installed)
    if(path MATCHES "^include/ink_renderer/(ink_renderer/ink_renderer|zarn/ibase|graphics/[a-z0-9_]+|engines/[a-z]+/[a-z]+_engine)\\.h$"
       OR path MATCHES "^${libdir_pattern}/cmake/ink_renderer/ink_renderer-[a-z_-]+\\.cmake$"
       OR path MATCHES "^${libdir_pattern}/pkgconfig/ink_(renderer|[a-z]+_engine)\\.pc$")
        continue()
    elseif(path MATCHES "^(${libdir_pattern})/lib(ink_renderer|ink_[a-z]+_engine)\\.so(\\.[0-9]+)*$")
        set(libdir ${CMAKE_MATCH_1})
        list(APPEND libraries ${path})
    elseif(path MATCHES "^bin/(inkr|inkpad)$")
        list(APPEND programs ${path})
    elseif(path MATCHES "^share/man/man1/(inkr|inkpad)\\.1\\.gz$"
           OR path MATCHES "^share/doc/(libink-renderer[0-9.]+|libink-renderer-dev|ink-renderer-tools|python3-ink-renderer)/(copyright|changelog\\.Debian\\.gz)$")
        # The manual pages (with help2man) and each package's licence and changelog.
        continue()
    elseif(path MATCHES "^lib/python3[^/]*/(site|dist)-packages/ink_renderer/[A-Za-z0-9_.-]+$")
        # The Python module, when its packages were there at build time.
        continue()
    else()
        message(FATAL_ERROR "installed a file a user does not need: ${path}")
    endif()
endforeach()
string(REPLACE "," ";" ENGINES "${ENGINES}")
set(headers ink_renderer/ink_renderer.h zarn/ibase.h graphics/graphics.h)
set(modules ink_renderer)
set(components "")
foreach(engine IN LISTS ENGINES)
    list(APPEND headers engines/${engine}/${engine}_engine.h)
    list(APPEND modules ink_${engine}_engine)
    list(APPEND components ${engine}_engine)
endforeach()
foreach(header IN LISTS headers)
    if(NOT EXISTS ${prefix}/include/ink_renderer/${header})
        message(FATAL_ERROR "header not installed: ${header}")
    endif()
endforeach()
if(NOT libraries)
    message(FATAL_ERROR "the shared library was not installed:\n${installed}")
endif()

# Each shared library's SONAME is versioned, and the installed links resolve it.
foreach(module IN LISTS modules)
    run(${OBJDUMP} -p ${prefix}/${libdir}/lib${module}.so)
    if(NOT output MATCHES "SONAME +(lib${module}\\.so\\.[0-9]+(\\.[0-9]+)?)\n")
        message(FATAL_ERROR "lib${module}.so has no versioned SONAME:\n${output}")
    endif()
    if(NOT EXISTS ${prefix}/${libdir}/${CMAKE_MATCH_1})
        message(FATAL_ERROR "the SONAME ${CMAKE_MATCH_1} is not installed")
    endif()
    if(NOT EXISTS ${prefix}/${libdir}/pkgconfig/${module}.pc)
        message(FATAL_ERROR "no pkg-config file for ${module}")
    endif()
endforeach()

set(expected "bundles: 0\nbundle 0: out of range\nempty configuration: invalid argument\n"
             "renderer: 3 effects, 1 vertex buffer of 16384 bytes\n"
             "budget stop absorbed: 0 bundles\n")
string(JOIN "" expected ${expected})
set(drawn "stroke: dark on its centre line, white beside it\n"
          "ids under the stroke: 7, above it: 0\n")
string(JOIN "" drawn ${drawn})
set(gl_expected "without a current context: context_error\n${drawn}")
set(cpu_expected "${drawn}")
# Mesa keeps its compiled shaders in the work folder, not in the user's home.
set(run_env ${CMAKE_COMMAND} -E env MESA_SHADER_CACHE_DIR=${WORK_DIR}/mesa-shader-cache)

function(check_output program wanted)
    run(${run_env} ${ARGN} ${program})
    if(NOT output STREQUAL wanted)
        message(FATAL_ERROR "${program} printed:\n${output}\nexpected:\n${wanted}")
    endif()
endfunction()

# find_package, as a host's CMake project uses it, with every engine as a component.
list(JOIN components "," components)
set(consumer_options -G ${GENERATOR} -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}
    -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}" -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
    -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
set(build ${WORK_DIR}/consumer)
run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${build} ${consumer_options}
    "-DINK_CONSUMER_COMPONENTS=${components}")
file(STRINGS ${build}/CMakeCache.txt found REGEX "^ink_renderer_DIR:")
if(NOT found STREQUAL "ink_renderer_DIR:PATH=${prefix}/${libdir}/cmake/ink_renderer")
    message(FATAL_ERROR "found a package outside the prefix: ${found}")
endif()
run(${CMAKE_COMMAND} --build ${build})
check_output(${build}/ink_consumer "${expected}")
foreach(engine IN LISTS ENGINES)
    check_output(${build}/ink_${engine}_consumer "${${engine}_expected}")
endforeach()

# A component the installation does not have stops the configuration with CMake's message.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/missing
                        ${consumer_options} -DINK_CONSUMER_COMPONENTS=warp_engine
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(result EQUAL 0 OR NOT err MATCHES "component not installed: warp_engine")
    message(FATAL_ERROR "a missing component was not refused (${result}):\n${out}\n${err}")
endif()
# So does an earlier minor version: its SONAME differs.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/earlier
                        ${consumer_options} -DINK_CONSUMER_VERSION=0.1
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(result EQUAL 0 OR NOT err MATCHES "compatible with requested version \"0\\.1\"")
    message(FATAL_ERROR "version 0.1 was not refused (${result}):\n${out}\n${err}")
endif()

# pkg-config, as a plain makefile uses it.
if(PKG_CONFIG)
    separate_arguments(cxxFlags UNIX_COMMAND "${CXX_FLAGS} ${LINKER_FLAGS}")
    function(pkg_config_consumer name source)
        run(${CMAKE_COMMAND} -E env PKG_CONFIG_LIBDIR=${prefix}/${libdir}/pkgconfig
            ${PKG_CONFIG} --cflags --libs ${ARGN})
        string(STRIP "${output}" flags)
        separate_arguments(flags UNIX_COMMAND "${flags}")
        run(${CXX} -std=c++20 ${cxxFlags} ${CONSUMER_DIR}/${source} ${flags}
            -o ${WORK_DIR}/${name})
    endfunction()
    pkg_config_consumer(pkg_config_consumer main.cpp ink_renderer)
    check_output(${WORK_DIR}/pkg_config_consumer "${expected}" LD_LIBRARY_PATH=${prefix}/${libdir})
    foreach(engine IN LISTS ENGINES)
        pkg_config_consumer(pkg_config_${engine}_consumer ${engine}_main.cpp ink_renderer
                            ink_${engine}_engine)
        check_output(${WORK_DIR}/pkg_config_${engine}_consumer "${${engine}_expected}"
                     LD_LIBRARY_PATH=${prefix}/${libdir})
    endforeach()
endif()

# The installed inkr needs nothing from the build or source tree: it draws a copy of an example
# in a folder of its own.
if(INKR)
    if(NOT EXISTS ${prefix}/bin/inkr)
        message(FATAL_ERROR "inkr was not installed")
    endif()
    set(elsewhere ${WORK_DIR}/elsewhere)
    file(MAKE_DIRECTORY ${elsewhere}/examples)
    file(COPY ${SOURCE_DIR}/examples/hello.json DESTINATION ${elsewhere}/examples)
    execute_process(COMMAND ${run_env} ${prefix}/bin/inkr stats examples/hello.json
                    WORKING_DIRECTORY ${elsewhere} RESULT_VARIABLE result
                    OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0 OR NOT out MATCHES "strokes")
        message(FATAL_ERROR "installed inkr stats failed (${result}):\n${out}\n${err}")
    endif()
    if("gl" IN_LIST ENGINES)
        execute_process(COMMAND ${run_env} ${prefix}/bin/inkr render examples/hello.json
                                -o hello.png
                        WORKING_DIRECTORY ${elsewhere} RESULT_VARIABLE result
                        OUTPUT_VARIABLE out ERROR_VARIABLE err)
        if(NOT result EQUAL 0 OR NOT EXISTS ${elsewhere}/hello.png)
            message(FATAL_ERROR "installed inkr render failed (${result}):\n${out}\n${err}")
        endif()
    endif()
endif()
message(STATUS "installed ${libraries} ${programs}; consumers printed:\n${expected}${drawn}")
