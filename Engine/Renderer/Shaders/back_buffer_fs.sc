$input v_texcoord0
uniform sampler2D u_albedoMap;
uniform sampler2D u_depthMap;

void main()
{
    gl_FragColor = texture2D(u_albedoMap, v_texcoord0);
    gl_FragDepth = texture2D(u_depthMap, v_texcoord0).r;
}
