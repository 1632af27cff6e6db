$input v_texcoord0
uniform samplerCube u_albedoMap;

void main()
{
    vec3 direction = -normalize(v_texcoord0);
    gl_FragColor = textureCube(u_albedoMap, direction);
}
