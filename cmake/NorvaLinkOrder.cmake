# The programs load some eighty shared libraries, and the GL driver they open
# later brings its own: most symbols those libraries look up live in the C and
# C++ runtimes. Recorded first, the runtimes are the first objects the dynamic
# loader searches (each lookup used to pass all the others first). Not with the
# sanitizers, whose runtime must come first.
function(norva_runtime_first target)
  if(NOT NORVA_SANITIZE)
    # By file name: the linker scripts of the C runtime would record it later.
    target_link_options(${target} PRIVATE "LINKER:--push-state,--no-as-needed" -l:libstdc++.so.6 -l:libm.so.6
                        -l:libgcc_s.so.1 -l:libc.so.6 "LINKER:--pop-state")
  endif()
endfunction()
