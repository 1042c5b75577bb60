# The level maker's checks run over the shipped assets (no problem may be found) and over
# a folder of broken files (every one of them listed).
add_test(NAME level_check_scenes_shipped COMMAND tallysnake --check-scenes)
set_tests_properties(level_check_scenes_shipped PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy")
add_test(NAME level_check_scenes_broken
  COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:tallysnake> -DBROKEN=${CMAKE_SOURCE_DIR}/tests/data/level/broken
          -DSOURCE_ASSETS=${CMAKE_SOURCE_DIR}/assets -DWORK=${CMAKE_BINARY_DIR}/level-check-broken
          -P ${CMAKE_SOURCE_DIR}/tests/level/CheckScenes.cmake)
set_tests_properties(level_check_scenes_broken PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy")
