# Mono beside the programs that host scripts. Each program folder (bin,
# tests, benchmarks) gets "Mono/" whose bin/mono, lib/mono and etc/mono link
# into Debian's runtime, and a copy of NorvaEngine.dll. The native helpers
# that Mono's configuration maps into its library folder link there too.
pkg_check_modules(MONO REQUIRED IMPORTED_TARGET mono-2)
find_program(NORVA_MCS mcs REQUIRED)
find_program(NORVA_MONO_EXE mono REQUIRED)

set(NORVA_MONO_LIB_DIR /usr/lib/mono)
set(NORVA_MONO_ETC_DIR /etc/mono)
set(NORVA_MONO_NATIVE_LIBS libmono-native.so libMonoPosixHelper.so libmono-btls-shared.so)
set(NORVA_MONO_STAGE ${PROJECT_BINARY_DIR}/managed)
set(NORVA_SCRIPT_HOST_DIRS ${NORVA_BIN_DIR} ${PROJECT_BINARY_DIR}/tests ${PROJECT_BINARY_DIR}/benchmarks)

if(NOT TARGET NorvaMonoRuntime)
  set(commands "")
  set(outputs "")
  foreach(dir ${NORVA_SCRIPT_HOST_DIRS})
    list(APPEND commands
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/Mono/bin ${dir}/Mono/lib ${dir}/Mono/etc
      COMMAND ${CMAKE_COMMAND} -E create_symlink ${NORVA_MONO_EXE} ${dir}/Mono/bin/mono
      COMMAND ${CMAKE_COMMAND} -E create_symlink ${NORVA_MONO_LIB_DIR} ${dir}/Mono/lib/mono
      COMMAND ${CMAKE_COMMAND} -E create_symlink ${NORVA_MONO_ETC_DIR} ${dir}/Mono/etc/mono)
    list(APPEND outputs ${dir}/Mono/bin/mono ${dir}/Mono/lib/mono ${dir}/Mono/etc/mono)
    foreach(lib ${NORVA_MONO_NATIVE_LIBS})
      list(APPEND commands COMMAND ${CMAKE_COMMAND} -E create_symlink /usr/lib/${lib} ${dir}/Mono/lib/${lib})
      list(APPEND outputs ${dir}/Mono/lib/${lib})
    endforeach()
  endforeach()
  add_custom_target(NorvaMonoRuntime ALL ${commands} BYPRODUCTS ${outputs} VERBATIM)
endif()

# norva_csharp_library(<target> <output dll> SOURCES ... [REFERENCES ...]):
# a C# library built by mcs at build time.
function(norva_csharp_library target output)
  cmake_parse_arguments(CS "" "" "SOURCES;REFERENCES" ${ARGN})
  set(refs "")
  foreach(ref ${CS_REFERENCES})
    list(APPEND refs "-r:${ref}")
  endforeach()
  get_filename_component(out_dir ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${NORVA_MCS} -target:library -nologo -warn:0 -debug- -out:${output} ${refs} ${CS_SOURCES}
    DEPENDS ${CS_SOURCES} ${CS_REFERENCES}
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()

# norva_mono_beside(<dll target> <dll>): the dll is copied beside every program folder.
function(norva_mono_beside target dll)
  get_filename_component(name ${dll} NAME)
  set(copies "")
  foreach(dir ${NORVA_SCRIPT_HOST_DIRS})
    add_custom_command(OUTPUT ${dir}/${name}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dll} ${dir}/${name}
      DEPENDS ${dll}
      VERBATIM)
    list(APPEND copies ${dir}/${name})
  endforeach()
  add_custom_target(${target}Copies ALL DEPENDS ${copies})
  add_dependencies(NorvaMonoRuntime ${target}Copies)
endfunction()
