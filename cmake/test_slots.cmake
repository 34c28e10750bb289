# The test slots: ctest runs this before the tests start (the build tree's
# CTestCustom.cmake names it) and it writes the resource file the test
# presets give ctest: one slot per core this process may run on, or as many
# as CTEST_PARALLEL_LEVEL asks where that is fewer. Every test takes one
# slot, so the tests run as many at once as the machine has cores, as the
# build does; ctest's -j lowers the number further.
#   cmake -DSLOTS_FILE=FILE -P test_slots.cmake
cmake_minimum_required(VERSION 3.25)

# nproc counts the cores this process may use (taskset); the host's count
# is the fallback.
execute_process(COMMAND nproc OUTPUT_VARIABLE slots OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE rc ERROR_QUIET)
if(NOT rc EQUAL 0 OR NOT slots MATCHES "^[1-9][0-9]*$")
  cmake_host_system_information(RESULT slots QUERY NUMBER_OF_LOGICAL_CORES)
endif()
if(NOT slots MATCHES "^[1-9][0-9]*$")
  set(slots 1)
endif()
set(asked "$ENV{CTEST_PARALLEL_LEVEL}")
if(asked MATCHES "^[1-9][0-9]*$" AND asked LESS slots)
  set(slots ${asked})
endif()
file(WRITE "${SLOTS_FILE}"
     "{\"version\": {\"major\": 1, \"minor\": 0},\n"
     " \"local\": [{\"test_slots\": [{\"id\": \"machine\", \"slots\": ${slots}}]}]}\n")
