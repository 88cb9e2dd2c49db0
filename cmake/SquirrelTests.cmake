# Squirrel conformance programs: every tests/squirrel/NAME.nut runs through kestro-sq as one ctest.
file(GLOB sq_programs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/squirrel/*.nut)
foreach(program ${sq_programs})
  get_filename_component(name ${program} NAME_WE)
  add_test(NAME squirrel.${name}
    COMMAND ${CMAKE_COMMAND} -DRUNNER=$<TARGET_FILE:kestro-sq> -DPROGRAM=${program}
            -P ${CMAKE_SOURCE_DIR}/cmake/RunSquirrelProgram.cmake)
endforeach()
