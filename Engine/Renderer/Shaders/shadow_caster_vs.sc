$input a_position, a_indices, a_weight, a_texcoord0
$output v_position, v_texcoord0
#include "skinning.sh"

void main()
{
    vec4 position;
    if (u_skinned.x == 1.0)
    {
        vec4 world = mul(u_model[0], mul(skinMatrix(a_indices, a_weight), vec4(a_position, 1.0)));
        position = mul(u_viewProj, world);
    }
    else
        position = mul(u_modelViewProj, vec4(a_position, 1.0));
    gl_Position = position;
    v_position = position;
    v_texcoord0 = a_texcoord0;
}
