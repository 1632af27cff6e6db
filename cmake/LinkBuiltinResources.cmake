# Lays out the programs' "BuiltinResources" folder in the binary folder: a link
# to each entry of the sources' folder (so that edits show without a copy step)
# and the default UI font "Fonts/default.ttf", copied from the system, which the
# sources do not hold. Run at every build: new entries get their link, links
# whose entry is gone are removed.
#   cmake -DSOURCE=<sources' folder> -DOUTPUT=<folder> [-DFONT=<font file>] -P LinkBuiltinResources.cmake
# Builds before the font moved here linked the whole folder: that link goes.
if(IS_SYMLINK "${OUTPUT}")
  file(REMOVE "${OUTPUT}")
endif()
file(MAKE_DIRECTORY "${OUTPUT}")

file(GLOB entries RELATIVE "${SOURCE}" "${SOURCE}/*")
foreach(entry IN LISTS entries)
  # The build's own script stays out; the fonts are the build's.
  if(entry STREQUAL "CMakeLists.txt" OR entry STREQUAL "Fonts")
    continue()
  endif()
  if(NOT IS_SYMLINK "${OUTPUT}/${entry}")
    file(CREATE_LINK "${SOURCE}/${entry}" "${OUTPUT}/${entry}" SYMBOLIC)
  endif()
endforeach()

file(GLOB present RELATIVE "${OUTPUT}" "${OUTPUT}/*")
foreach(entry IN LISTS present)
  if(IS_SYMLINK "${OUTPUT}/${entry}" AND NOT EXISTS "${OUTPUT}/${entry}")
    file(REMOVE "${OUTPUT}/${entry}")
  endif()
endforeach()

if(FONT AND EXISTS "${FONT}")
  file(MAKE_DIRECTORY "${OUTPUT}/Fonts")
  file(COPY_FILE "${FONT}" "${OUTPUT}/Fonts/default.ttf" ONLY_IF_DIFFERENT)
endif()
