name "Standard/Water"
render_mode forward

params
{
    color "Deep Color" waterDeepColor 0.02 0.12 0.18 1
    color "Shallow Color" waterShallowColor 0.1 0.35 0.4 1
    float "Wave Scale" waveScale 0.15 : 0.001 4
    float "Wave Speed" waveSpeed 0.03 : 0 1
    float "Normal Strength" waterNormalStrength 0.6 : 0 2
    float "Foam Amount" foamAmount 0.3 : 0 1
    float Transparency waterTransparency 0.75 : 0 1
    float "Reflection Strength" reflectionStrength 0.8 : 0 1
    sampler2D "Normal Map" _NormalTexture 1
    sampler2D "Height Map" _HeightTexture 2
    sampler2D Foam _FoamTexture 3
    sampler2D Shore _ShoreTexture 4
    sampler2D Caustics _CausticsTex 5
    hidden sampler2D Reflection u_reflectionTexture 6
    define bool Reflections USE_REFLECTIONS 0
}

pass
{
    tags
    {
        blend_mode alpha
        depth_write off
    }

    varying
    {
        vec3 a_position  : POSITION;
        vec3 a_normal    : NORMAL;
        vec3 a_tangent   : TANGENT;
        vec3 a_bitangent : BITANGENT;
        vec2 a_texcoord0 : TEXCOORD0;
        vec3 v_worldPos  : TEXCOORD1 = vec3(0.0, 0.0, 0.0);
        vec3 v_normal    : NORMAL    = vec3(0.0, 1.0, 0.0);
        vec3 v_tangent   : TANGENT   = vec3(1.0, 0.0, 0.0);
        vec3 v_bitangent : BITANGENT = vec3(0.0, 0.0, 1.0);
        vec2 v_texcoord0 : TEXCOORD0 = vec2(0.0, 0.0);
    }

    vertex
    {
        $input a_position, a_normal, a_tangent, a_bitangent, a_texcoord0
        $output v_worldPos, v_normal, v_tangent, v_bitangent, v_texcoord0
        #include "common.sh"

        void main()
        {
            vec4 world = mul(u_model[0], vec4(a_position, 1.0));
            gl_Position = mul(u_viewProj, world);
            v_worldPos = world.xyz;
            mat3 normalMatrix = mat3(u_model[0]);
            v_normal = normalize(mul(normalMatrix, a_normal));
            v_tangent = normalize(mul(normalMatrix, a_tangent));
            v_bitangent = normalize(mul(normalMatrix, a_bitangent));
            v_texcoord0 = a_texcoord0;
        }
    }

    fragment
    {
        $input v_worldPos, v_normal, v_tangent, v_bitangent, v_texcoord0
        #include "common.sh"

        uniform sampler2D _NormalTexture;
        uniform sampler2D _HeightTexture;
        uniform sampler2D _FoamTexture;
        uniform sampler2D _ShoreTexture;
        uniform sampler2D _CausticsTex;
        uniform sampler2D u_reflectionTexture;
        uniform mat4 u_waterReflectionVP;
        uniform vec4 u_waterReflectionInfo;
        uniform vec4 u_lightDirection;
        uniform vec4 u_lightColor;
        uniform vec4 u_lightIntensity;
        uniform vec4 u_lightType;
        uniform vec4 u_ambientColor;
        uniform vec4 waterDeepColor;
        uniform vec4 waterShallowColor;
        uniform vec4 waveScale;
        uniform vec4 waveSpeed;
        uniform vec4 waterNormalStrength;
        uniform vec4 foamAmount;
        uniform vec4 waterTransparency;
        uniform vec4 reflectionStrength;

        void main()
        {
            // Two normal-map layers scrolling against each other.
            vec2 uv = v_worldPos.xz * waveScale.x;
            float t = u_time.x * waveSpeed.x;
            vec3 n1 = texture2D(_NormalTexture, uv + vec2(t, t * 0.6)).xyz * 2.0 - 1.0;
            vec3 n2 = texture2D(_NormalTexture, uv * 1.7 - vec2(t * 0.8, t * 0.3)).xyz * 2.0 - 1.0;
            vec3 m = normalize(vec3((n1.xy + n2.xy) * waterNormalStrength.x, max(n1.z * n2.z, 0.0001)));
            vec3 n = normalize(v_tangent * m.x + v_bitangent * m.y + normalize(v_normal) * m.z);

            vec3 toEye = u_camPos.xyz - v_worldPos;
            vec3 v = normalize(toEye);
            float facing = clamp(dot(n, v), 0.0, 1.0);
            float fresnel = 0.02 + 0.98 * pow(1.0 - facing, 5.0);

            float height = texture2D(_HeightTexture, uv * 0.5 + vec2(t * 0.2, 0.0)).r;
            vec3 water = mix(waterDeepColor.rgb, waterShallowColor.rgb, clamp(height * 0.6 + facing * 0.4, 0.0, 1.0));
            vec3 caustics = texture2D(_CausticsTex, uv * 0.8 + vec2(t * 0.5, -t * 0.4)).rgb;
            water += caustics * 0.05 * waterShallowColor.rgb;

            // The sky and the scene mirrored about the surface, or the ambient light.
            vec3 reflected = u_ambientColor.rgb;
        #if defined(USE_REFLECTIONS) && USE_REFLECTIONS
            if (u_waterReflectionInfo.x > 0.5)
            {
                vec4 clip = mul(u_waterReflectionVP, vec4(v_worldPos, 1.0));
                vec2 screen = clip.xy / max(clip.w, 0.0001) * vec2(0.5, -0.5) + 0.5;
                screen += m.xy * 0.02;
                reflected = texture2D(u_reflectionTexture, clamp(screen, vec2(0.001, 0.001), vec2(0.999, 0.999))).rgb;
            }
        #endif
            vec3 color = mix(water, reflected, fresnel * reflectionStrength.x);

            // Sun: diffuse tint and a sharp highlight.
            vec3 l = normalize(-u_lightDirection.xyz);
            if (u_lightType.x > 1.5 && dot(l, l) > 0.0)
            {
                vec3 radiance = u_lightColor.rgb * u_lightIntensity.x;
                color += water * radiance * max(dot(n, l), 0.0) * 0.3;
                vec3 h = normalize(l + v);
                color += radiance * pow(max(dot(n, h), 0.0), 256.0) * 2.0;
            }

            float foam = texture2D(_FoamTexture, uv * 2.0 + vec2(t, 0.0)).r * texture2D(_ShoreTexture, uv * 0.3).r;
            foam *= smoothstep(0.55, 0.9, height) * foamAmount.x;
            color = mix(color, vec3(1.0, 1.0, 1.0), clamp(foam, 0.0, 1.0));

            float alpha = clamp(mix(waterTransparency.x, 1.0, fresnel) + foam, 0.0, 1.0);
            gl_FragColor = vec4(color, alpha);
        }
    }
}
