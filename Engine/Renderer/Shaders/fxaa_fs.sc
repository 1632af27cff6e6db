$input v_texcoord0
uniform sampler2D u_albedoMap;
uniform vec4 u_screenParams;
uniform vec4 u_useFXAA;
#include "fxaa.sh"

void main()
{
    if (u_useFXAA.x > 0.5)
        gl_FragColor = fxaa(u_albedoMap, v_texcoord0, u_screenParams.xy);
    else
        gl_FragColor = texture2D(u_albedoMap, v_texcoord0);
}
