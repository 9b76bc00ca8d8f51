# The two macros of the kestrotool cases: `run` runs the program with the
# given arguments; `expect` compares its status, stdout and stderr (each
# without its final newline) with what a case expects.

macro(expect name status stdout stderr)
  if(NOT rc STREQUAL "${status}" OR NOT out STREQUAL "${stdout}" OR NOT err STREQUAL "${stderr}")
    message(SEND_ERROR "${name}:\n  status ${rc}, expected ${status}\n"
                       "  stdout '${out}'\n  expected '${stdout}'\n"
                       "  stderr '${err}'\n  expected '${stderr}'")
  endif()
endmacro()
macro(run)
  execute_process(COMMAND "${KESTROTOOL}" ${ARGV}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
endmacro()
