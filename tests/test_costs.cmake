# Gives each listed test that exists its COST from test_costs.txt ("name seconds" lines).
# Included by CMakeLists.txt and by the suites' listing that ctest runs.
function(tavlino_test_costs file tests)
  file(STRINGS "${file}" lines REGEX "^[^# ]+ [0-9]+$")
  foreach(line IN LISTS lines)
    string(REPLACE " " ";" fields "${line}")
    list(GET fields 0 name)
    list(GET fields 1 seconds)
    list(FIND tests "${name}" found)
    if(found GREATER -1)
      set_tests_properties("${name}" PROPERTIES COST ${seconds})
    endif()
  endforeach()
endfunction()
