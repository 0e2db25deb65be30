# Run by ctest (a TEST_INCLUDE_FILES script): lists the test program's cases and adds one ctest
# test per suite, each running the suite's cases in one process. Starting the program costs
# about a third of a second (Qt, fonts, the Debug binary's relocations), more than most cases
# take: one process per case spent that on every one of about 1,500 cases.
#
# Expects TAVLINO_TESTS (the program), TAVLINO_TESTS_DIR (its working folder),
# TAVLINO_TESTS_SKIP (suites run elsewhere) and TAVLINO_TESTS_APART (suites whose cases are long
# enough to be worth a process each, so that they run beside each other), both ;-separated, and
# TAVLINO_TEST_COSTS (test_costs.txt: the long entries' seconds, so that they start first).
if(NOT EXISTS "${TAVLINO_TESTS}")
  add_test(tavlino_tests_NOT_BUILT tavlino_tests_NOT_BUILT)
  return()
endif()
string(MD5 apart_key "${TAVLINO_TESTS_APART}")
set(listing "${TAVLINO_TESTS_DIR}/tavlino_tests_suites_${apart_key}.txt")
if(NOT EXISTS "${listing}" OR NOT "${listing}" IS_NEWER_THAN "${TAVLINO_TESTS}")
  set(ENV{QT_QPA_PLATFORM} offscreen)
  execute_process(
    COMMAND "${TAVLINO_TESTS}" --gtest_list_tests
    WORKING_DIRECTORY "${TAVLINO_TESTS_DIR}"
    OUTPUT_VARIABLE cases RESULT_VARIABLE listed TIMEOUT 60)
  if(NOT listed EQUAL 0)
    add_test(tavlino_tests_NOT_LISTED "${TAVLINO_TESTS}" --gtest_list_tests)
    return()
  endif()
  # A suite line ends with "." (a typed or parameterised suite has a comment after it); its
  # cases follow, indented. Disabled cases are left out, and with them a suite that has only
  # those. An entry is a suite, or "Suite.Case" for a case of a suite kept apart.
  string(REPLACE "\n" ";" lines "${cases}")
  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
      set(suite "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  ([^ ]+)" AND NOT suite STREQUAL "")
      set(case "${CMAKE_MATCH_1}")
      if(NOT case MATCHES "^DISABLED_" AND NOT suite MATCHES "(^|/)DISABLED_")
        list(FIND TAVLINO_TESTS_APART "${suite}" apart)
        if(apart GREATER -1)
          list(APPEND suites "${suite}.${case}")
        else()
          list(APPEND suites "${suite}")
        endif()
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES suites)
  file(WRITE "${listing}" "${suites}")
endif()
file(READ "${listing}" suites)
foreach(entry IN LISTS suites)
  list(FIND TAVLINO_TESTS_SKIP "${entry}" skipped)
  if(skipped GREATER -1)
    continue()
  endif()
  if(entry MATCHES "\\.")
    set(filter "${entry}")
  else()
    set(filter "${entry}.*")
  endif()
  add_test("${entry}" "${TAVLINO_TESTS}" "--gtest_filter=${filter}")
  set_tests_properties("${entry}" PROPERTIES WORKING_DIRECTORY "${TAVLINO_TESTS_DIR}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  list(APPEND added "${entry}")
endforeach()
include("${CMAKE_CURRENT_LIST_DIR}/test_costs.cmake")
tavlino_test_costs("${TAVLINO_TEST_COSTS}" "${added}")
