# cmake -DVELMORA=<exe> -DEXPECTED=<operations.generated.ts> -DWORK=<dir> -P CheckOperations.cmake
# Fails when the committed TypeScript declarations differ from what the
# program's binding table prints.
set(actual ${WORK}/operations.generated.ts)
# The program's debug log goes to a throw-away folder, not the user's.
set(ENV{XDG_STATE_HOME} ${WORK}/operations-state)
execute_process(COMMAND ${VELMORA} --print-operations
  OUTPUT_FILE ${actual} RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "velmora --print-operations failed (${status}):\n${errors}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${EXPECTED} ${actual} RESULT_VARIABLE different)
if(different)
  find_program(DIFF diff)
  if(DIFF)
    execute_process(COMMAND ${DIFF} -u ${EXPECTED} ${actual})
  endif()
  message(FATAL_ERROR "${EXPECTED} differs from the program's table of bound operations; "
    "run velmora --print-operations > frontend/src/bridge/operations.generated.ts")
endif()
