#include "tree_inputs.sh"
#include "tree_indirect_light.sh"

void main()
{
    vec4 albedo = texture2D(u_albedoMap, v_texcoord0);
    if (albedo.a < 0.3)
        discard;
    gl_FragColor = vec4(albedo.rgb * treeIndirectLight(v_position), 1.0);
}
