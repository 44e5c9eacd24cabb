# The browser build's host: the browser host's files, and those of the window host that
# need no SDL library: its key translation, pacing, key feed and tone rendering. The key
# translation names SDL's key codes; the SDL headers that Emscripten ships give the names.
set(browser_host_sources
  browser_host.cpp browser_keys.cpp browser_page.cpp browser_sound.cpp
  host.cpp key_script.cpp tone_log.cpp
  window_key_feed.cpp window_keys.cpp window_pacer.cpp window_sound.cpp)
add_library(vingurkas_host STATIC ${browser_host_sources})
target_link_libraries(vingurkas_host PUBLIC vingurkas_services)

set(sdl_names ${CMAKE_CURRENT_BINARY_DIR}/sdl_names)
file(MAKE_DIRECTORY ${sdl_names})
file(CREATE_LINK ${EMSCRIPTEN_SYSROOT}/include/SDL ${sdl_names}/SDL2 SYMBOLIC)
target_include_directories(vingurkas_host SYSTEM PRIVATE ${sdl_names})
