# Lists the defined dynamic symbols of a shared library (NM, LIBRARY) and requires exactly those
# named in EXPECTED, a file of demangled names, one a line.
execute_process(COMMAND "${NM}" -D --defined-only --demangle "${LIBRARY}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${result}")
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(found "")
foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9A-Fa-f]+ [A-Za-z] (.+)$")
        list(APPEND found "${CMAKE_MATCH_1}")
    endif()
endforeach()
list(SORT found)

file(STRINGS "${EXPECTED}" expected)
list(SORT expected)
if(NOT found STREQUAL expected)
    list(JOIN found "\n  " shown)
    list(JOIN expected "\n  " wanted)
    message(FATAL_ERROR "exported symbols of ${LIBRARY}:\n  ${shown}\nexpected exactly:\n  ${wanted}")
endif()
message(STATUS "exports: ${found}")
