$input a_position, a_texcoord0
$output v_texcoord0, v_position

void main()
{
    vec4 position = mul(u_modelViewProj, vec4(a_position, 1.0));
    gl_Position = position;
    v_position = position;
    v_texcoord0 = a_texcoord0;
}
