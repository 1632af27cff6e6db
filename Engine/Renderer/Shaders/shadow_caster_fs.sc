$input v_position, v_texcoord0
uniform sampler2D u_albedoMap;

void main()
{
    if (texture2D(u_albedoMap, v_texcoord0).a < 0.25)
        discard;
}
