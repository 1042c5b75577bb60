# End-to-end runs of the built game: a headless run from the start menu replaying a
# recorded input (play, win two levels with W, fail one with F and restart it), checked
# through the analytics log and the stored preferences of its data folder.
add_test(NAME flow_replay_two_wins_one_restart
  COMMAND ${CMAKE_COMMAND}
    -DGAME=$<TARGET_FILE:tallysnake>
    -DRECORD=${CMAKE_SOURCE_DIR}/tests/data/flow_two_wins_one_restart.txt
    -DDATA=${CMAKE_BINARY_DIR}/flow-e2e/two-wins-one-restart
    -P ${CMAKE_SOURCE_DIR}/tests/flow/check_replay.cmake)
set_tests_properties(flow_replay_two_wins_one_restart PROPERTIES TIMEOUT 300 ENVIRONMENT "SDL_AUDIODRIVER=dummy")
