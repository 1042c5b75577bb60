# The browser build's libraries. Under emcmake, find_package searches emscripten's sysroot
# alone, so the header-only packages Debian installs are reached through a folder of links
# to their headers (linking /usr/include itself would pull the host's C library in), and
# SDL2 comes from a static build of Debian's own SDL2 source (tools/web.sh sdl2).

set(TALLY_WEB_SDL2 "$ENV{HOME}/.cache/tallysnake/sdl2-web" CACHE PATH
    "Where the browser build of SDL2 is installed (tools/web.sh sdl2 builds it)")
if(NOT EXISTS "${TALLY_WEB_SDL2}/lib/libSDL2.a")
  message(FATAL_ERROR "No browser build of SDL2 in ${TALLY_WEB_SDL2}; run tools/web.sh sdl2 first")
endif()

set(TALLY_WEB_HOST_HEADERS "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${TALLY_WEB_HOST_HEADERS}")
foreach(dir nlohmann glm)
  if(NOT EXISTS "/usr/include/${dir}")
    message(FATAL_ERROR "/usr/include/${dir} is missing; tools/deps.sh installs it")
  endif()
  file(CREATE_LINK "/usr/include/${dir}" "${TALLY_WEB_HOST_HEADERS}/${dir}" SYMBOLIC)
endforeach()
set(TALLY_WEB_STB_HEADERS "${CMAKE_BINARY_DIR}/stb-headers")
file(MAKE_DIRECTORY "${TALLY_WEB_STB_HEADERS}")
foreach(header stb_truetype.h stb_image_write.h)
  file(CREATE_LINK "/usr/include/stb/${header}" "${TALLY_WEB_STB_HEADERS}/${header}" SYMBOLIC)
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${TALLY_WEB_HOST_HEADERS}")
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE "${TALLY_WEB_HOST_HEADERS}")
# One thread in the page: the engine never starts another.
add_library(Threads::Threads INTERFACE IMPORTED)

add_library(tally_web_sdl2 INTERFACE IMPORTED)
target_include_directories(tally_web_sdl2 SYSTEM INTERFACE "${TALLY_WEB_SDL2}/include/SDL2" "${TALLY_WEB_STB_HEADERS}")
target_link_libraries(tally_web_sdl2 INTERFACE "${TALLY_WEB_SDL2}/lib/libSDL2.a")

# Without -fexceptions emscripten turns every throw into an abort, and the game reports
# bad input by throwing. -O2: -O3 grows the code for no frame time the autopilot can see.
add_compile_options(-fexceptions)
# Its libc++ ships coroutines only as <experimental/coroutine> (platform/base/Compat.h),
# which this clang marks as going away in a later release than the one we build with.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine>)
# clang alone warns on typeid(*handle) (the handle's operator* is a call); the desktop's
# compiler sets the warnings the code is held to.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-potentially-evaluated-expression>)
add_link_options(-fexceptions)
string(REPLACE "-O3" "-O2" CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELEASE}")
string(REPLACE "-O3" "-O2" CMAKE_C_FLAGS_RELEASE "${CMAKE_C_FLAGS_RELEASE}")
