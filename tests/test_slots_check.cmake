# Run by ctest: the tests run as many at once as the machine has cores.
# The slot script gives one slot per core, fewer where CTEST_PARALLEL_LEVEL
# asks for fewer and never more; every test of the build takes a slot; and
# every test preset hands ctest the slots of its own build folder.
#   cmake -DBUILD_DIR=DIR -DCTEST=CTEST -DSOURCE_DIR=DIR -P test_slots_check.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND nproc OUTPUT_VARIABLE cores OUTPUT_STRIP_TRAILING_WHITESPACE)
set(file ${BUILD_DIR}/test-slots-check.json)
foreach(asked_and_slots "unset;${cores}" "1;1" "100000;${cores}" "none;${cores}")
  list(GET asked_and_slots 0 asked)
  list(GET asked_and_slots 1 expected)
  if(asked STREQUAL "unset")
    set(env --unset=CTEST_PARALLEL_LEVEL)
  else()
    set(env CTEST_PARALLEL_LEVEL=${asked})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} ${CMAKE_COMMAND} -DSLOTS_FILE=${file}
                          -P ${SOURCE_DIR}/cmake/test_slots.cmake RESULT_VARIABLE rc)
  file(READ ${file} slots_json)
  string(JSON slots ERROR_VARIABLE error GET "${slots_json}" local 0 test_slots 0 slots)
  if(NOT rc EQUAL 0 OR error OR NOT slots EQUAL expected)
    message(FATAL_ERROR "CTEST_PARALLEL_LEVEL ${asked} on ${cores} cores gives ${slots} slots "
                        "(${rc} ${error}), not ${expected}")
  endif()
endforeach()
file(REMOVE ${file})

# A test without a slot would run beside all the others, whatever the count.
execute_process(COMMAND ${CTEST} --test-dir ${BUILD_DIR} --show-only=json-v1
                OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
string(JSON count ERROR_VARIABLE error LENGTH "${listing}" tests)
if(NOT rc EQUAL 0 OR error OR count EQUAL 0)
  message(FATAL_ERROR "ctest lists no tests (${rc} ${error})")
endif()
# One RESOURCE_GROUPS property a test (the listing is too long to walk test
# by test with string(JSON)).
string(REGEX MATCHALL "\"name\" *: *\"RESOURCE_GROUPS\"" slotted "${listing}")
list(LENGTH slotted taking)
if(NOT taking EQUAL count)
  message(FATAL_ERROR "${count} tests, ${taking} of them taking a slot: see the tests without "
                      "RESOURCE_GROUPS in ctest --test-dir ${BUILD_DIR} --show-only=json-v1")
endif()

# Each test preset: a cap, and the slots written in its configure preset's
# folder.
file(READ ${SOURCE_DIR}/CMakePresets.json presets)
string(JSON tests LENGTH "${presets}" testPresets)
string(JSON configures LENGTH "${presets}" configurePresets)
math(EXPR last_test "${tests} - 1")
math(EXPR last_configure "${configures} - 1")
foreach(t RANGE ${last_test})
  string(JSON name GET "${presets}" testPresets ${t} name)
  string(JSON configure GET "${presets}" testPresets ${t} configurePreset)
  foreach(c RANGE ${last_configure})
    string(JSON candidate GET "${presets}" configurePresets ${c} name)
    if(candidate STREQUAL configure)
      string(JSON binary_dir GET "${presets}" configurePresets ${c} binaryDir)
    endif()
  endforeach()
  string(JSON slots_file ERROR_VARIABLE error GET "${presets}" testPresets ${t} execution resourceSpecFile)
  string(JSON jobs ERROR_VARIABLE jobs_error GET "${presets}" testPresets ${t} execution jobs)
  if(error OR NOT slots_file STREQUAL "${binary_dir}/test-slots.json")
    message(FATAL_ERROR "test preset ${name} does not use the slots of ${binary_dir}: ${slots_file}")
  endif()
  if(jobs_error OR jobs LESS cores)
    message(FATAL_ERROR "test preset ${name} caps the tests below the machine's ${cores} cores")
  endif()
endforeach()
message(STATUS "${count} tests, each taking one of the ${cores} slots")
