# Writes the bash completion of folivane-cli from its template, with the words of --format,
# --layout and --paper taken from the program's own --help (which lists the output rows of the
# format table, the layout table and the paper table), as the manual page is made from it. Run by the build:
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
# "  --paper SIZE  ...:\n      A3, A4, A5, B4, B5 (JIS), Letter, ..., or\n      WIDTHxHEIGHT":
# the names, on as many lines as they take, without their standards' notes.
string(REGEX MATCH "\n  --paper SIZE [^\n]*\n +([A-Za-z0-9(), \n]+), or[ \n]+WIDTHxHEIGHT" line
       "${help}")
if(NOT CMAKE_MATCH_1)
  message(FATAL_ERROR "${PROGRAM} --help has no paper names after '  --paper SIZE'")
endif()
string(REGEX REPLACE "[ \n]+" " " PAPER_NAMES "${CMAKE_MATCH_1}")
string(REGEX REPLACE " \\([A-Za-z]+\\)" "" PAPER_NAMES "${PAPER_NAMES}")
string(REPLACE ", " " " PAPER_NAMES "${PAPER_NAMES}")
# "  --layout sheets|saddle|saddle:N": a counted word is offered without its N.
string(REGEX MATCH "\n  --layout ([a-zN:|-]+)\n" line "${help}")
if(NOT CMAKE_MATCH_1)
  message(FATAL_ERROR "${PROGRAM} --help has no line '  --layout WORD|WORD...'")
endif()
string(REPLACE ":N" ":" LAYOUT_WORDS "${CMAKE_MATCH_1}")
string(REPLACE "|" " " LAYOUT_WORDS "${LAYOUT_WORDS}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
