$input v_texcoord0, v_position
uniform sampler2D u_albedoMap;
uniform vec4 u_color;

vec3 srgbToLinear(vec3 c)
{
    vec3 low = c / 12.92;
    vec3 high = pow((c + 0.055) / 1.055, vec3(2.4, 2.4, 2.4));
    return mix(high, low, step(c, vec3(0.04045, 0.04045, 0.04045)));
}

void main()
{
    vec4 albedo = texture2D(u_albedoMap, v_texcoord0);
    if (albedo.a < 0.3)
        discard;
    gl_FragColor = vec4(srgbToLinear(albedo.rgb) * u_color.rgb, albedo.a);
}
