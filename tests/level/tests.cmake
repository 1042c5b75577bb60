# The level maker's checks run over the shipped assets (no problem may be found) and over
# a folder of broken files (every one of them listed).
add_test(NAME level_check_scenes_shipped COMMAND tallysnake --check-scenes)
set_tests_properties(level_check_scenes_shipped PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy")
add_test(NAME level_check_scenes_broken
  COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:tallysnake> -DBROKEN=${CMAKE_SOURCE_DIR}/tests/data/level/broken
          -DSOURCE_ASSETS=${CMAKE_SOURCE_DIR}/assets -DWORK=${CMAKE_BINARY_DIR}/level-check-broken
          -P ${CMAKE_SOURCE_DIR}/tests/level/CheckScenes.cmake)
set_tests_properties(level_check_scenes_broken PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy")

# Every level is won by the autopilot in at least one of three seeded runs, in a sensible
# time and with no run that hangs; one test per level, so that a failure names it. (Levels
# 12-15 are tuned to lose a quarter to a third of their shoot-outs: two runs lost in a row
# are too likely to say anything.)
foreach(n RANGE 1 15)
  add_test(NAME level_verify_Level${n} COMMAND tallysnake --verify-levels --seeds 3 --min-wins 3 --scene Level${n})
  set_tests_properties(level_verify_Level${n} PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy" TIMEOUT 900)
endforeach()

# Every level at the head digits a player brings in (the start's 2, and 32 and 128 carried
# out of good runs): three seeds each, no run may hang and every level is won at least once.
# The full check (ten seeds, 8 wins in 10) is too slow for here and the late levels' finish
# is tuned to be lost in about a quarter of runs.
foreach(carried 2 32 128)
  add_test(NAME level_verify_carried${carried} COMMAND tallysnake --verify-levels --seeds 3 --min-wins 3 --carried ${carried})
  set_tests_properties(level_verify_carried${carried} PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy" TIMEOUT 900)
endforeach()
