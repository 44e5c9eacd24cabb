# Runs a program and keeps its standard output in a file; the build fails when the
# program does. Arguments: -DOUTPUT=file -DCOMMAND=program;arg;...
execute_process(COMMAND ${COMMAND} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "${COMMAND} failed: ${status}")
endif()
