# Writes OUTPUT.gz, the manual page of PROGRAM (named NAME), with help2man from its --help; the
# --help of each of SUBCOMMANDS becomes a section. Run by cmake/man_pages.cmake at build time.
cmake_minimum_required(VERSION 3.25)

set(include ${OUTPUT}.include)
file(WRITE ${include} "[SEE ALSO]\nThe project's documentation, docs/${NAME}.md in its source.\n")
foreach(subcommand IN LISTS SUBCOMMANDS)
    execute_process(COMMAND ${PROGRAM} ${subcommand} --help OUTPUT_VARIABLE help
                    COMMAND_ERROR_IS_FATAL ANY)
    # help2man's include format: a section per [NAME]; lines are troff, so escape backslashes
    # and keep the usage's layout.
    string(REPLACE "\\" "\\\\" help "${help}")
    file(APPEND ${include} "[${NAME} ${subcommand}]\n.nf\n${help}.fi\n")
endforeach()
execute_process(
    COMMAND ${HELP2MAN} --no-info --no-discard-stderr --version-string=${VERSION}
            --name=${DESCRIPTION} --section=1 --source=ink_renderer --include=${include}
            --output=${OUTPUT} ${PROGRAM}
    COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND gzip -9nf ${OUTPUT} COMMAND_ERROR_IS_FATAL ANY)
