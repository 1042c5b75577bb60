# The shoot-out test bed run on its own, checked through what a run leaves behind: the
# analytics events and the stored preferences.
if(TARGET tallysnake)
  foreach(run catch win)
    add_test(NAME e2e_finish_shootout_${run}
      COMMAND ${CMAKE_COMMAND}
        -DEXE=$<TARGET_FILE:tallysnake>
        -DRECORD=${CMAKE_SOURCE_DIR}/tests/data/finish/shootout_taps.txt
        -DRUN=${run}
        -DWORK=${CMAKE_BINARY_DIR}/e2e/finish_shootout_${run}
        -P ${CMAKE_SOURCE_DIR}/tests/finish/shootout_check.cmake)
    set_tests_properties(e2e_finish_shootout_${run} PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy" TIMEOUT 120)
  endforeach()
endif()
