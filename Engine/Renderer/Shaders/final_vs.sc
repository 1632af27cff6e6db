$input a_position, a_texcoord0
$output v_texcoord0, v_rgbNW, v_rgbNE, v_rgbSW, v_rgbSE, v_rgbM, v_position, v_cam
uniform vec4 u_screenParams;

void main()
{
    vec4 position = mul(u_modelViewProj, vec4(a_position, 1.0));
    gl_Position = position;
    v_position = position.xyz;
    vec4 cam = mul(u_invProj, position);
    v_cam = cam.xyz / max(abs(cam.w), 0.000001);
    vec2 texel = 1.0 / max(u_screenParams.xy, vec2(1.0, 1.0));
    v_texcoord0 = a_texcoord0;
    v_rgbNW = a_texcoord0 + vec2(-1.0, -1.0) * texel;
    v_rgbNE = a_texcoord0 + vec2(1.0, -1.0) * texel;
    v_rgbSW = a_texcoord0 + vec2(-1.0, 1.0) * texel;
    v_rgbSE = a_texcoord0 + vec2(1.0, 1.0) * texel;
    v_rgbM = a_texcoord0;
}
