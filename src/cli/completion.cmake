# SPDX-License-Identifier: MIT
# Writes the bash completion of wynprint-cli from its template, with the
# report names the built tool lists (`wynprint-cli reports`).
#
# cmake -DCLI=wynprint-cli -DIN=wynprint-cli.bash.in -DOUT=wynprint-cli.bash -P completion.cmake
execute_process(COMMAND ${CLI} reports
                OUTPUT_VARIABLE names
                RESULT_VARIABLE result
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT result EQUAL 0 OR names STREQUAL "")
  message(FATAL_ERROR "${CLI} reports: ${result}")
endif()
string(REPLACE "\n" " " WYN_REPORT_NAMES "${names}")
configure_file(${IN} ${OUT} @ONLY)
