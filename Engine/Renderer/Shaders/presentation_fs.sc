$input v_texcoord0
uniform sampler2D u_albedoMap;
uniform sampler2D u_bloomMap;
uniform vec4 u_bloomParams;
uniform vec4 u_presentation;
uniform vec4 u_colorGrade;
#include "scene_fog.sh"
#include "srgb.sh"

float uchimura(float x)
{
    const float P = 1.0;
    const float a = 1.0;
    const float m = 0.22;
    const float l = 0.4;
    const float c = 1.33;
    float l0 = ((P - m) * l) / a;
    float S0 = m + l0;
    float S1 = m + a * l0;
    float C2 = (a * P) / (P - S1);
    float CP = -C2 / P;
    float w0 = 1.0 - smoothstep(0.0, m, x);
    float w2 = step(m + l0, x);
    float w1 = 1.0 - w0 - w2;
    float T = m * pow(max(x, 0.0) / m, c);
    float S = P - (P - S1) * exp(CP * (x - S0));
    float L = m + a * (x - m);
    return T * w0 + L * w1 + S * w2;
}

vec3 tonemap(vec3 c)
{
    c = max(c, vec3(0.0, 0.0, 0.0));
    if (u_presentation.y < 0.5)
        return c / (1.0 + c);
    if (u_presentation.y < 1.5)
        return clamp((c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0);
    return vec3(uchimura(c.r), uchimura(c.g), uchimura(c.b));
}

void main()
{
    vec2 uv = screenUv(v_texcoord0);
    vec4 source = texture2D(u_albedoMap, uv);
    vec3 c = applySceneFog(source.rgb, uv) + texture2D(u_bloomMap, uv).rgb * u_bloomParams.z;
    c = tonemap(c * u_presentation.x);
    float luminance = dot(c, vec3(0.2126, 0.7152, 0.0722));
    c = mix(vec3(luminance, luminance, luminance), c, u_colorGrade.x);
    // Contrast about mid grey, brightness as an offset (0 leaves the image unchanged).
    c = clamp((c - 0.18) * u_presentation.w + 0.18 + u_presentation.z, 0.0, 1.0);
    gl_FragColor = vec4(linearToSrgb(c), source.a);
}
