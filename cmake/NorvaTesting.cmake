if(NORVA_BUILD_TESTS)
  include(GoogleTest)
endif()

# Sample files shared by the team outside the repository (damaged media whose
# licence keeps them out of it). Tests that read them get the folder as
# NORVA_SHARED_FIXTURES (norva_use_shared_fixtures) and skip when it is absent.
set(norva_fixtures_default "")
foreach(candidate ../shared/fixtures ../../shared/fixtures)
  if(NOT norva_fixtures_default AND IS_DIRECTORY "${PROJECT_SOURCE_DIR}/${candidate}")
    get_filename_component(norva_fixtures_default "${PROJECT_SOURCE_DIR}/${candidate}" ABSOLUTE)
  endif()
endforeach()
set(NORVA_SHARED_FIXTURES "${norva_fixtures_default}" CACHE PATH "Folder of the shared test fixtures (may be empty)")

# norva_use_shared_fixtures(<target>): the fixture folder as the definition NORVA_SHARED_FIXTURES.
function(norva_use_shared_fixtures target)
  if(TARGET ${target})
    target_compile_definitions(${target} PRIVATE NORVA_SHARED_FIXTURES="${NORVA_SHARED_FIXTURES}")
  endif()
endfunction()

# The shared test entry point (sets the test environment).
if(NORVA_BUILD_TESTS AND NOT TARGET norva_test_main)
  add_library(norva_test_main STATIC ${CMAKE_CURRENT_LIST_DIR}/TestMain.cpp)
  target_link_libraries(norva_test_main PUBLIC GTest::gtest GTest::gmock)
  # Tests write archives with libzip's own functions (the engine opens it on first use).
  if(TARGET PkgConfig::LIBZIP)
    target_link_libraries(norva_test_main PUBLIC PkgConfig::LIBZIP)
  endif()
  target_compile_definitions(norva_test_main PRIVATE
    NORVA_SOURCE_DIR="${PROJECT_SOURCE_DIR}" NORVA_BIN_DIR="${NORVA_BIN_DIR}")
endif()

# norva_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [GPU [SKIPS_WITHOUT_DISPLAY]] [RESOURCE_LOCK <name>])
# One GoogleTest program; each case is registered with CTest as "<name>.<Suite>.<Case>".
# Cases that need no window and no GPU carry the label "unit", the others "gpu"
# (run headless: EGL on llvmpipe, or the X server the test runner provides).
# SKIPS_WITHOUT_DISPLAY (cases that draw on a window) adds "<name>.WithoutADisplay":
# the whole program run with no display named ends well, its window cases skipped.
# Select an area with -R, e.g. `ctest -R '^CoreTests\.'`. LABELS is accepted for
# callers' documentation; CTest keeps one label per case. Cases of programs that
# share a resource (a file beside a program, say) name it in RESOURCE_LOCK and
# never run at the same time.
function(norva_add_test name)
  if(NOT NORVA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "GPU;SKIPS_WITHOUT_DISPLAY" "RESOURCE_LOCK" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} norva_test_main)
  norva_warnings(${name})
  if(T_GPU)
    set(label gpu)
  else()
    set(label unit)
  endif()
  # GPU cases share llvmpipe, the shader cache and the files beside the programs:
  # they run one at a time (beside the unit tests).
  if(T_GPU AND NOT T_RESOURCE_LOCK)
    set(T_RESOURCE_LOCK gpu)
  endif()
  set(extra)
  if(T_RESOURCE_LOCK)
    set(extra RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/tests
    TEST_PREFIX "${name}."
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${label} ${extra} ENVIRONMENT "${NORVA_SANITIZE_ENV}")
  if(T_SKIPS_WITHOUT_DISPLAY)
    add_test(NAME ${name}.WithoutADisplay
      COMMAND sh ${PROJECT_SOURCE_DIR}/Tests/Support/without-display.sh $<TARGET_FILE:${name}>
      WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
    set_tests_properties(${name}.WithoutADisplay PROPERTIES LABELS unit ENVIRONMENT "${NORVA_SANITIZE_ENV}")
  endif()
endfunction()

# norva_add_benchmark(<name> SOURCES ... [LIBS ...]): a Google Benchmark program, not a test.
function(norva_add_benchmark name)
  if(NOT NORVA_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/benchmarks)
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  norva_warnings(${name})
endfunction()
