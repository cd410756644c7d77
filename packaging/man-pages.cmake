# Run at install time (also by cpack): a manual page for every Lexandor program installed in
# bin/, made by help2man from its --help, with the sections of man/NAME.h2m where
# there is one, and compressed as Debian wants. Programs added later get theirs without more
# ado, as long as they answer --help and --version.
#
# Expects LEXANDOR_BINDIR, LEXANDOR_MANDIR (relative to the prefix), LEXANDOR_MAN_SOURCE and
# LEXANDOR_VERSION. A page written by hand, man/NAME.1, is installed as it is.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(bindir "${root}/${LEXANDOR_BINDIR}")
set(mandir "${root}/${LEXANDOR_MANDIR}/man1")
find_program(LEXANDOR_HELP2MAN help2man)
find_program(LEXANDOR_GZIP gzip)
if(NOT LEXANDOR_HELP2MAN OR NOT LEXANDOR_GZIP)
    message(FATAL_ERROR "help2man and gzip make the manual pages: install them (tools/ensure-packages.sh)")
endif()
file(MAKE_DIRECTORY "${mandir}")
file(GLOB programs LIST_DIRECTORIES false "${bindir}/lexandor*" "${bindir}/Lexandor")
foreach(program ${programs})
    get_filename_component(name "${program}" NAME)
    set(page "${mandir}/${name}.1")
    set(extra "${LEXANDOR_MAN_SOURCE}/${name}.h2m")
    if(EXISTS "${LEXANDOR_MAN_SOURCE}/${name}.1")
        # Written by hand, for a program whose --help is not help2man's kind.
        configure_file("${LEXANDOR_MAN_SOURCE}/${name}.1" "${page}" COPYONLY)
    else()
        if(EXISTS "${extra}")
            set(options "--include=${extra}")
        else()
            # Without a NAME section the page's summary is the first line of text after the usage.
            execute_process(COMMAND "${program}" --help OUTPUT_VARIABLE help)
            string(REGEX MATCH "\n[ \t]*([^ \t\n][^\n]*)" summary "${help}")
            set(summary "${CMAKE_MATCH_1}")
            if(summary STREQUAL "")
                set(summary "a program of the Lexandor dictionary")
            endif()
            set(options "--name=${summary}")
        endif()
        execute_process(COMMAND "${LEXANDOR_HELP2MAN}" --no-info --section=1
                                "--version-string=${LEXANDOR_VERSION}" ${options}
                                "--output=${page}" "${program}"
                        RESULT_VARIABLE status ERROR_VARIABLE error)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "help2man failed on ${name}: ${error}")
        endif()
    endif()
    execute_process(COMMAND "${LEXANDOR_GZIP}" -9nf "${page}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "gzip failed on ${page}")
    endif()
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${page}.gz")
    message(STATUS "Installing: ${page}.gz")
endforeach()
