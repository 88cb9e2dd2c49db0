# Runs one Squirrel program: its standard output must equal NAME.out; with a NAME.err the run must end
# with status 1 and its standard error must contain that text, otherwise it must end with status 0.
# OPTIONS (optional) go to the runner before the program's name.
get_filename_component(dir ${PROGRAM} DIRECTORY)
get_filename_component(name ${PROGRAM} NAME_WE)
# Each run gets its own TMPDIR: the plain and the traced run of a program may run at the same time.
string(REPLACE "-" "" tag "${name}${OPTIONS}")
set(tmp "${CMAKE_CURRENT_BINARY_DIR}/squirrel-tmp/${tag}")
file(REMOVE_RECURSE ${tmp})
file(MAKE_DIRECTORY ${tmp})
execute_process(COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${tmp} ${RUNNER} ${OPTIONS} ${name}.nut
                WORKING_DIRECTORY ${dir} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
file(REMOVE_RECURSE ${tmp})
file(READ ${dir}/${name}.out expected)
if(NOT "${out}" STREQUAL "${expected}")
  message(FATAL_ERROR "standard output differs\n--- expected\n${expected}\n--- actual\n${out}\n--- stderr\n${err}")
endif()
if(EXISTS ${dir}/${name}.err)
  file(READ ${dir}/${name}.err expectedError)
  string(STRIP "${expectedError}" expectedError)
  string(FIND "${err}" "${expectedError}" at)
  if(NOT rc EQUAL 1 OR at EQUAL -1)
    message(FATAL_ERROR "expected status 1 and an error containing\n${expectedError}\n--- got status ${rc}\n${err}")
  endif()
elseif(NOT rc EQUAL 0)
  message(FATAL_ERROR "status ${rc}\n${err}")
endif()
