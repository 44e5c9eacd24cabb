# The web page: the game compiled for the browser, beside the page's own files, in one
# folder of static files (site/ in the build tree).
#
# ASYNCIFY lets the game keep its blocking shape: at a sync point the host's wait unwinds
# the game's stack to the page and rewinds it when the page calls back. The stack it
# saves is deep (the game's procedures, the services, RunProgram), hence the larger
# buffer for it.
set(site ${CMAKE_BINARY_DIR}/site)
add_executable(vingurkas_web ${PROJECT_SOURCE_DIR}/src/app/browser_main.cpp)
target_link_libraries(vingurkas_web PRIVATE vingurkas_game_run vingurkas_online_rules)
set_target_properties(vingurkas_web PROPERTIES OUTPUT_NAME vingurkas SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${site})
target_link_options(vingurkas_web PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  -sMODULARIZE -sEXPORT_ES6 -sEXPORT_NAME=createVingurkas -sENVIRONMENT=web -sINVOKE_RUN=0
  -sALLOW_MEMORY_GROWTH
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=callMain,UTF8ToString,stringToUTF8,lengthBytesUTF8)

file(GLOB page_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/site/*)
set(copied "")
foreach(file ${page_files})
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${site}/${name} COMMAND ${CMAKE_COMMAND} -E copy ${file} ${site}/${name}
                     DEPENDS ${file} VERBATIM)
  list(APPEND copied ${site}/${name})
endforeach()
# The QR code of the join link is drawn by an npm package, kept at the version of
# web/package-lock.json; `make web` installs it (npm ci) before building. Its ES module
# goes in as qrcode.js, a name every server gives a JavaScript type.
set(qr_library ${CMAKE_CURRENT_LIST_DIR}/node_modules/qrcode-generator/dist/qrcode.mjs)
if(NOT EXISTS ${qr_library})
  message(FATAL_ERROR "${qr_library} is missing: run `npm ci` in ${CMAKE_CURRENT_LIST_DIR} (make web does)")
endif()
add_custom_command(OUTPUT ${site}/qrcode.js COMMAND ${CMAKE_COMMAND} -E copy ${qr_library} ${site}/qrcode.js
                   DEPENDS ${qr_library} VERBATIM)
list(APPEND copied ${site}/qrcode.js)

# The numbers the page shares with the program, written by the program's own definitions
# into a module the page imports: a small program built here and run under node.
add_executable(vingurkas_page_constants ${PROJECT_SOURCE_DIR}/tools/page_constants/main.cpp)
target_link_libraries(vingurkas_page_constants PRIVATE vingurkas_online_rules)
# One file, the wasm inside: the loader of this Emscripten would fetch() a separate one,
# which node cannot do for a path.
target_link_options(vingurkas_page_constants PRIVATE -sENVIRONMENT=node -sNODERAWFS -sSINGLE_FILE)
# Node itself rather than the toolchain's emulator line, whose options today's node refuses.
find_program(VINGURKAS_NODE NAMES node nodejs REQUIRED)
add_custom_command(OUTPUT ${site}/game_constants.js
                   COMMAND ${VINGURKAS_NODE} $<TARGET_FILE:vingurkas_page_constants> ${site}/game_constants.js
                   DEPENDS vingurkas_page_constants VERBATIM)
list(APPEND copied ${site}/game_constants.js)

# The tab's icon is the game's own, as a native build draws it (its packaging folder).
set(VINGURKAS_PAGE_ICONS "" CACHE PATH "The folder where a native build leaves its icon-SIZE.png files")
if(VINGURKAS_PAGE_ICONS)
  foreach(size 16 32 48)
    set(icon ${VINGURKAS_PAGE_ICONS}/icon-${size}.png)
    add_custom_command(OUTPUT ${site}/icon-${size}.png COMMAND ${CMAKE_COMMAND} -E copy ${icon} ${site}/icon-${size}.png
                       DEPENDS ${icon} VERBATIM)
    list(APPEND copied ${site}/icon-${size}.png)
  endforeach()
endif()
add_custom_target(vingurkas_page ALL DEPENDS ${copied})
