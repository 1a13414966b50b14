# cmake -P CheckSummary.cmake: runs CI's closing count (SCRIPT, an awk
# program) on each log in tests/data/ci and compares its line and exit
# status with what the log's passes add up to.
set(cases
  "one-pass.log|ci: 2 passed, 0 failed, 1 skipped|0"
  # Skipped tests of both passes are counted apart; a failed one fails CI.
  "two-passes.log|ci: 5 passed, 1 failed, 3 skipped|1"
  # A log without any CTest summary is no success.
  "no-pass.log|ci: 0 passed, 0 failed, 0 skipped|1"
)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 log)
  list(GET case 1 expected_line)
  list(GET case 2 expected_status)
  execute_process(COMMAND ${AWK} -f ${SCRIPT} ${DATA_DIR}/${log}
    OUTPUT_VARIABLE line RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT line STREQUAL expected_line OR NOT status STREQUAL expected_status)
    message(SEND_ERROR "${log}: got '${line}' (exit ${status}), expected '${expected_line}' (exit ${expected_status})")
  endif()
endforeach()
