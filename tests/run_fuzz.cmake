# Runs one fuzz target over its corpus and seeds (the CTest entry of hallshell_fuzz):
#   cmake -DFUZZER=<binary> -DSECONDS=<default> -DCORPUS=<folder> -DSEEDS=<folder> -P run_fuzz.cmake
# HALLSHELL_FUZZ_SECONDS in the environment overrides the configured time, so scripts/fuzz can run
# the same entries for longer than the test suite does.
if(DEFINED ENV{HALLSHELL_FUZZ_SECONDS})
  set(SECONDS $ENV{HALLSHELL_FUZZ_SECONDS})
endif()
set(ENV{ASAN_OPTIONS} "detect_leaks=1")
execute_process(
  COMMAND ${FUZZER} -max_total_time=${SECONDS} -rss_limit_mb=2048 ${CORPUS} ${SEEDS}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} ended with ${result} after at most ${SECONDS} s")
endif()
