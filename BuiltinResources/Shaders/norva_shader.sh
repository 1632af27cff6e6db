// Former name of the shader header, kept for sources that include it.
#include "bgfx_shader.sh"
