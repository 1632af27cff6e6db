# The internal call generator as the build uses it (cmake -P):
#   -DGENERATOR=<script> -DFIXTURES=<this folder> -DWORK=<scratch folder>
#   -DCXX=<compiler> -DINCLUDES=<include folders, ';'-separated> -DENGINE=<Engine source folder>
# Good handlers build; a missing handler or one with other parameters does
# not link; a value type passed by value is refused by the generator.
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(generate list out_result)
  execute_process(COMMAND ${CMAKE_COMMAND} -DLIST=${FIXTURES}/${list} -DCS_OUT=${WORK}/Calls.g.cs
                          -DHEADER_OUT=${WORK}/Calls.g.h -DSOURCE_OUT=${WORK}/Calls.g.cpp -DHEADER_NAME=Calls.g.h
                          -P ${GENERATOR}
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error)
  set(${out_result} ${result} PARENT_SCOPE)
endfunction()

function(link handlers out_result)
  set(flags "")
  foreach(dir ${INCLUDES})
    list(APPEND flags "-I${dir}")
  endforeach()
  execute_process(COMMAND ${CXX} -std=c++20 ${flags} -I${WORK} -I${ENGINE}
                          ${WORK}/Calls.g.cpp ${FIXTURES}/${handlers} -o ${WORK}/program
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
  set(${out_result} ${result} PARENT_SCOPE)
endfunction()

generate(calls.list result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the generator refused a good list")
endif()
file(READ ${WORK}/Calls.g.cs cs)
if(NOT cs MATCHES "\\[MethodImpl\\(MethodImplOptions.InternalCall\\)\\]\n        internal extern void INTERNAL_get_position\\(out Vector3 value\\);")
  message(FATAL_ERROR "the C# declaration is missing:\n${cs}")
endif()

link(handlers-good.cpp result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "good handlers did not build")
endif()
execute_process(COMMAND ${WORK}/program RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the table does not hold the two calls, or an exception left its wrapper (${result})")
endif()

foreach(bad handlers-other-parameters.cpp handlers-missing.cpp)
  link(${bad} result)
  if(result EQUAL 0)
    message(FATAL_ERROR "${bad} built")
  endif()
endforeach()

generate(value-by-value.list result)
if(result EQUAL 0)
  message(FATAL_ERROR "the generator accepted a Vector3 passed by value")
endif()
message(STATUS "generator check passed")
