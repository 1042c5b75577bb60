# The browser build: the window backend over emscripten's SDL2 and WebGL 2, and the site
# (index.html, tallysnake.js, tallysnake.wasm, tallysnake.data) in build/web.

set(TALLY_WEB_SITE "${CMAKE_SOURCE_DIR}/build/web" CACHE PATH "Where the site is written")

tally_layer(NAME tally_platform_sdl DIR platform/sdl USES ${TALLY_PLATFORM_ALL} LINK tally_web_sdl2)
target_sources(tally_platform_sdl PRIVATE ${CMAKE_SOURCE_DIR}/web/stb.c)
# stb's own code is not ours to keep warning-free.
set_source_files_properties(${CMAKE_SOURCE_DIR}/web/stb.c TARGET_DIRECTORY tally_platform_sdl
  PROPERTIES COMPILE_OPTIONS "-w")
add_library(tally_sdl ALIAS tally_platform_sdl)

file(GLOB TALLY_APP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/*.cpp)
list(REMOVE_ITEM TALLY_APP_SOURCES ${CMAKE_SOURCE_DIR}/src/app/main.cpp)
add_library(tally_app STATIC ${TALLY_APP_SOURCES})
target_link_libraries(tally_app PUBLIC tally_everything tally_sdl)
target_compile_definitions(tally_app PUBLIC TALLY_HAVE_SDL=1)

add_executable(tallysnake ${CMAKE_SOURCE_DIR}/src/app/web/WebMain.cpp)
target_link_libraries(tallysnake PRIVATE tally_app ${TALLY_GAME_LINK} idbfs.js)
set_target_properties(tallysnake PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${TALLY_WEB_SITE}" SUFFIX ".js")

# The desktop's font, packed at the path the desktop reads it from, so the window backend
# finds it unchanged.
set(TALLY_WEB_FONT /usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf)
if(NOT EXISTS ${TALLY_WEB_FONT})
  message(FATAL_ERROR "${TALLY_WEB_FONT} is missing; tools/deps.sh installs fonts-quicksand")
endif()

target_link_options(tallysnake PRIVATE
  -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sEXIT_RUNTIME=0
  # The page starts the game once the saved data folder is read back from IndexedDB.
  -sINVOKE_RUN=0
  "-sEXPORTED_RUNTIME_METHODS=[\"callMain\",\"FS\",\"IDBFS\",\"ENV\",\"addRunDependency\",\"removeRunDependency\"]"
  # SDL's audio calls these two of emscripten's library functions; the names start with a
  # '$', which no quoting survives through make and the shell, hence the file.
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/library-funcs.json"
  -sFORCE_FILESYSTEM=1
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "SHELL:--preload-file ${TALLY_WEB_FONT}@${TALLY_WEB_FONT}"
  -O2)

add_custom_command(TARGET tallysnake POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/web/index.html "${TALLY_WEB_SITE}/index.html"
  VERBATIM)
# The data file is packed at link time: a changed asset or page links again.
file(GLOB_RECURSE TALLY_WEB_ASSETS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
set_property(TARGET tallysnake APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/index.html ${TALLY_WEB_ASSETS})
