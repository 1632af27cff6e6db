$input v_texcoord0
uniform samplerCube u_envMap;
uniform vec4 u_cubeFace;
#include "image_based_lighting.sh"

vec3 faceDirection(vec2 uv)
{
    vec2 p = uv * 2.0 - 1.0;
    if (u_cubeFace.y > 0.5)
        p.y = -p.y;
    int face = int(u_cubeFace.x + 0.5);
    if (face == 0)
        return normalize(vec3(1.0, -p.y, -p.x));
    if (face == 1)
        return normalize(vec3(-1.0, -p.y, p.x));
    if (face == 2)
        return normalize(vec3(p.x, 1.0, p.y));
    if (face == 3)
        return normalize(vec3(p.x, -1.0, -p.y));
    if (face == 4)
        return normalize(vec3(p.x, -p.y, 1.0));
    return normalize(vec3(-p.x, -p.y, -1.0));
}

void main()
{
    vec3 n = faceDirection(v_texcoord0);
    if (u_cubeFace.w <= 0.5)
    {
        gl_FragColor = vec4(iblDiffuse(n), 1.0);
        return;
    }
    float roughness = u_cubeFace.z;
    if (roughness < 0.0001)
    {
        gl_FragColor = vec4(textureCubeLod(u_envMap, n, 0.0).rgb, 1.0);
        return;
    }
    float alpha = roughness * roughness;
    vec3 t, b;
    iblTangent(n, t, b);
    vec3 sum = vec3(0.0, 0.0, 0.0);
    float weight = 0.0;
    for (int i = 0; i < 128; ++i)
    {
        vec3 h = iblGgxHalfVector(i, 128.0, alpha, n, t, b);
        vec3 l = reflect(-n, h);
        float ndotl = dot(n, l);
        if (ndotl > 0.0)
        {
            sum += textureCubeLod(u_envMap, l, 0.0).rgb * ndotl;
            weight += ndotl;
        }
    }
    gl_FragColor = vec4(sum / max(weight, 0.0001), 1.0);
}
