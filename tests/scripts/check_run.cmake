# Runs the game once and checks its exit code and output.
#   cmake -DPROGRAM=<korvane> -DARGS="a|b" -DEXPECT_CODE=0 [-DEXPECT_TEXT=<text>]
#         [-DALLOWED_ERRORS=<regex>] -P check_run.cmake
# EXPECT_TEXT must appear in the output; every line holding "ERROR" must match ALLOWED_ERRORS.
string(REPLACE "|" ";" args "${ARGS}")
execute_process(COMMAND ${PROGRAM} ${args}
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 240)
set(all "${out}${err}")
message("${all}")
if(NOT "${code}" STREQUAL "${EXPECT_CODE}")
  message(FATAL_ERROR "exit code ${code}, expected ${EXPECT_CODE}")
endif()
if(DEFINED EXPECT_TEXT)
  string(FIND "${all}" "${EXPECT_TEXT}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the output lacks: ${EXPECT_TEXT}")
  endif()
endif()
string(REPLACE "\n" ";" lines "${all}")
foreach(line IN LISTS lines)
  if(line MATCHES "ERROR")
    if(NOT DEFINED ALLOWED_ERRORS OR NOT line MATCHES "${ALLOWED_ERRORS}")
      message(FATAL_ERROR "unexpected error line: ${line}")
    endif()
  endif()
endforeach()
