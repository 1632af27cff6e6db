
uniform vec4 u_ssaoParams;
uniform mat4 u_camView;
uniform mat4 u_camProj;
uniform mat4 u_camInvView;

bool sceneIsOrthographic()
{
    return abs(u_camProj[3][3]) > 0.5;
}

vec3 sceneViewDirection(vec3 position)
{
    vec3 d = sceneIsOrthographic() ? mul(u_camInvView, vec4(0.0, 0.0, 1.0, 0.0)).xyz : u_camPos.xyz - position;
    if (dot(d, d) <= 0.000001)
        return vec3(0.0, 0.0, 1.0);
    return normalize(d);
}

vec3 aoWorldPosition(vec2 uv, float depth)
{
    vec4 world = mul(u_invVP, clipFromUv(uv, depth));
    return world.xyz / world.w;
}

// With SCENE_OCCLUSION_OFF (the occlusion switched off) nothing is compiled.
float sceneOcclusion(vec2 uv, float depth)
{
#if defined(SCENE_OCCLUSION_OFF)
    return 1.0;
#else
    if (u_ssaoParams.w < 0.5 || depth >= 1.0)
        return 1.0;
    vec3 n = texture2D(u_normalMap, uv).xyz * 2.0 - 1.0;
    if (dot(n, n) < 0.00001)
        return 1.0;
    n = normalize(n);
    vec3 p = aoWorldPosition(uv, depth);
    vec3 v = sceneViewDirection(p);
    if (dot(n, v) < 0.0)
        n = -n;
    float radius = max(u_ssaoParams.x, 0.0001);
    vec4 clip = mul(u_camProj, mul(u_camView, vec4(p, 1.0)));
    float w = max(abs(clip.w), 0.0001);
    vec2 screenRadius = min(vec2(abs(u_camProj[0][0]), abs(u_camProj[1][1])) * radius * 0.5 / w, vec2(0.25, 0.25));
    int count = int(clamp(u_ssaoParams.w, 8.0, 32.0));
    float sum = 0.0;
    for (int i = 0; i < 32; ++i)
    {
        if (i >= count)
            break;
        float angle = float(i) * 2.39996323;
        float dist = sqrt((float(i) + 0.5) / float(count));
        vec2 suv = uv + vec2(cos(angle), sin(angle)) * dist * screenRadius;
        if (suv.x < 0.0 || suv.y < 0.0 || suv.x > 1.0 || suv.y > 1.0)
            continue;
        float sdepth = texture2DLod(u_depthMap, suv, 0.0).r;
        if (sdepth >= 1.0)
            continue;
        vec3 d = aoWorldPosition(suv, sdepth) - p;
        float len = length(d);
        if (len < 0.001 || len > radius)
            continue;
        sum += max((dot(n, d) - u_ssaoParams.z) / len, 0.0) * (1.0 - len * len / (radius * radius));
    }
    return clamp(1.0 - u_ssaoParams.y * sum * 2.0 / float(count), 0.0, 1.0);
#endif
}
