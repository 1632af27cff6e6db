
uniform sampler2D u_depthMap;
uniform vec4 u_rtOrigin;
uniform vec4 u_fogEnabled;
uniform vec4 u_fogParams;
uniform vec4 u_fogColor;
uniform mat4 u_camInvProj;
uniform mat4 u_camProj;
#include "screen_helpers.sh"

vec3 applySceneFog(vec3 color, vec2 uv)
{
    if (u_fogEnabled.x < 0.5)
        return color;
    float depth = texture2DLod(u_depthMap, uv, 0.0).r;
    if (depth >= 1.0 && u_fogEnabled.y < 0.5)
        return color;
    vec4 view = mul(u_camInvProj, clipFromUv(uv, min(depth, 1.0)));
    view.xyz /= view.w;
    float dist = abs(u_camProj[3][3]) > 0.5 ? abs(view.z) : length(view.xyz);
    float fog;
    if (u_fogParams.w < 0.5)
        fog = 1.0 - clamp((u_fogParams.y - dist) / max(u_fogParams.y - u_fogParams.x, 0.0001) * (1.0 - u_fogParams.z), 0.0, 1.0);
    else if (u_fogParams.w < 1.5)
        fog = 1.0 - exp2(-dist * u_fogParams.z);
    else
    {
        float e = dist * u_fogParams.z;
        fog = 1.0 - exp2(-e * e);
    }
    return clamp(mix(color, u_fogColor.rgb, fog * u_fogColor.a), 0.0, 1.0);
}
