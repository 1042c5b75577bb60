# Plays the game with the autopilot in a real window under Xvfb, where frames take what
# the wall clock says, while recording; then replays the record headless and requires the
# two final dumps to be identical.
#   cmake -DEXE=... -DXVFB_RUN=path -DWORK=dir -DFRAMES=n -P WindowReplayRun.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/a" "${WORK}/b")
set(ENV{SDL_AUDIODRIVER} dummy)
unset(ENV{SDL_VIDEODRIVER})
execute_process(COMMAND ${XVFB_RUN} -a -s "-screen 0 640x800x24"
                        ${EXE} --bot --screen 270x480 --seed 5 --frames ${FRAMES} --data-dir "${WORK}/a"
                        --record "${WORK}/input.txt" --dump "${WORK}/a.json"
                RESULT_VARIABLE code ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "window recording run failed (${code}):\n${err}")
endif()
file(STRINGS "${WORK}/input.txt" steps REGEX "^[0-9]+ dt ")
list(LENGTH steps count)
if(count LESS 10)
  message(FATAL_ERROR "the window run noted only ${count} frame times: it did not run on the wall clock")
endif()
# No --scene, --fps or --frames: the record says what the replay needs.
execute_process(COMMAND ${EXE} --headless --replay "${WORK}/input.txt" --data-dir "${WORK}/b"
                        --dump "${WORK}/b.json"
                RESULT_VARIABLE code ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "headless replay failed (${code}):\n${err}")
endif()
file(READ "${WORK}/a.json" a)
file(READ "${WORK}/b.json" b)
if(NOT a STREQUAL b)
  message(FATAL_ERROR "the headless replay ends elsewhere than the window run (${WORK}/a.json vs b.json)")
endif()
