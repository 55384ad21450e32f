# Makes the proof's games with the target's own generator, runs the frozen
# program over them, and compares one digest of what the runs left with the
# one fixed in the build. Prints the digest, and on a difference every part
# of it, so that two targets' logs can be compared line by line.
include(${SETTINGS})

# `kelvor 0` resets games until the one whose timeclock lies ahead stops it;
# `kelvor 255` fails on a malformed game with a report.
set(RUNS 0 255)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/games)
execute_process(COMMAND ${EMULATOR} ${GENERATOR} WORKING_DIRECTORY ${WORK}/games RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "the generator failed: ${made}")
endif()

set(parts "")
foreach(argument ${RUNS})
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${argument} WORKING_DIRECTORY ${WORK}/games
                  OUTPUT_FILE ${WORK}/out-${argument} ERROR_FILE ${WORK}/err-${argument}
                  RESULT_VARIABLE status)
  file(SHA256 ${WORK}/out-${argument} out)
  file(SHA256 ${WORK}/err-${argument} err)
  string(APPEND parts "kelvor ${argument}: status ${status} stdout ${out} stderr ${err}\n")
endforeach()

# Every name in the directory counts, a stray one as much as a game.
file(GLOB names RELATIVE ${WORK}/games ${WORK}/games/* ${WORK}/games/.*)
list(SORT names)
foreach(name ${names})
  file(SHA256 ${WORK}/games/${name} bytes)
  string(APPEND parts "${name} ${bytes}\n")
endforeach()

string(SHA256 digest "${parts}")
message("proof digest ${digest}")
if(NOT digest STREQUAL EXPECTED)
  message(FATAL_ERROR "the runs differ from the fixed digest ${EXPECTED}; their parts:\n${parts}")
endif()
