# NORVA_SANITIZE: every target of the tree built with AddressSanitizer and
# UndefinedBehaviorSanitizer (leak detection included); undefined behaviour
# stops the program. Test processes (and their children) preload
# cmake/SanitizeRuntime.c, then the ASan runtime: the sanitizers' options, the
# suppressions of the GL driver's, SDL's and X11's own allocations
# (cmake/lsan.supp), drivers kept mapped after dlclose.
option(NORVA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(NORVA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  # Line tables only: reports keep their files and lines. With the packed
  # relocations below the build (131 test programs, each with the engine
  # linked in) takes 17 GB of disk instead of 39.
  add_compile_options(-g1)
  # Relative relocations packed (glibc 2.36): this build is never shipped.
  add_link_options(-fsanitize=address,undefined -Wl,-z,pack-relative-relocs)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE NORVA_ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
  add_library(norva_sanitize_runtime SHARED ${CMAKE_CURRENT_LIST_DIR}/SanitizeRuntime.c)
  target_compile_options(norva_sanitize_runtime PRIVATE -fno-sanitize=all)
  target_link_options(norva_sanitize_runtime PRIVATE -fno-sanitize=all)
  target_compile_definitions(norva_sanitize_runtime PRIVATE
    NORVA_LSAN_SUPPRESSIONS="${CMAKE_CURRENT_LIST_DIR}/lsan.supp")
  set_target_properties(norva_sanitize_runtime PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
  # One variable: the test discovery script keeps one value per property.
  set(NORVA_SANITIZE_ENV "LD_PRELOAD=${PROJECT_BINARY_DIR}/lib/libnorva_sanitize_runtime.so:${NORVA_ASAN_RUNTIME}")
endif()
