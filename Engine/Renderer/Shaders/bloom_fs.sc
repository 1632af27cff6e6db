$input v_texcoord0
uniform sampler2D u_albedoMap;
uniform vec4 u_bloomParams;
uniform vec4 u_bloomPass;
#include "scene_fog.sh"

vec3 softKnee(vec3 color)
{
    float peak = max(color.r, max(color.g, color.b));
    float knee = max(u_bloomParams.y, 0.00001);
    float soft = clamp(peak - u_bloomParams.x + knee, 0.0, 2.0 * knee);
    soft = soft * soft / (4.0 * knee);
    return color * max(peak - u_bloomParams.x, soft) / max(peak, 0.00001);
}

void main()
{
    vec2 uv = screenUv(v_texcoord0);
    if (u_bloomPass.x < 0.5)
    {
        vec3 sum = vec3(0.0, 0.0, 0.0);
        for (int y = 0; y < 4; ++y)
        {
            for (int x = 0; x < 4; ++x)
            {
                vec2 offset = (vec2(float(x), float(y)) - 1.5) * u_bloomPass.yz;
                vec2 suv = uv + offset;
                sum += softKnee(applySceneFog(texture2DLod(u_albedoMap, suv, 0.0).rgb, suv));
            }
        }
        gl_FragColor = vec4(sum * 0.0625, 1.0);
    }
    else
    {
        vec2 stepUv = u_bloomPass.yz;
        vec3 c = texture2DLod(u_albedoMap, uv, 0.0).rgb * 0.227027;
        c += texture2DLod(u_albedoMap, uv + stepUv * 1.384615, 0.0).rgb * 0.316216;
        c += texture2DLod(u_albedoMap, uv - stepUv * 1.384615, 0.0).rgb * 0.316216;
        c += texture2DLod(u_albedoMap, uv + stepUv * 3.230769, 0.0).rgb * 0.070270;
        c += texture2DLod(u_albedoMap, uv - stepUv * 3.230769, 0.0).rgb * 0.070270;
        gl_FragColor = vec4(c, 1.0);
    }
}
