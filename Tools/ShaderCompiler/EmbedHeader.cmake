# Writes the shader header as a C++ string constant.
file(READ ${INPUT} content HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${content}")
file(WRITE ${OUTPUT} "// Generated from norva_shader.sh.\n#include <cstddef>\nextern const char kEmbeddedShaderHeader[];\nextern const std::size_t kEmbeddedShaderHeaderSize;\nconst char kEmbeddedShaderHeader[] = {${bytes} 0};\nconst std::size_t kEmbeddedShaderHeaderSize = sizeof(kEmbeddedShaderHeader) - 1;\n")
