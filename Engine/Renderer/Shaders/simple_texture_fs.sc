$input v_texcoord0
uniform sampler2D u_albedoMap;

void main()
{
    gl_FragColor = texture2D(u_albedoMap, v_texcoord0);
}
