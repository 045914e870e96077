# Read by CTest before it runs (one copy per test program, with KV_PROGRAM, KV_LABELS,
# KV_LOCK and KV_TIMEOUT set by kv_test_folder): registers one test per suite of the
# program. A process per case would pay the program's start (the Qt libraries, and under
# the sanitizers their shadow memory and the leak check at exit) hundreds of times for cases
# that take milliseconds; a suite shares its fixture's set-up rules, and each case still
# starts from its own fixture.
if(NOT EXISTS "${KV_PROGRAM}")
  add_test("${KV_NAME}_NOT_BUILT" "${KV_PROGRAM}")
  return()
endif()
execute_process(COMMAND "${KV_PROGRAM}" --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status
                TIMEOUT 120)
if(NOT status EQUAL 0)
  # Listing failed: one test that runs the program, so the failure shows in the results.
  add_test("${KV_NAME}_LISTING_FAILED" "${KV_PROGRAM}" --gtest_list_tests)
  return()
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(count 0)
foreach(line IN LISTS lines)
  # Suite lines start in the first column ("Suite." or "Prefix/Suite.  # TypeParam = ..."),
  # cases are indented.
  if(line MATCHES "^([^ #][^ ]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    add_test("${suite}" "${KV_PROGRAM}" "--gtest_filter=${suite}.*")
    # A suite keeps a core busy, while an end-to-end test mostly waits for its program: a
    # suite takes two of CTest's slots and a journey one, and scripts/test gives CTest two
    # slots per core, so journeys fill the time suites leave idle without crowding them.
    set_tests_properties("${suite}" PROPERTIES LABELS "${KV_LABELS}" TIMEOUT ${KV_TIMEOUT}
                         WORKING_DIRECTORY "${KV_WORKING_DIRECTORY}" PROCESSORS 2)
    if(KV_LOCK)
      set_tests_properties("${suite}" PROPERTIES RESOURCE_LOCK "${KV_LOCK}")
    endif()
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  add_test("${KV_NAME}_HAS_NO_TESTS" "${KV_PROGRAM}" --gtest_list_tests)
  set_tests_properties("${KV_NAME}_HAS_NO_TESTS" PROPERTIES WILL_FAIL TRUE)
endif()
