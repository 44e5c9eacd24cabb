# Read by ctest after the discovered tests: the tests that take longest, so that a run
# of many jobs starts them first and no long test is left to run alone at the end. Each
# figure is about the test's seconds in a warnings-as-errors run (their order is what counts); once a
# tree has run its tests, ctest's own record of them takes over. A pattern that matches
# no test sets nothing.
set(vingurkas_long_tests
  "^Soak\\." 85
  "^RoundTrips/SessionsOverASlowPath\\..*/AboveTheInputDelay$" 55
  "^WindowFaults\\.ASignalToTheProgram" 20
  "^RoundTrips/SessionsOverASlowPath\\..*/BelowTheInputDelay$" 19
  "^WindowPeers\\.TwoWindowSeats" 18
  "^WindowSmoke\\.RealKeys" 10
  "^SessionRuns\\.ASeatWhoseLinkDropsBeforeItsWelcome" 10
  "^Stages/SignalAtEveryStage\\..*/(thetilewipe|thecredits|thereplayquestion|thewinnersfireworks)$" 7
  "^SessionRuns\\.ThreeSeats" 6
  "^RelayRoster\\.FollowsSeats" 5
)
get_cmake_property(vingurkas_variables VARIABLES)
foreach(variable IN LISTS vingurkas_variables)
  if(NOT variable MATCHES "_TESTS$")
    continue()
  endif()
  foreach(test IN LISTS ${variable})
    set(rest ${vingurkas_long_tests})
    while(rest)
      list(POP_FRONT rest pattern seconds)
      if(test MATCHES "${pattern}")
        set_tests_properties("${test}" PROPERTIES COST ${seconds})
        break()
      endif()
    endwhile()
  endforeach()
endforeach()
