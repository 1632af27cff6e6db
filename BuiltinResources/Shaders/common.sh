// Shared declarations and helpers of the engine's material shaders.
#ifndef NORVA_COMMON_SH
#define NORVA_COMMON_SH

#include <bgfx_shader.sh>

#define PI 3.14159265359

// Per draw, set by the renderer.
uniform vec4 u_skinned;          // x = 1 for a skinned mesh
uniform mat4 u_boneMatrix[128];
uniform mat3 u_normalMatrix;
uniform mat4 u_invModel;
uniform vec4 u_time;             // x = seconds since start
uniform vec4 u_timeScaled;       // x = scaled seconds since the level started

// Per camera.
uniform vec4 u_camPos;
uniform vec4 u_camDir;
uniform vec4 u_clipPlane;
uniform vec4 u_screenParams;
uniform vec4 u_rtOrigin;

mat4 skinMatrix(vec4 indices, vec4 weights)
{
    return u_boneMatrix[int(indices.x)] * weights.x + u_boneMatrix[int(indices.y)] * weights.y +
           u_boneMatrix[int(indices.z)] * weights.z + u_boneMatrix[int(indices.w)] * weights.w;
}

vec3 srgbToLinear(vec3 c)
{
    vec3 low = c / 12.92;
    vec3 high = pow((c + 0.055) / 1.055, vec3(2.4, 2.4, 2.4));
    return mix(high, low, step(c, vec3(0.04045, 0.04045, 0.04045)));
}

vec3 linearToSrgb(vec3 c)
{
    c = max(c, vec3(0.0, 0.0, 0.0));
    vec3 low = c * 12.92;
    vec3 high = 1.055 * pow(c, vec3(1.0 / 2.4, 1.0 / 2.4, 1.0 / 2.4)) - 0.055;
    return mix(high, low, step(c, vec3(0.0031308, 0.0031308, 0.0031308)));
}

// Full-screen texture coordinate, flipped when the target's origin is at the bottom.
vec2 screenUv(vec2 uv)
{
    return u_rtOrigin.x > 0.5 ? vec2(uv.x, 1.0 - uv.y) : uv;
}

// Clip-space position of a pixel from its texture coordinate (as returned by screenUv) and depth.
vec4 clipFromUv(vec2 uv, float depth)
{
    float z = u_rtOrigin.y > 0.5 ? depth * 2.0 - 1.0 : depth;
    float y = u_rtOrigin.x > 0.5 ? 1.0 - uv.y * 2.0 : uv.y * 2.0 - 1.0;
    return vec4(uv.x * 2.0 - 1.0, y, z, 1.0);
}

#endif // NORVA_COMMON_SH
