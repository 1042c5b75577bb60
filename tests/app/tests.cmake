# End-to-end runs of the built tallysnake, and the app's library (command line, frame loop)
# linked into the app test binary (src/app is not part of the game library).
if(TARGET test_app)
  target_link_libraries(test_app PRIVATE tally_app)
endif()

set(_app_dir ${CMAKE_CURRENT_LIST_DIR})
set(_app_assets ${CMAKE_SOURCE_DIR}/tests/data/app)
set(_app_work ${CMAKE_BINARY_DIR}/app-runs)

function(tally_app_test name)
  cmake_parse_arguments(T "ONE_LINE;NO_DISPLAY" "EXIT;STDERR;ASSETS" "ARGS" ${ARGN})
  add_test(NAME app_${name}
           COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:tallysnake> "-DARGS=${T_ARGS}" -DEXPECT_EXIT=${T_EXIT}
                   "-DEXPECT_STDERR=${T_STDERR}" -DONE_LINE=${T_ONE_LINE} "-DASSETS=${T_ASSETS}"
                   -DNO_DISPLAY=${T_NO_DISPLAY} -P ${_app_dir}/ExpectRun.cmake)
endfunction()

tally_app_test(headless_test_scene EXIT 0 ASSETS ${_app_assets}
  ARGS --headless --scene Demo --frames 600 --data-dir ${_app_work}/demo --dump ${_app_work}/demo.json)
tally_app_test(headless_game_start EXIT 0
  ARGS --headless --frames 600 --seed 3 --data-dir ${_app_work}/start)
tally_app_test(bot_plays EXIT 0 STDERR "bot: [0-9]+ level"
  ARGS --headless --bot --frames 1800 --seed 11 --data-dir ${_app_work}/bot)
tally_app_test(scene_name_with_a_path EXIT nonzero ONE_LINE STDERR "\"\\.\\./x\" is not a scene name"
  ARGS --headless --scene ../x)
tally_app_test(missing_scene EXIT nonzero ONE_LINE STDERR "Absent\\.json.*not found" ASSETS ${_app_assets}
  ARGS --headless --scene Absent --data-dir ${_app_work}/missing)
tally_app_test(broken_scene EXIT nonzero ONE_LINE ASSETS ${_app_assets}
  STDERR "Broken\\.json: object 'Thing', component Camera, field \"fieldOfVeiw\": unknown field"
  ARGS --headless --scene Broken --data-dir ${_app_work}/broken)
if(TALLY_BUILD_SDL)
  tally_app_test(window_without_a_display EXIT nonzero ONE_LINE NO_DISPLAY
    STDERR "no display found.*--headless.*xvfb-run"
    ARGS --frames 5 --data-dir ${_app_work}/nodisplay)
endif()
tally_app_test(bad_number EXIT nonzero ONE_LINE STDERR "--frames expects a whole number"
  ARGS --headless --frames lots)
tally_app_test(unknown_option EXIT nonzero ONE_LINE STDERR "unknown option \"--fast\""
  ARGS --headless --fast)
tally_app_test(broken_replay EXIT nonzero ONE_LINE STDERR "nope\\.txt: input record not found"
  ARGS --headless --replay ${_app_work}/nope.txt)

add_test(NAME app_record_then_replay_match
         COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:tallysnake> -DWORK=${_app_work}/replay -DFRAMES=900
                 -P ${_app_dir}/ReplayRun.cmake)

# A record made in a real window (frame times from the wall clock) replays headless to
# the same state. Needs Xvfb (tools/deps.sh installs it for the tests).
find_program(TALLY_XVFB_RUN xvfb-run)
if(TALLY_BUILD_SDL AND TALLY_XVFB_RUN)
  add_test(NAME app_window_record_replays_headless
           COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:tallysnake> -DXVFB_RUN=${TALLY_XVFB_RUN}
                   -DWORK=${_app_work}/window-replay -DFRAMES=240 -P ${_app_dir}/WindowReplayRun.cmake)
  set_tests_properties(app_window_record_replays_headless PROPERTIES TIMEOUT 300)
endif()

# A record names the scenes it was made on: a replay loads them, and refuses others.
tally_app_test(replay_loads_the_records_scene EXIT nonzero ONE_LINE STDERR "Absent\\.json.*not found"
  ASSETS ${_app_assets} ARGS --headless --replay ${_app_assets}/records/absent_scene.txt --data-dir ${_app_work}/rscene)
tally_app_test(replay_on_another_scene EXIT nonzero ONE_LINE ASSETS ${_app_assets}
  STDERR "demo_scene\\.txt: the record was made on the scenes \"Demo\", not \"Broken\""
  ARGS --headless --replay ${_app_assets}/records/demo_scene.txt --scene Broken --data-dir ${_app_work}/rother)
tally_app_test(replay_on_its_own_scene EXIT 0 ASSETS ${_app_assets}
  ARGS --headless --replay ${_app_assets}/records/demo_scene.txt --scene Demo --data-dir ${_app_work}/rown)
tally_app_test(replay_of_a_directory EXIT nonzero ONE_LINE STDERR "records: is a directory, not an input record"
  ARGS --headless --replay ${_app_assets}/records --data-dir ${_app_work}/rdir)

# An exception that escapes a callback is logged and the frames go on, but the run failed:
# exit 1, after the dump is written, with a last line naming the first one and its file.
add_test(NAME app_callback_error_exits_one_after_the_dump
         COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:tallysnake> -DASSETS=${_app_assets}
                 -DWORK=${_app_work}/faulty -P ${_app_dir}/LateErrorRun.cmake)

# SDL_AUDIODRIVER=disk records a headless run's sound (the window backend plays it).
if(TALLY_BUILD_SDL)
  add_test(NAME app_disk_sound_recording
           COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:tallysnake> -DWORK=${_app_work}/disk-sound
                   -P ${_app_dir}/DiskSoundRun.cmake)
endif()
