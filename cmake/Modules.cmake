# Native modules: the public header and its README in the server folder, the example module, and
# the modules the tests load. Modules compile against sdk/ alone.
function(kestro_module target source output_dir output_name)
  add_library(${target} MODULE ${source})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/sdk)
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${output_name}
    LIBRARY_OUTPUT_DIRECTORY ${output_dir} CXX_VISIBILITY_PRESET hidden)
endfunction()

kestro_module(kestro_example_module ${CMAKE_SOURCE_DIR}/modules/example/ExampleModule.cpp
  ${CMAKE_BINARY_DIR}/server/modules example)
add_dependencies(kestro-server-folder kestro_example_module)

set(sdk_files ${CMAKE_SOURCE_DIR}/sdk/KestroModule.h ${CMAKE_SOURCE_DIR}/sdk/README.md)
set(sdk_stamp ${CMAKE_BINARY_DIR}/server-sdk.stamp)
add_custom_command(OUTPUT ${sdk_stamp}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/server/sdk
  COMMAND ${CMAKE_COMMAND} -E copy ${sdk_files} ${CMAKE_BINARY_DIR}/server/sdk
  COMMAND ${CMAKE_COMMAND} -E touch ${sdk_stamp}
  DEPENDS ${sdk_files}
  COMMENT "Copying the module SDK into build/server/sdk")
add_custom_target(kestro-server-sdk ALL DEPENDS ${sdk_stamp})

if(KESTRO_TESTS)
  set(KESTRO_TEST_MODULE_DIR ${CMAKE_BINARY_DIR}/test-modules)
  kestro_module(kestro_test_module ${CMAKE_SOURCE_DIR}/tests/modules/TestModule.cpp ${KESTRO_TEST_MODULE_DIR} mtest)
  kestro_module(kestro_failing_module ${CMAKE_SOURCE_DIR}/tests/modules/FailingModule.cpp ${KESTRO_TEST_MODULE_DIR} mfail)
  kestro_module(kestro_noregister_module ${CMAKE_SOURCE_DIR}/tests/modules/NoRegisterModule.cpp ${KESTRO_TEST_MODULE_DIR} noregister)
  if(TARGET e2e_tests)
    add_dependencies(e2e_tests kestro_test_module kestro_failing_module kestro_noregister_module)
    target_compile_definitions(e2e_tests PRIVATE KESTRO_TEST_MODULE_DIR="${KESTRO_TEST_MODULE_DIR}")
  endif()
endif()
