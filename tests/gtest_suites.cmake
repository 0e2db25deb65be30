# Run by ctest (a TEST_INCLUDE_FILES script): lists the test program's cases and adds one ctest
# test per suite, each running the suite's cases in one process. Starting the program costs
# about a third of a second (Qt, fonts, the Debug binary's relocations), more than most cases
# take: one process per case spent that on every one of about 1,500 cases.
#
# Expects TAVLINO_TESTS (the program), TAVLINO_TESTS_DIR (its working folder) and
# TAVLINO_TESTS_SKIP (suites run elsewhere, ;-separated).
if(NOT EXISTS "${TAVLINO_TESTS}")
  add_test(tavlino_tests_NOT_BUILT tavlino_tests_NOT_BUILT)
  return()
endif()
set(listing "${TAVLINO_TESTS_DIR}/tavlino_tests_suites.txt")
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
  # cases follow, indented. A suite whose cases are all disabled (children that other tests
  # start themselves) is left out, as the disabled cases are.
  string(REPLACE "\n" ";" lines "${cases}")
  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
      set(suite "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  ([^ ]+)" AND NOT suite STREQUAL "")
      if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_" AND NOT suite MATCHES "(^|/)DISABLED_")
        list(APPEND suites "${suite}")
        set(suite "")
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES suites)
  file(WRITE "${listing}" "${suites}")
endif()
file(READ "${listing}" suites)
foreach(suite IN LISTS suites)
  list(FIND TAVLINO_TESTS_SKIP "${suite}" skipped)
  if(skipped GREATER -1)
    continue()
  endif()
  add_test("${suite}" "${TAVLINO_TESTS}" "--gtest_filter=${suite}.*")
  set_tests_properties("${suite}" PROPERTIES WORKING_DIRECTORY "${TAVLINO_TESTS_DIR}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endforeach()
