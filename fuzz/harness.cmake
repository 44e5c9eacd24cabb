# What the fuzz targets run and check; the robustness tests run the same on the seeds,
# so the tests build it too, without the fuzz targets.
if(NOT TARGET vingurkas_fuzz_harness)
  add_library(vingurkas_fuzz_harness STATIC ${CMAKE_CURRENT_LIST_DIR}/fuzzed_game.cpp
                                            ${CMAKE_CURRENT_LIST_DIR}/key_script_check.cpp
                                            ${CMAKE_CURRENT_LIST_DIR}/peer_rules_check.cpp
                                            ${CMAKE_CURRENT_LIST_DIR}/join_link_check.cpp
                                            ${CMAKE_CURRENT_LIST_DIR}/session_check.cpp
                                            ${CMAKE_CURRENT_LIST_DIR}/message_check.cpp
                                            ${CMAKE_CURRENT_LIST_DIR}/site_path_check.cpp)
  target_include_directories(vingurkas_fuzz_harness PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(vingurkas_fuzz_harness PUBLIC vingurkas_game_run vingurkas_online_rules vingurkas_site_files)
endif()
