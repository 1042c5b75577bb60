# The autopilot plays on to the end: on seed 103 it used to press into a pocket between
# bigger wallets on the third level and stay there until the frame cap.
set(_bot_work ${CMAKE_BINARY_DIR}/bot-runs)
add_test(NAME bot_three_levels_seed103
  COMMAND sh -c "rm -rf '${_bot_work}/seed103' && exec \"$0\" --headless --bot --levels 3 --seed 103 --data-dir '${_bot_work}/seed103'"
          $<TARGET_FILE:tallysnake>)
set_tests_properties(bot_three_levels_seed103 PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy" TIMEOUT 300
  PASS_REGULAR_EXPRESSION "bot: 3 level\\(s\\) started, 3 won, 0 failed")
