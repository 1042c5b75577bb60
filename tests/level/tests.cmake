# The level maker's checks run over the shipped assets (no problem may be found) and over
# a folder of broken files (every one of them listed).
add_test(NAME level_check_scenes_shipped COMMAND tallysnake --check-scenes)
set_tests_properties(level_check_scenes_shipped PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy")
add_test(NAME level_check_scenes_broken
  COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:tallysnake> -DBROKEN=${CMAKE_SOURCE_DIR}/tests/data/level/broken
          -DSOURCE_ASSETS=${CMAKE_SOURCE_DIR}/assets -DWORK=${CMAKE_BINARY_DIR}/level-check-broken
          -P ${CMAKE_SOURCE_DIR}/tests/level/CheckScenes.cmake)
set_tests_properties(level_check_scenes_broken PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy")

# Every level is won by the autopilot in at least two of three seeded runs, in a sensible
# time and with no run that hangs; one test per level, so that a failure names it. (From
# the start digit 2 the autopilot wins 97 % or more of every level over 60 seeds, so two
# runs lost of three say that something broke.)
foreach(n RANGE 1 15)
  add_test(NAME level_verify_Level${n} COMMAND tallysnake --verify-levels --seeds 3 --min-wins 6 --scene Level${n})
  set_tests_properties(level_verify_Level${n} PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy" TIMEOUT 900)
endforeach()

# Every level at the head digits a player brings in (the start's 2, and 32 and 128 carried
# out of good runs): three seeds each, no run may hang. From 2 every level is won in two
# runs of three; with 32 and 128 at least once, since the food stage of levels 8 and 12
# kills the autopilot in about one run of eight with so big a head. The full check (ten
# seeds, 8 wins in 10) is too slow for here.
foreach(carried 2 32 128)
  if(carried EQUAL 2)
    set(wins 6)
  else()
    set(wins 3)
  endif()
  add_test(NAME level_verify_carried${carried}
           COMMAND tallysnake --verify-levels --seeds 3 --min-wins ${wins} --carried ${carried})
  set_tests_properties(level_verify_carried${carried} PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy" TIMEOUT 900)
endforeach()
