// Shader header of the Norva renderer layer ("norva_shader.sh" is an alias).
// Sources in the engine's shader language include it; the shader compiler
// turns them into GLSL 4.50 core.
// Predefined uniforms (u_model, u_viewProj, ...) are declared by the compiler
// when a stage uses them.
#ifndef BGFX_SHADER_SH
#define BGFX_SHADER_SH

#define SAMPLER2D(_name, _reg) layout(binding = _reg) uniform sampler2D _name
#define SAMPLER2DARRAY(_name, _reg) layout(binding = _reg) uniform sampler2DArray _name
#define SAMPLER2DSHADOW(_name, _reg) layout(binding = _reg) uniform sampler2DShadow _name
#define SAMPLER3D(_name, _reg) layout(binding = _reg) uniform sampler3D _name
#define SAMPLERCUBE(_name, _reg) layout(binding = _reg) uniform samplerCube _name

#define texture2D(_sampler, _coord) texture(_sampler, _coord)
#define texture2DBias(_sampler, _coord, _bias) texture(_sampler, _coord, _bias)
#define texture2DLod(_sampler, _coord, _level) textureLod(_sampler, _coord, _level)
#define texture2DGrad(_sampler, _coord, _dx, _dy) textureGrad(_sampler, _coord, _dx, _dy)
#define texture2DProj(_sampler, _coord) textureProj(_sampler, _coord)
#define texture2DArray(_sampler, _coord) texture(_sampler, _coord)
#define texture2DArrayLod(_sampler, _coord, _level) textureLod(_sampler, _coord, _level)
#define shadow2D(_sampler, _coord) texture(_sampler, _coord)
#define texture3D(_sampler, _coord) texture(_sampler, _coord)
#define texture3DLod(_sampler, _coord, _level) textureLod(_sampler, _coord, _level)
#define textureCube(_sampler, _coord) texture(_sampler, _coord)
#define textureCubeLod(_sampler, _coord, _level) textureLod(_sampler, _coord, _level)

#define mul(_a, _b) ((_a) * (_b))
#define instMul(_a, _b) ((_a) * (_b))
#define saturate(_x) clamp(_x, 0.0, 1.0)
#define lerp(_a, _b, _t) mix(_a, _b, _t)
#define atan2(_y, _x) atan(_y, _x)
#define rsqrt(_x) inversesqrt(_x)
#define frac(_x) fract(_x)

#define vec2_splat(_x) vec2(_x)
#define vec3_splat(_x) vec3(_x)
#define vec4_splat(_x) vec4(_x)
#define ivec2_splat(_x) ivec2(_x)
#define ivec3_splat(_x) ivec3(_x)
#define ivec4_splat(_x) ivec4(_x)
#define uvec2_splat(_x) uvec2(_x)
#define uvec3_splat(_x) uvec3(_x)
#define uvec4_splat(_x) uvec4(_x)

#define BRANCH
#define LOOP
#define UNROLL
#define FLATTEN

#define NUM_THREADS(_x, _y, _z) layout(local_size_x = _x, local_size_y = _y, local_size_z = _z) in;

mat3 mtxFromRows(vec3 _0, vec3 _1, vec3 _2) { return transpose(mat3(_0, _1, _2)); }
mat4 mtxFromRows(vec4 _0, vec4 _1, vec4 _2, vec4 _3) { return transpose(mat4(_0, _1, _2, _3)); }
mat3 mtxFromCols(vec3 _0, vec3 _1, vec3 _2) { return mat3(_0, _1, _2); }
mat4 mtxFromCols(vec4 _0, vec4 _1, vec4 _2, vec4 _3) { return mat4(_0, _1, _2, _3); }

#endif // BGFX_SHADER_SH
