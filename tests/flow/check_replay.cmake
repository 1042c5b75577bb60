# Runs the game headless with a recorded input in a fresh data folder, then checks the
# analytics events in order and the stored preferences.
#   cmake -DGAME=... -DRECORD=... -DDATA=... -P check_replay.cmake
file(REMOVE_RECURSE "${DATA}")
file(MAKE_DIRECTORY "${DATA}")
execute_process(
  COMMAND "${GAME}" --headless --frames 360 --replay "${RECORD}" --data-dir "${DATA}"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "tallysnake exited with ${result}\n${err}")
endif()

# Each event as "type name value": frames are left out, the order is what matters.
file(STRINGS "${DATA}/analytics.jsonl" lines)
set(events)
foreach(line IN LISTS lines)
  string(JSON type GET "${line}" type)
  if(type STREQUAL "design")
    string(JSON name GET "${line}" name)
    string(JSON value GET "${line}" value)
    list(APPEND events "design ${name} ${value}")
  else()
    string(JSON level GET "${line}" level)
    list(APPEND events "${type} ${level}")
  endif()
endforeach()
set(expected
  "level_start 1" "design LevelCompleted 1"
  "level_start 2" "design LevelCompleted 2"
  "level_start 3" "design LevelFailed 3"
  # F in the restarted level fails again: the restart began a fresh attempt.
  "design LevelFailed 3")
if(NOT events STREQUAL expected)
  string(REPLACE ";" "\n  " got "${events}")
  string(REPLACE ";" "\n  " want "${expected}")
  message(FATAL_ERROR "analytics events differ\nexpected:\n  ${want}\ngot:\n  ${got}")
endif()

# The restart reloads the same level: no fourth level start, and the stored level stays 3.
file(READ "${DATA}/prefs.json" prefs)
foreach(pair "Level=3" "MaxLevelReached=3")
  string(REPLACE "=" ";" kv "${pair}")
  list(GET kv 0 key)
  list(GET kv 1 want)
  string(JSON got ERROR_VARIABLE missing GET "${prefs}" "${key}")
  if(missing OR NOT got EQUAL want)
    message(FATAL_ERROR "prefs.json: ${key} is '${got}', expected ${want}\n${prefs}")
  endif()
endforeach()
string(JSON lastDigit ERROR_VARIABLE noDigit GET "${prefs}" "LastLevelDigit")
if(NOT noDigit AND NOT lastDigit EQUAL 2)
  message(FATAL_ERROR "prefs.json: LastLevelDigit is ${lastDigit}; nothing in this run carries a digit")
endif()
message(STATUS "replay: ${events}")
