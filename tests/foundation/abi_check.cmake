# The ABI of the installed shared libraries against the baselines recorded in abi/, with
# libabigail (abidw, abidiff). Expects BUILD_DIR (a g++ build with debug information), SOURCE_DIR,
# WORK_DIR, VERSION (major.minor, the SONAME's version), LIBRARIES (names without lib and .so,
# separated by commas), ABIDW, ABIDIFF, and MODE: check (the default) or record.
#
# check: each library's ABI must equal abi/libNAME-VERSION.abi. Any difference, additions
#   included, fails: programs built against a later release of one SONAME must run with an
#   earlier one. A library with a baseline only of earlier versions fails too: a version change
#   comes with the new version's baseline. A library with no baseline at all has had no release
#   to keep compatible with, and is only reported.
# record: writes abi/libNAME-VERSION.abi from the build (scripts/abi-baseline).
cmake_minimum_required(VERSION 3.25)
if(NOT MODE)
    set(MODE check)
endif()

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        string(REPLACE ";" " " shown "${ARGN}")
        message(FATAL_ERROR "failed (${result}): ${shown}\n${out}\n${err}")
    endif()
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --component runtime)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --component dev)
set(headers ${prefix}/include/ink_renderer)

# The types and functions that the public headers declare and the exported functions reach. Paths
# of the build are left out (and the source folder's is cut from the translation units' names), so
# that a baseline does not depend on where it was built.
function(write_abi library output)
    file(GLOB_RECURSE found ${prefix}/lib*/lib${library}.so.${VERSION})
    if(NOT found)
        message(FATAL_ERROR "lib${library}.so.${VERSION} was not installed")
    endif()
    run(${ABIDW} --headers-dir ${headers} --drop-private-types --no-corpus-path
        --no-comp-dir-path --no-show-locs --type-id-style hash --out-file ${output} ${found})
    file(READ ${output} corpus)
    string(REPLACE "path='${SOURCE_DIR}/" "path='" corpus "${corpus}")
    file(WRITE ${output} "${corpus}")
endfunction()

string(REPLACE "," ";" LIBRARIES "${LIBRARIES}")
set(failures "")
foreach(library IN LISTS LIBRARIES)
    set(baseline ${SOURCE_DIR}/abi/lib${library}-${VERSION}.abi)
    if(MODE STREQUAL "record")
        file(MAKE_DIRECTORY ${SOURCE_DIR}/abi)
        write_abi(${library} ${baseline})
        message(STATUS "recorded ${baseline}")
        continue()
    endif()
    if(NOT EXISTS ${baseline})
        file(GLOB earlier ${SOURCE_DIR}/abi/lib${library}-*.abi)
        if(earlier)
            list(APPEND failures "lib${library}: no baseline for version ${VERSION} (only ${earlier}); "
                                 "record it with scripts/abi-baseline")
        else()
            message(STATUS "lib${library}: no baseline yet (no release); scripts/abi-baseline records one")
        endif()
        continue()
    endif()
    set(current ${WORK_DIR}/lib${library}.abi)
    write_abi(${library} ${current})
    execute_process(COMMAND ${ABIDIFF} --no-unreferenced-symbols ${baseline} ${current}
                    RESULT_VARIABLE result OUTPUT_VARIABLE report ERROR_VARIABLE err)
    if(result EQUAL 0)
        message(STATUS "lib${library}: ABI equals ${baseline}")
    else()
        list(APPEND failures "lib${library}: the ABI differs from ${baseline} (abidiff ${result}) "
                             "while the version is still ${VERSION}:\n${report}${err}")
    endif()
endforeach()
if(failures)
    list(JOIN failures "\n" shown)
    message(FATAL_ERROR "${shown}\nAn ABI change needs a new version (project() in CMakeLists.txt) "
                        "and its baseline (scripts/abi-baseline); see README.md, \"ABI\".")
endif()
