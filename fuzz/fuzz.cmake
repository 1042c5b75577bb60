# Fuzz targets for the parsers of outside input. Each target is <name>_fuzz.cpp with a
# LLVMFuzzerTestOneInput entry point and a seed corpus in fuzz/corpus/<name>/.
#  - every build: fuzz_replay_<name> runs the seeds through the entry point (CTest test)
#  - clang builds: fuzz_<name> is a libFuzzer binary with AddressSanitizer and UBSan, run
#    by hand, e.g.
#      build-fuzz-clang/fuzz_scene_file -max_total_time=120 -dict=fuzz/scene_file.dict \
#          work-corpus fuzz/corpus/scene_file
#    (new finds go to the first folder; copy only a few telling ones into fuzz/corpus/).
# A target either compiles its parser's own sources (TALLY_FUZZ_SOURCES_<name>) or, when
# the parser needs the running engine and the registered components, links the engine
# and the game (TALLY_FUZZ_ENGINE_<name>). Either way libFuzzer instruments the parser:
# clang builds compile a second, instrumented copy of the engine and the game for it.
set(TALLY_FUZZ_TARGETS nrbf_reader input_record scene_file prefs_file project_settings material_table
    command_line)
set(TALLY_FUZZ_SOURCES_nrbf_reader ${CMAKE_SOURCE_DIR}/src/persistence/Nrbf.cpp)
set(TALLY_FUZZ_SOURCES_input_record ${CMAKE_SOURCE_DIR}/src/bot/InputRecord.cpp
    ${CMAKE_SOURCE_DIR}/src/platform/base/Compat.cpp
    ${CMAKE_SOURCE_DIR}/src/platform/core/KeyNames.cpp)
set(TALLY_FUZZ_SOURCES_command_line ${CMAKE_SOURCE_DIR}/src/app/CommandLine.cpp)
set(TALLY_FUZZ_ENGINE_command_line ON)  # scene names are checked by the scene manager
set(TALLY_FUZZ_ENGINE_scene_file ON)
set(TALLY_FUZZ_ENGINE_prefs_file ON)
set(TALLY_FUZZ_ENGINE_project_settings ON)
set(TALLY_FUZZ_ENGINE_material_table ON)

set(TALLY_FUZZ_FLAGS -fsanitize=fuzzer,address,undefined -g)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_library(tally_fuzz_engine OBJECT ${TALLY_PLATFORM_SOURCES} ${TALLY_GAME_SOURCES})
  target_include_directories(tally_fuzz_engine PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(tally_fuzz_engine PUBLIC nlohmann_json::nlohmann_json glm::glm Threads::Threads)
  target_compile_definitions(tally_fuzz_engine PUBLIC GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL
    TALLY_ASSETS_DIR="${CMAKE_SOURCE_DIR}/assets")
  # clang 14 cannot emit the function-type check beside coverage counters in coroutine
  # bodies ("Cannot represent a difference across sections"); that one check is left out.
  target_compile_options(tally_fuzz_engine PRIVATE -fsanitize=fuzzer-no-link,address,undefined
    -fno-sanitize=function -g)
  set_target_properties(tally_fuzz_engine PROPERTIES EXCLUDE_FROM_ALL ON)
endif()

foreach(target ${TALLY_FUZZ_TARGETS})
  set(sources ${CMAKE_SOURCE_DIR}/fuzz/${target}_fuzz.cpp ${TALLY_FUZZ_SOURCES_${target}})

  add_executable(fuzz_replay_${target} ${sources} ${CMAKE_SOURCE_DIR}/fuzz/ReplayMain.cpp)
  target_include_directories(fuzz_replay_${target} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  if(TALLY_FUZZ_ENGINE_${target})
    target_link_libraries(fuzz_replay_${target} PRIVATE ${TALLY_GAME_LINK})
  endif()
  add_test(NAME fuzz_replay_${target} COMMAND fuzz_replay_${target} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${target})

  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(fuzz_${target} ${sources})
    target_include_directories(fuzz_${target} PRIVATE ${CMAKE_SOURCE_DIR}/src)
    target_compile_options(fuzz_${target} PRIVATE ${TALLY_FUZZ_FLAGS})
    target_link_options(fuzz_${target} PRIVATE ${TALLY_FUZZ_FLAGS})
    if(TALLY_FUZZ_ENGINE_${target})
      target_link_libraries(fuzz_${target} PRIVATE tally_fuzz_engine)
    endif()
  endif()
endforeach()
