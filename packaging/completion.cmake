# Writes the bash completion of folivane-cli from its template, with the words of --format
# taken from the program's own --help (which lists the output rows of the format table), as
# the manual page is made from it. Run by the build:
#   cmake -DPROGRAM=folivane-cli -DTEMPLATE=folivane-cli.bash.in -DOUTPUT=file -P completion.cmake
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed: ${status}")
endif()
string(REGEX MATCH "\n  --format ([a-z0-9|]+)" line "${help}")
if(NOT CMAKE_MATCH_1)
  message(FATAL_ERROR "${PROGRAM} --help has no line '  --format WORD|WORD...'")
endif()
string(REPLACE "|" " " FORMAT_WORDS "${CMAKE_MATCH_1}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
