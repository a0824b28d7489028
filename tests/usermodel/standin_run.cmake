# A small study of the program linked with the second build's object:
#   cmake -DPROGRAM=<movra_mc_second> -DDATA=<second_data> -DINPUTS=<dir>
#         -DDIR=<scratch directory> -P standin_run.cmake
# The scratch directory gets the control and parameter files, the second
# build's data files and the 1000 replicate pairs; the run must end with
# status 0 and results that second_data accepts.
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
foreach(name control.dat movra.parmfile hesk.parmfile hesk.data)
  file(COPY ${INPUTS}/${name} DESTINATION ${DIR})
endforeach()

execute_process(COMMAND ${DATA} write WORKING_DIRECTORY ${DIR} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "writing the data files failed: ${status}")
endif()

execute_process(COMMAND ${PROGRAM} control.dat WORKING_DIRECTORY ${DIR}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the stand-in program ended with ${status}:\n${err}")
endif()
if(NOT out STREQUAL "")
  message(FATAL_ERROR "the stand-in program wrote to standard output:\n${out}")
endif()
foreach(name mode.dat J.dat jumps.dat iv.dat study.detail.dat)
  if(NOT EXISTS ${DIR}/${name})
    message(FATAL_ERROR "the run left no ${name}")
  endif()
endforeach()
file(READ ${DIR}/study.detail.dat detail)
string(FIND "${detail}" "\t n = 4750\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the report does not show the second build's 4750 periods")
endif()

execute_process(COMMAND ${DATA} check WORKING_DIRECTORY ${DIR} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the results do not hold")
endif()
file(REMOVE_RECURSE ${DIR})
