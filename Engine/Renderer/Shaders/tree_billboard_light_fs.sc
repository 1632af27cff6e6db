#include "tree_inputs.sh"
uniform vec4 u_lightType;
uniform vec4 u_lightPosition;
uniform vec4 u_lightDirection;
uniform vec4 u_lightColor;
uniform vec4 u_lightIntensity;
uniform vec4 u_lightRadius;
#include "tree_indirect_light.sh"

void main()
{
    vec4 albedo = texture2D(u_albedoMap, v_texcoord0);
    if (albedo.a < 0.25)
        discard;
    vec3 n = u_normal.xyz;
    if (dot(n, n) <= 0.000001)
        n = vec3(0.0, 1.0, 0.0);
    n = normalize(n);
    if (dot(n, u_camPos.xyz - v_position) < 0.0)
        n = -n;
    vec3 l;
    float attenuation;
    if (u_lightType.x > 1.5)
    {
        l = -normalize(u_lightDirection.xyz);
        attenuation = u_lightIntensity.x;
    }
    else
    {
        vec3 d = u_lightPosition.xyz - v_position;
        float dist = length(d);
        l = d / max(dist, 0.0001);
        attenuation = smoothstep(u_lightRadius.x, 0.0, dist) * u_lightIntensity.x;
        if (u_lightType.x > 0.5)
        {
            float c = dot(-l, normalize(u_lightDirection.xyz));
            attenuation *= clamp((c - u_lightRadius.z) / max(u_lightRadius.y - u_lightRadius.z, 0.0001), 0.0, 1.0);
        }
    }
    vec3 radiance = u_lightColor.rgb * attenuation;
    vec3 direct = albedo.rgb * 0.96 / 3.14159265 * radiance * max(dot(n, l), 0.0);
    gl_FragColor = vec4(direct + albedo.rgb * treeIndirectLight(v_position), 1.0);
}
