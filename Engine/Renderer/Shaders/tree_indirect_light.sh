#include "image_based_lighting.sh"

vec3 treeIndirectLight(vec3 position)
{
    vec3 light = u_ambientColor.rgb;
    if (u_giParams.x > 0.5)
    {
        if (u_giParams.z > 0.5)
        {
            vec3 n = u_normal.xyz;
            if (dot(n, n) <= 0.000001)
                n = vec3(0.0, 1.0, 0.0);
            n = normalize(n);
            if (dot(n, u_camPos.xyz - position) < 0.0)
                n = -n;
            light = iblDiffuse(n) * 0.96;
        }
        light *= u_giParams.y;
    }
    return light;
}
