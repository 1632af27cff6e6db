$input a_position, a_texcoord0, a_normal, a_indices, a_weight
$output v_texcoord0, v_normal
#include "skinning.sh"

void main()
{
    mat4 model = u_model[0];
    if (u_skinned.x == 1.0)
        model = mul(u_model[0], skinMatrix(a_indices, a_weight));
    vec4 world = mul(model, vec4(a_position, 1.0));
    gl_Position = mul(u_viewProj, world);
    vec4 n = mul(u_viewProj, mul(model, vec4(a_normal, 0.0)));
    v_normal = normalize(n.xyz);
    v_texcoord0 = a_texcoord0;
}
