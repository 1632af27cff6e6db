$input v_texcoord0
uniform sampler2D u_albedoMap;
uniform sampler2D u_depthMap;
uniform sampler2D u_lightBuffer;
uniform sampler2D u_forwardDepth;
uniform sampler2D u_normalMap;
uniform sampler2D u_mraMap;
uniform samplerCube u_envMap;
uniform vec4 u_rtOrigin;
uniform vec4 u_camPos;
uniform mat4 u_invVP;
uniform vec4 u_giParams;
uniform vec4 u_ssrParams;
#include "screen_helpers.sh"
#include "scene_occlusion.sh"
#include "image_based_lighting.sh"

void main()
{
    vec2 uv = screenUv(v_texcoord0);
    if (u_giParams.x < 0.5 || u_giParams.z < 0.5)
        discard;
    float depth = texture2D(u_depthMap, uv).r;
    if (depth >= 1.0)
        discard;
    vec3 position = aoWorldPosition(uv, depth);
    vec3 visible = aoWorldPosition(uv, texture2D(u_forwardDepth, uv).r);
    if (length(visible - position) > 0.01)
        discard;
    vec4 mra = texture2D(u_mraMap, uv);
    float roughness = clamp(mra.y, 0.04, 1.0);
    float fade = 1.0 - smoothstep(0.2, 0.6, roughness);
    if (fade <= 0.0 || mra.w <= 0.0)
        discard;
    vec3 n = texture2D(u_normalMap, uv).xyz * 2.0 - 1.0;
    if (dot(n, n) <= 0.000001)
        discard;
    n = normalize(n);
    vec3 v = sceneViewDirection(position);
    if (dot(n, v) < 0.0)
        n = -n;

    vec3 viewPos = mul(u_camView, vec4(position, 1.0)).xyz;
    vec3 viewNormal = normalize(mul(u_camView, vec4(n, 0.0)).xyz);
    vec3 viewDir = sceneIsOrthographic() ? vec3(0.0, 0.0, -1.0) : normalize(viewPos);
    vec3 ray = normalize(reflect(viewDir, viewNormal));
    float maxDistance = max(u_ssrParams.x, 0.0001);
    vec3 start = viewPos + ray * 0.02;
    float stepLength = maxDistance / 64.0;
    bool hit = false;
    vec2 hitUv = uv;
    float hitDistance = 0.0;
    float previous = 0.0;
    for (int i = 1; i <= 64; ++i)
    {
        float t = float(i) * stepLength;
        vec4 clip = mul(u_camProj, vec4(start + ray * t, 1.0));
        if (clip.w <= 0.0)
            break;
        vec2 suv = uvFromClip(clip);
        if (suv.x < 0.0 || suv.y < 0.0 || suv.x > 1.0 || suv.y > 1.0)
            break;
        vec3 scene = mul(u_camView, vec4(aoWorldPosition(suv, texture2DLod(u_forwardDepth, suv, 0.0).r), 1.0)).xyz;
        float error = scene.z - (start + ray * t).z;
        if (error > 0.0)
        {
            float lo = previous;
            float hi = t;
            for (int b = 0; b < 5; ++b)
            {
                float mid = (lo + hi) * 0.5;
                vec4 mclip = mul(u_camProj, vec4(start + ray * mid, 1.0));
                vec2 muv = uvFromClip(mclip);
                vec3 mscene = mul(u_camView, vec4(aoWorldPosition(muv, texture2DLod(u_forwardDepth, muv, 0.0).r), 1.0)).xyz;
                if (mscene.z - (start + ray * mid).z > 0.0)
                    hi = mid;
                else
                    lo = mid;
            }
            vec4 hclip = mul(u_camProj, vec4(start + ray * hi, 1.0));
            hitUv = uvFromClip(hclip);
            vec3 hscene = mul(u_camView, vec4(aoWorldPosition(hitUv, texture2DLod(u_forwardDepth, hitUv, 0.0).r), 1.0)).xyz;
            float herror = hscene.z - (start + ray * hi).z;
            hit = herror >= 0.0 && herror <= u_ssrParams.y && length(hitUv - uv) > 0.002;
            hitDistance = hi;
            break;
        }
        previous = t;
    }
    if (!hit)
        discard;
    float edge = min(min(hitUv.x, 1.0 - hitUv.x), min(hitUv.y, 1.0 - hitUv.y));
    float confidence = smoothstep(0.0, 0.08, edge) * (1.0 - hitDistance / maxDistance) * fade;
    vec3 albedo = texture2D(u_albedoMap, uv).rgb;
    vec3 f0 = mix(vec3(0.04, 0.04, 0.04), albedo, mra.x);
    vec3 response;
    vec3 environment = iblSpecularIntegrated(n, v, f0, roughness, response);
    vec3 screen = texture2DLod(u_lightBuffer, hitUv, 0.0).rgb;
    vec3 result = (screen * response - environment * u_giParams.y) * confidence * mra.w * mra.z * sceneOcclusion(uv, depth);
    gl_FragColor = vec4(result, 0.0);
}
