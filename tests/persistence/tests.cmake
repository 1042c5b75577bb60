# Script tests of the local data file against the platform's own binary formatter (mono's
# mcs and runtime, installed by tools/deps.sh). They compile tests/persistence/peer/
# NrbfPeer.cs at test time and skip (not fail) where mono is not installed.
add_executable(nrbf_peer_tool ${CMAKE_SOURCE_DIR}/tests/persistence/peer/NrbfPeerTool.cpp)
target_link_libraries(nrbf_peer_tool PRIVATE ${TALLY_GAME_LINK})

if(TARGET tallysnake-data)
  foreach(mode formatter-to-ours ours-to-formatter data-tool)
    add_test(NAME persistence_peer_${mode}
      COMMAND bash ${CMAKE_SOURCE_DIR}/tests/persistence/peer/peer_roundtrip.sh ${mode}
        ${CMAKE_SOURCE_DIR}/tests/persistence/peer $<TARGET_FILE:nrbf_peer_tool> $<TARGET_FILE:tallysnake-data>
        ${CMAKE_BINARY_DIR}/peer-roundtrip/${mode})
    set_tests_properties(persistence_peer_${mode} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
  endforeach()
endif()
