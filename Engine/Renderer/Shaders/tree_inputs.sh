$input v_texcoord0, v_position
uniform sampler2D u_albedoMap;
uniform samplerCube u_envMap;
uniform vec4 u_ambientColor;
uniform vec4 u_giParams;
uniform vec4 u_normal;
uniform vec4 u_camPos;
