# Fuzz targets for the parsers of outside input. Each target is <name>_fuzz.cpp with a
# LLVMFuzzerTestOneInput entry point and a seed corpus in fuzz/corpus/<name>/.
#  - every build: fuzz_replay_<name> runs the seeds through the entry point (CTest test)
#  - clang builds: fuzz_<name> is a libFuzzer binary with AddressSanitizer, run by hand:
#      build/<preset>/fuzz_nrbf_reader -max_total_time=60 fuzz/corpus/nrbf_reader
# The targets compile the parser's sources themselves so that libFuzzer instruments them.
set(TALLY_FUZZ_TARGETS nrbf_reader)
set(TALLY_FUZZ_SOURCES_nrbf_reader ${CMAKE_SOURCE_DIR}/src/persistence/Nrbf.cpp)

foreach(target ${TALLY_FUZZ_TARGETS})
  set(sources ${CMAKE_SOURCE_DIR}/fuzz/${target}_fuzz.cpp ${TALLY_FUZZ_SOURCES_${target}})

  add_executable(fuzz_replay_${target} ${sources} ${CMAKE_SOURCE_DIR}/fuzz/ReplayMain.cpp)
  target_include_directories(fuzz_replay_${target} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  add_test(NAME fuzz_replay_${target} COMMAND fuzz_replay_${target} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${target})

  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(fuzz_${target} ${sources})
    target_include_directories(fuzz_${target} PRIVATE ${CMAKE_SOURCE_DIR}/src)
    target_compile_options(fuzz_${target} PRIVATE -fsanitize=fuzzer,address,undefined -g)
    target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer,address,undefined)
  endif()
endforeach()
