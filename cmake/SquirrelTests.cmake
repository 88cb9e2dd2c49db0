# Squirrel conformance programs: every tests/squirrel/NAME.nut runs through kestro-sq as one ctest.
file(GLOB sq_programs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/squirrel/*.nut)
foreach(program ${sq_programs})
  get_filename_component(name ${program} NAME_WE)
  add_test(NAME squirrel.${name}
    COMMAND ${CMAKE_COMMAND} -DRUNNER=$<TARGET_FILE:kestro-sq> -DPROGRAM=${program}
            -P ${CMAKE_SOURCE_DIR}/cmake/RunSquirrelProgram.cmake)
  # The same program compiled with debug information and a debug hook set must behave the same (the
  # program that inspects the hook itself counts its events).
  if(NOT name STREQUAL "debug_introspection")
    add_test(NAME squirrel_traced.${name}
      COMMAND ${CMAKE_COMMAND} -DRUNNER=$<TARGET_FILE:kestro-sq> -DPROGRAM=${program} -DOPTIONS=--trace
              -P ${CMAKE_SOURCE_DIR}/cmake/RunSquirrelProgram.cmake)
  endif()
endforeach()
