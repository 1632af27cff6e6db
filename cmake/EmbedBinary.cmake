# Writes a binary file into a C++ header as a constant byte array and its size.
#   cmake -DOUTPUT=<header> -DNAMESPACE=<ns> -DSYMBOL=<name> -DINPUT=<file> -P EmbedBinary.cmake

cmake_minimum_required(VERSION 3.20)

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR count "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Sixteen bytes a line.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n        " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT}; do not edit.\n#pragma once\n\n#include <cstddef>\n\n"
  "namespace ${NAMESPACE}\n{\n"
  "    inline constexpr unsigned char ${SYMBOL}[] = {\n        ${bytes}\n    };\n"
  "    inline constexpr std::size_t ${SYMBOL}Size = ${count};\n}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
