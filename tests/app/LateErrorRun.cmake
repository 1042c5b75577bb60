# A scene whose component throws in Awake: the headless run goes on to its end, writes
# its dump, then exits 1 with a last line that names the exception and the scene file.
#   cmake -DEXE=... -DASSETS=dir -DWORK=dir -P LateErrorRun.cmake
file(REMOVE_RECURSE "${WORK}")
set(ENV{TALLY_ASSETS_DIR} "${ASSETS}")
set(ENV{SDL_AUDIODRIVER} dummy)
execute_process(COMMAND ${EXE} --headless --scene Faulty --frames 5 --data-dir "${WORK}/data" --dump "${WORK}/dump.json"
                RESULT_VARIABLE code ERROR_VARIABLE err)
if(NOT code EQUAL 1)
  message(FATAL_ERROR "expected exit 1, got ${code}:\n${err}")
endif()
if(NOT EXISTS "${WORK}/dump.json")
  message(FATAL_ERROR "no dump was written before the failing exit")
endif()
string(STRIP "${err}" err)
string(REGEX MATCH "[^\n]*$" last "${err}")
if(NOT last MATCHES "^tallysnake: [0-9]+ exception\\(s\\) escaped the game's callbacks; the first: Exception in Awake of ResolutionFix on 'Screen fix': .*needs a Camera.*\\(object from .*Faulty\\.json, id \"fix\"\\)$")
  message(FATAL_ERROR "unexpected last line:\n${last}")
endif()
