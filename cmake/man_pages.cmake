# Manual pages of the programs, made from their --help by help2man (Debian package help2man) when
# it is there, and installed with the programs: man inkr, man inkpad.
find_program(INK_HELP2MAN help2man)
if(NOT INK_HELP2MAN)
    message(STATUS "manual pages: off (they need help2man)")
    return()
endif()

# PROGRAM's page, with the --help of each of its SUBCOMMANDS as a section of its own.
function(ink_man_page program)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION" "SUBCOMMANDS")
    if(NOT TARGET ${program})
        return()
    endif()
    set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
    add_custom_command(
        OUTPUT ${page}.gz
        COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DNAME=${program}
                -DHELP2MAN=${INK_HELP2MAN} -DVERSION=${PROJECT_VERSION}
                "-DDESCRIPTION=${arg_DESCRIPTION}" "-DSUBCOMMANDS=${arg_SUBCOMMANDS}"
                -DOUTPUT=${page} -P ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
        DEPENDS ${program} ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
        COMMENT "Writing the manual page ${program}(1)"
        VERBATIM)
    add_custom_target(${program}_man_page ALL DEPENDS ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
endfunction()

ink_man_page(inkr DESCRIPTION "render, hit-test and inspect digital ink"
             SUBCOMMANDS render hit stats tessellate replay config)
ink_man_page(inkpad DESCRIPTION "draw digital ink in a window")
