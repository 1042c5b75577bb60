# End-to-end runs of the game: Main (which loads Level1) with a recorded input, checked
# through what a run leaves behind: analytics.jsonl, the log and the --dump of the scenes.
if(TARGET tallysnake)
  foreach(run death_by_bigger_wallet eat_merge_take_key MergeCascadeBed GateAndKeyBed RoadBed)
    add_test(NAME e2e_snake_${run}
      COMMAND ${CMAKE_COMMAND}
        -DEXE=$<TARGET_FILE:tallysnake>
        -DRECORD=${CMAKE_SOURCE_DIR}/tests/data/snake/${run}.txt
        -DRUN=${run}
        -DWORK=${CMAKE_BINARY_DIR}/e2e/snake_${run}
        -P ${CMAKE_SOURCE_DIR}/tests/snake/e2e_check.cmake)
    set_tests_properties(e2e_snake_${run} PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy" TIMEOUT 120)
  endforeach()
  if(TALLY_BUILD_SDL)
    add_test(NAME e2e_snake_eat_merge_take_key_in_a_window
      COMMAND ${CMAKE_COMMAND}
        -DEXE=$<TARGET_FILE:tallysnake>
        -DRECORD=${CMAKE_SOURCE_DIR}/tests/data/snake/eat_merge_take_key.txt
        -DRUN=eat_merge_take_key_in_a_window
        -DWORK=${CMAKE_BINARY_DIR}/e2e/snake_eat_merge_take_key_in_a_window
        -P ${CMAKE_SOURCE_DIR}/tests/snake/e2e_check.cmake)
    set_tests_properties(e2e_snake_eat_merge_take_key_in_a_window PROPERTIES
      ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=offscreen" TIMEOUT 180)
  endif()
endif()
