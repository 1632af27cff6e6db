
vec4 fxaa(sampler2D tex, vec2 uv, vec2 resolution)
{
    vec2 texel = 1.0 / max(resolution, vec2(1.0, 1.0));
    vec3 rgbNW = texture2DLod(tex, uv + vec2(-1.0, -1.0) * texel, 0.0).rgb;
    vec3 rgbNE = texture2DLod(tex, uv + vec2(1.0, -1.0) * texel, 0.0).rgb;
    vec3 rgbSW = texture2DLod(tex, uv + vec2(-1.0, 1.0) * texel, 0.0).rgb;
    vec3 rgbSE = texture2DLod(tex, uv + vec2(1.0, 1.0) * texel, 0.0).rgb;
    vec4 centre = texture2DLod(tex, uv, 0.0);
    vec3 weights = vec3(0.299, 0.587, 0.114);
    float lumaNW = dot(rgbNW, weights);
    float lumaNE = dot(rgbNE, weights);
    float lumaSW = dot(rgbSW, weights);
    float lumaSE = dot(rgbSE, weights);
    float lumaM = dot(centre.rgb, weights);
    float lumaMin = min(lumaM, min(min(lumaNW, lumaNE), min(lumaSW, lumaSE)));
    float lumaMax = max(lumaM, max(max(lumaNW, lumaNE), max(lumaSW, lumaSE)));
    if (lumaMax - lumaMin < max(0.0312, lumaMax * 0.125))
        return centre;
    vec2 dir = vec2(-((lumaNW + lumaNE) - (lumaSW + lumaSE)), (lumaNW + lumaSW) - (lumaNE + lumaSE));
    float reduce = max((lumaNW + lumaNE + lumaSW + lumaSE) * (0.25 * (1.0 / 8.0)), 1.0 / 128.0);
    float rcpDirMin = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * rcpDirMin, vec2(-8.0, -8.0), vec2(8.0, 8.0)) * texel;
    vec3 rgbA = 0.5 * (texture2DLod(tex, uv + dir * (1.0 / 3.0 - 0.5), 0.0).rgb +
                       texture2DLod(tex, uv + dir * (2.0 / 3.0 - 0.5), 0.0).rgb);
    vec3 rgbB = rgbA * 0.5 + 0.25 * (texture2DLod(tex, uv + dir * -0.5, 0.0).rgb +
                                     texture2DLod(tex, uv + dir * 0.5, 0.0).rgb);
    float lumaB = dot(rgbB, weights);
    if (lumaB < lumaMin || lumaB > lumaMax)
        return vec4(rgbA, centre.a);
    return vec4(rgbB, centre.a);
}
