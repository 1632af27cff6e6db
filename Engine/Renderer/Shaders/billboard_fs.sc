$input v_texcoord0, v_position
uniform sampler2D u_albedoMap;
uniform vec4 u_color;

void main()
{
    vec4 color = texture2D(u_albedoMap, v_texcoord0) * u_color;
    if (color.a <= 0.1)
        discard;
    gl_FragColor = color;
}
