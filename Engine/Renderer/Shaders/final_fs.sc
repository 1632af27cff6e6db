$input v_texcoord0, v_rgbNW, v_rgbNE, v_rgbSW, v_rgbSE, v_rgbM, v_position, v_cam
uniform sampler2D u_albedoMap;
uniform sampler2D u_depthMap;
uniform sampler2D u_forwardColor;
uniform sampler2D u_forwardDepth;
uniform vec4 u_screenParams;
uniform vec4 u_outlineParams;
uniform vec4 u_outlineColor;
uniform vec4 u_useFXAA;
uniform vec4 u_rtOrigin;
uniform mat4 u_camProj;
#include "screen_helpers.sh"
#include "srgb.sh"
#include "fxaa.sh"

vec4 debugView(vec2 uv, float mode)
{
    float depth = texture2D(u_forwardDepth, uv).r;
    if (depth >= 1.0)
        return vec4(0.0, 0.0, 0.0, 1.0);
    vec4 c = texture2D(u_forwardColor, uv);
    if (mode < 1.5)
        return vec4(linearToSrgb(c.rgb), 1.0);
    if (mode < 2.5)
        return vec4(c.rgb, 1.0);
    if (mode < 3.5)
        return vec4(c.rrr, 1.0);
    if (mode < 4.5)
        return vec4(c.ggg, 1.0);
    if (mode < 5.5)
        return vec4(c.bbb, 1.0);
    if (mode < 6.5)
    {
        float near = abs(u_camProj[3][3]) > 0.5 ? depth : pow(depth, 32.0);
        return vec4(near, near, near, 1.0);
    }
    return vec4(linearToSrgb(c.rgb / (1.0 + c.rgb)), 1.0);
}

void main()
{
    vec2 uv = screenUv(v_texcoord0);
    if (u_outlineParams.w > 0.5)
    {
        gl_FragColor = debugView(uv, u_outlineParams.w);
        return;
    }
    vec4 image = u_useFXAA.x == 1.0 ? fxaa(u_albedoMap, uv, u_screenParams.xy) : texture2D(u_albedoMap, uv);
    float outline = 0.0;
    if (texture2D(u_forwardColor, uv).a <= 0.5)
    {
        vec2 offset = u_outlineParams.xy * u_outlineParams.z;
        for (int y = -1; y <= 1; ++y)
        {
            for (int x = -1; x <= 1; ++x)
            {
                if (x == 0 && y == 0)
                    continue;
                if (texture2DLod(u_forwardColor, uv + vec2(float(x), float(y)) * offset, 0.0).a > 0.5)
                    outline = 1.0;
            }
        }
    }
    vec3 color = mix(image.rgb, u_outlineColor.rgb, outline * u_outlineColor.a);
    gl_FragColor = vec4(color, max(image.a, outline));
}
