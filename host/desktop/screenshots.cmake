# Makes the screenshots (cmake -P, from install.cmake): the launcher plays
# the script headless in FOLDER, with a home of its own there so the run
# reads and writes nothing of the builder's. The game's log goes to
# FOLDER/run.log and is shown when the run fails or a shot named in SHOTS
# (comma-separated) was not made.
string(REPLACE "," ";" SHOTS "${SHOTS}")
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER}/home)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=TWIRL_TWINKLE_HOST_ANSWERS
          HOME=${FOLDER}/home XDG_CONFIG_HOME=${FOLDER}/home/.config XDG_DATA_HOME=${FOLDER}/home/.local/share
          XDG_CACHE_HOME=${FOLDER}/home/.cache
          ${LAUNCHER} --headless --writable-dir ${FOLDER}/home/game --script ${SCRIPT}
  WORKING_DIRECTORY ${FOLDER}
  OUTPUT_FILE ${FOLDER}/run.log
  ERROR_FILE ${FOLDER}/run.log
  RESULT_VARIABLE status)
set(missing "")
foreach(shot IN LISTS SHOTS)
  if(NOT EXISTS ${shot})
    list(APPEND missing ${shot})
  endif()
endforeach()
if(NOT status EQUAL 0 OR missing)
  file(READ ${FOLDER}/run.log log)
  message(FATAL_ERROR "The screenshot run ended with ${status}; not made: ${missing}\n${log}")
endif()
file(REMOVE_RECURSE ${FOLDER}/home)
