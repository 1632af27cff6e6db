// Full-screen texture coordinate (flipped for a top-left target origin), and the
// clip-space position of such a coordinate and back: v = 0 is the top row then.
vec2 screenUv(vec2 uv)
{
    return u_rtOrigin.x > 0.5 ? vec2(uv.x, 1.0 - uv.y) : uv;
}

vec4 clipFromUv(vec2 uv, float depth)
{
    float z = u_rtOrigin.y > 0.5 ? depth * 2.0 - 1.0 : depth;
    float y = u_rtOrigin.x > 0.5 ? 1.0 - uv.y * 2.0 : uv.y * 2.0 - 1.0;
    return vec4(uv.x * 2.0 - 1.0, y, z, 1.0);
}

vec2 uvFromClip(vec4 clip)
{
    vec2 ndc = clip.xy / clip.w;
    float v = u_rtOrigin.x > 0.5 ? 0.5 - ndc.y * 0.5 : ndc.y * 0.5 + 0.5;
    return vec2(ndc.x * 0.5 + 0.5, v);
}
