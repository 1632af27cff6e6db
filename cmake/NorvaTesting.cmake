include(GoogleTest)

# norva_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [GPU])
# One GoogleTest executable, its cases registered with CTest. Label "unit" marks
# tests that need no window and no GPU; GPU tests are labelled "gpu" and run
# headless (EGL on llvmpipe, or the X server the test runner provides).
function(norva_add_test name)
  cmake_parse_arguments(T "GPU" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  norva_warnings(${name})
  if(T_GPU)
    set(labels gpu ${T_LABELS})
  else()
    set(labels unit ${T_LABELS})
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${labels}"
               ENVIRONMENT "ALSOFT_DRIVERS=null;LIBGL_ALWAYS_SOFTWARE=1;NORVA_TESTING=1;NORVA_SOURCE_DIR=${CMAKE_SOURCE_DIR};NORVA_BIN_DIR=${NORVA_BIN_DIR}")
endfunction()

# norva_add_benchmark(<name> SOURCES ... [LIBS ...]): a Google Benchmark program, not a test.
function(norva_add_benchmark name)
  if(NOT NORVA_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/benchmarks)
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  norva_warnings(${name})
endfunction()
