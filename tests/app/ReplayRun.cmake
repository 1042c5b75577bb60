# Plays the real game with the autopilot while recording, replays the record in a fresh
# data folder, and requires the two final dumps to be identical.
#   cmake -DEXE=... -DWORK=dir -DFRAMES=n -P ReplayRun.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/a" "${WORK}/b")
set(ENV{SDL_AUDIODRIVER} dummy)
execute_process(COMMAND ${EXE} --headless --bot --seed 5 --frames ${FRAMES} --data-dir "${WORK}/a"
                        --record "${WORK}/input.txt" --dump "${WORK}/a.json"
                RESULT_VARIABLE code ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "recording run failed (${code}):\n${err}")
endif()
execute_process(COMMAND ${EXE} --headless --replay "${WORK}/input.txt" --frames ${FRAMES} --data-dir "${WORK}/b"
                        --dump "${WORK}/b.json"
                RESULT_VARIABLE code ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "replay run failed (${code}):\n${err}")
endif()
file(READ "${WORK}/a.json" a)
file(READ "${WORK}/b.json" b)
if(NOT a STREQUAL b)
  message(FATAL_ERROR "the replay's final state differs from the recorded run's (${WORK}/a.json vs b.json)")
endif()
file(STRINGS "${WORK}/input.txt" events)
list(LENGTH events count)
if(count LESS 4)
  message(FATAL_ERROR "the autopilot recorded almost nothing (${count} lines)")
endif()
