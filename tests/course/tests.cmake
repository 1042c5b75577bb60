# The whole course of level 1 end to end: Main with a recorded input that eats, takes the
# key, rides the road and wins the shoot-out, and the same run without a tap at the finish.
# Checked through what a run leaves: analytics.jsonl, prefs.json and the --dump.
if(TARGET tallysnake)
  foreach(run win_level1 no_tap_level1)
    add_test(NAME e2e_course_${run}
      COMMAND ${CMAKE_COMMAND}
        -DEXE=$<TARGET_FILE:tallysnake>
        -DRECORD=${CMAKE_SOURCE_DIR}/tests/data/course/${run}.txt
        -DRUN=${run}
        -DWORK=${CMAKE_BINARY_DIR}/e2e/course_${run}
        -P ${CMAKE_CURRENT_LIST_DIR}/check_course.cmake)
    set_tests_properties(e2e_course_${run} PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy" TIMEOUT 180)
  endforeach()
endif()
