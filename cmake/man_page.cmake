# Writes OUTPUT.gz, the manual page of PROGRAM (named NAME), with help2man from its --help; the
# --help of each of SUBCOMMANDS becomes a section. Run by cmake/man_pages.cmake at build time.
cmake_minimum_required(VERSION 3.25)

# Turns a subcommand's --help (CLI11's layout) into troff for help2man's include file, so that
# man lays it out at any width: the description and the footer as paragraphs, the option lists as
# tagged paragraphs (.TP) whose text man fills.
#   help_to_man(OUT HELP): OUT is the troff of HELP.
function(help_to_man out help)
    string(ASCII 1 semicolon)
    string(ASCII 2 open)
    string(ASCII 3 close)
    # A list of lines: CMake's separators and brackets in the text are hidden first.
    string(REPLACE "\\" "\\e" help "${help}")
    string(REPLACE ";" "${semicolon}" help "${help}")
    string(REPLACE "[" "${open}" help "${help}")
    string(REPLACE "]" "${close}" help "${help}")
    string(REPLACE "\n" ";" lines "${help}")
    set(troff "")
    set(state "text")  # text: a paragraph; item: a .TP entry
    foreach(line IN LISTS lines)
        # A line that troff would take for a request starts with a zero-width character instead.
        string(REGEX REPLACE "^([.'])" "\\\\&\\1" line "${line}")
        if(line STREQUAL "")
            set(state "blank")
        elseif(line MATCHES "^Usage: (.*)$")
            string(APPEND troff ".PP\nUsage: ${CMAKE_MATCH_1}\n")
            set(state "blank")
        elseif(line MATCHES "^([A-Z][A-Za-z ]*):$")
            string(APPEND troff ".SS \"${CMAKE_MATCH_1}:\"\n")
            set(state "blank")
        elseif(line MATCHES "^  ([^ ].*)$")
            # "  NAME TYPE    description", or the description on the lines below.
            set(entry "${CMAKE_MATCH_1}")
            set(text "")
            if(entry MATCHES "^([^ ].*[^ ])   +([^ ].*)$")
                set(entry "${CMAKE_MATCH_1}")
                set(text "${CMAKE_MATCH_2}")
            endif()
            # The option's names in bold, what it takes in roman.
            string(REGEX REPLACE "^([^ ]+)" "\\\\fB\\1\\\\fR" entry "${entry}")
            string(REPLACE "-" "\\-" entry "${entry}")
            string(APPEND troff ".TP\n${entry}\n")
            if(NOT text STREQUAL "")
                string(APPEND troff "${text}\n")
            endif()
            set(state "item")
        elseif(line MATCHES "^   +([^ ].*)$")
            string(APPEND troff "${CMAKE_MATCH_1}\n")
        else()
            if(NOT state STREQUAL "text")
                string(APPEND troff ".PP\n")
            endif()
            string(APPEND troff "${line}\n")
            set(state "text")
        endif()
    endforeach()
    string(REPLACE "${semicolon}" ";" troff "${troff}")
    string(REPLACE "${open}" "[" troff "${troff}")
    string(REPLACE "${close}" "]" troff "${troff}")
    set(${out} "${troff}" PARENT_SCOPE)
endfunction()

set(include ${OUTPUT}.include)
file(WRITE ${include} "[SEE ALSO]\nThe project's documentation, docs/${NAME}.md in its source.\n")
foreach(subcommand IN LISTS SUBCOMMANDS)
    execute_process(COMMAND ${PROGRAM} ${subcommand} --help OUTPUT_VARIABLE help
                    COMMAND_ERROR_IS_FATAL ANY)
    # help2man's include format: a section per [NAME], in troff.
    help_to_man(troff "${help}")
    file(APPEND ${include} "[${NAME} ${subcommand}]\n${troff}")
endforeach()
execute_process(
    COMMAND ${HELP2MAN} --no-info --no-discard-stderr --version-string=${VERSION}
            --name=${DESCRIPTION} --section=1 --source=ink_renderer --include=${include}
            --output=${OUTPUT} ${PROGRAM}
    COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND gzip -9nf ${OUTPUT} COMMAND_ERROR_IS_FATAL ANY)
