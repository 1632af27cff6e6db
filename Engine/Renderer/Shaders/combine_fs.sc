$input v_texcoord0
uniform sampler2D u_albedoMap;
uniform sampler2D u_depthMap;
uniform sampler2D u_lightBuffer;
uniform sampler2D u_lightMap;
uniform sampler2D u_normalMap;
uniform sampler2D u_mraMap;
uniform samplerCube u_envMap;
uniform vec4 u_rtOrigin;
uniform vec4 u_camPos;
uniform mat4 u_invVP;
uniform vec4 u_ambientColor;
uniform vec4 u_giParams;
#include "screen_helpers.sh"
#include "scene_occlusion.sh"
#include "image_based_lighting.sh"

void main()
{
    vec2 uv = screenUv(v_texcoord0);
    float depth = texture2D(u_depthMap, uv).r;
    if (depth >= 1.0)
        discard;
    vec4 albedo = texture2D(u_albedoMap, uv);
    vec3 direct = texture2D(u_lightBuffer, uv).rgb;
    vec4 mra = texture2D(u_mraMap, uv);
    vec4 lightmap = texture2D(u_lightMap, uv);
    vec3 position = aoWorldPosition(uv, depth);
    vec3 v = sceneViewDirection(position);
    vec3 n = texture2D(u_normalMap, uv).xyz * 2.0 - 1.0;
    n = dot(n, n) <= 0.000001 ? vec3(0.0, 1.0, 0.0) : normalize(n);
    if (dot(n, v) < 0.0)
        n = -n;
    float metallic = mra.x;
    float roughness = clamp(mra.y, 0.04, 1.0);
    vec3 indirect = albedo.rgb * u_ambientColor.rgb;
    if (u_giParams.x > 0.5)
    {
        if (u_giParams.z > 0.5)
        {
            vec3 f0 = mix(vec3(0.04, 0.04, 0.04), albedo.rgb, metallic);
            indirect = (albedo.rgb * (1.0 - f0) * (1.0 - metallic) * iblDiffuse(n) + iblSpecular(n, v, f0, roughness) * mra.w) * u_giParams.y;
        }
        else
            indirect *= u_giParams.y;
    }
    indirect *= mra.z * sceneOcclusion(uv, depth);
    vec3 color = indirect + albedo.rgb * albedo.a + albedo.rgb * lightmap.rgb * lightmap.a + direct;
    gl_FragColor = vec4(color, 1.0);
    gl_FragDepth = depth;
}
