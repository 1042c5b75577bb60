# Runs tallysnake --check-scenes over a folder of the game's own templates and settings
# plus a set of broken files, and checks that every broken file's error is listed.
#   cmake -DEXE=... -DBROKEN=tests/data/level/broken -DSOURCE_ASSETS=assets -DWORK=dir -P CheckScenes.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/scenes ${WORK}/templates)
file(COPY ${SOURCE_ASSETS}/project.json ${SOURCE_ASSETS}/materials.json DESTINATION ${WORK})
file(GLOB shipped ${SOURCE_ASSETS}/templates/*.json)
file(COPY ${shipped} DESTINATION ${WORK}/templates)
file(GLOB broken_scenes ${BROKEN}/scenes/*.json)
file(GLOB broken_templates ${BROKEN}/templates/*.json)
file(COPY ${broken_scenes} DESTINATION ${WORK}/scenes)
file(COPY ${broken_templates} DESTINATION ${WORK}/templates)
set(ENV{TALLY_ASSETS_DIR} ${WORK})
execute_process(COMMAND ${EXE} --check-scenes RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(code EQUAL 0)
  message(FATAL_ERROR "expected a non-zero exit over broken files, got 0:\n${out}")
endif()
set(expected
  "BadJson\\.json: bad JSON"
  "UnknownField\\.json: object 'Loop', component LevelLoop, field \"_timerThreshold\": unknown field"
  "Dangling\\.json: object 'Key'.*dangling reference \"#gateThatIsNotThere\""
  "MissingTemplate\\.json: object .NoSuchWallet.*NoSuchWallet\\.json: template file not found"
  "BadLooks\\.json: object 'Stage', MeshRenderer: unknown material \"Stage99\""
  "BadLooks\\.json: object 'Looks', MaterialSetter _stageMaterials: unknown material \"Marble\""
  "BadLooks\\.json: object 'Looks', MaterialSetter _waterMaterials: unknown material \"Lava\""
  "NoCollector\\.json: holds pick-ups \\(diamonds\\) but no object tagged \"VFXcollector\""
  "Level 2\\.json: the game cannot load this file"
  "BrokenTemplate\\.json: object .Crate., component Crate: unknown component type \"Crate\""
  "KeylessGate\\.json: object 'Gate' \\(id \"gate\"\\), component Gate, field \"_key\": a required reference is missing"
  "11 problem\\(s\\)")
foreach(line IN LISTS expected)
  if(NOT out MATCHES "${line}")
    message(FATAL_ERROR "--check-scenes did not list '${line}':\n${out}")
  endif()
endforeach()
if(out MATCHES "Fine\\.json")
  message(FATAL_ERROR "a good file was listed:\n${out}")
endif()
