name "Hidden/Standard/Terrain"
render_mode deferred

params
{
    float Roughness roughnessVal 0.85 : 0.04 1
    float Specular specularVal 0.5 : 0 1
    float "Normal Strength" normalStrength 1 : 0 4
    hidden sampler2D "Layer 4 Normal" u_texture4Normal 9
}

pass
{
    tags
    {
    }

    varying
    {
        vec3 a_position  : POSITION;
        vec3 a_normal    : NORMAL;
        vec3 a_tangent   : TANGENT;
        vec3 a_bitangent : BITANGENT;
        vec2 a_texcoord0 : TEXCOORD0;
        vec2 a_texcoord1 : TEXCOORD1;
        vec3 v_worldPos  : TEXCOORD2 = vec3(0.0, 0.0, 0.0);
        vec3 v_normal    : NORMAL    = vec3(0.0, 1.0, 0.0);
        vec3 v_tangent   : TANGENT   = vec3(1.0, 0.0, 0.0);
        vec3 v_bitangent : BITANGENT = vec3(0.0, 0.0, 1.0);
        vec2 v_texcoord0 : TEXCOORD0 = vec2(0.0, 0.0);
        vec2 v_texcoord1 : TEXCOORD1 = vec2(0.0, 0.0);
    }

    vertex
    {
        $input a_position, a_normal, a_tangent, a_bitangent, a_texcoord0, a_texcoord1
        $output v_worldPos, v_normal, v_tangent, v_bitangent, v_texcoord0, v_texcoord1
        #include "common.sh"

        void main()
        {
            vec4 world = mul(u_model[0], vec4(a_position, 1.0));
            gl_Position = mul(u_viewProj, world);
            v_worldPos = world.xyz;
            v_normal = normalize(mul(u_normalMatrix, a_normal));
            v_tangent = normalize(mul(u_normalMatrix, a_tangent));
            v_bitangent = normalize(mul(u_normalMatrix, a_bitangent));
            v_texcoord0 = a_texcoord0;
            v_texcoord1 = a_texcoord1;
        }
    }

    fragment
    {
        $input v_worldPos, v_normal, v_tangent, v_bitangent, v_texcoord0, v_texcoord1
        #include "common.sh"

        uniform sampler2D u_texture0;
        uniform sampler2D u_texture1;
        uniform sampler2D u_texture2;
        uniform sampler2D u_texture3;
        uniform sampler2D u_texture4;
        uniform sampler2D u_texture0Normal;
        uniform sampler2D u_texture1Normal;
        uniform sampler2D u_texture2Normal;
        uniform sampler2D u_texture3Normal;
        uniform sampler2D u_texture4Normal;
        uniform sampler2D u_texture0Splat;
        uniform sampler2D u_texture1Splat;
        uniform vec4 u_textureCount;
        uniform vec4 u_textureSizes[5];
        uniform vec4 roughnessVal;
        uniform vec4 specularVal;
        uniform vec4 normalStrength;

        // Tangent-space normal of a layer's map (flat when the layer has none).
        vec3 layerNormal(sampler2D map, vec4 tiling, vec2 uv)
        {
            if (tiling.z < 0.5)
                return vec3(0.0, 0.0, 1.0);
            vec3 m = texture2D(map, uv * tiling.xy).xyz * 2.0 - 1.0;
            m.xy *= normalStrength.x;
            return normalize(vec3(m.xy, max(m.z, 0.0001)));
        }

        void main()
        {
            vec2 uv = v_texcoord0;
            vec4 splat0 = texture2D(u_texture0Splat, uv);
            vec4 splat1 = texture2D(u_texture1Splat, uv);
            float count = u_textureCount.x;

            // Layer 0 is the ground; layer L is laid over it by channel L mod 4
            // of splat map L / 4.
            vec3 albedo = vec3(0.5, 0.5, 0.5);
            vec3 tangentNormal = vec3(0.0, 0.0, 1.0);
            if (count > 0.5)
            {
                albedo = texture2D(u_texture0, uv * u_textureSizes[0].xy).rgb;
                tangentNormal = layerNormal(u_texture0Normal, u_textureSizes[0], uv);
            }
            if (count > 1.5)
            {
                float w = splat0.y;
                albedo = mix(albedo, texture2D(u_texture1, uv * u_textureSizes[1].xy).rgb, w);
                tangentNormal = mix(tangentNormal, layerNormal(u_texture1Normal, u_textureSizes[1], uv), w);
            }
            if (count > 2.5)
            {
                float w = splat0.z;
                albedo = mix(albedo, texture2D(u_texture2, uv * u_textureSizes[2].xy).rgb, w);
                tangentNormal = mix(tangentNormal, layerNormal(u_texture2Normal, u_textureSizes[2], uv), w);
            }
            if (count > 3.5)
            {
                float w = splat0.w;
                albedo = mix(albedo, texture2D(u_texture3, uv * u_textureSizes[3].xy).rgb, w);
                tangentNormal = mix(tangentNormal, layerNormal(u_texture3Normal, u_textureSizes[3], uv), w);
            }
            if (count > 4.5)
            {
                float w = splat1.x;
                albedo = mix(albedo, texture2D(u_texture4, uv * u_textureSizes[4].xy).rgb, w);
                tangentNormal = mix(tangentNormal, layerNormal(u_texture4Normal, u_textureSizes[4], uv), w);
            }

            vec3 n = normalize(v_normal);
            vec3 t = normalize(v_tangent - n * dot(n, v_tangent));
            vec3 b = normalize(cross(n, t));
            tangentNormal = normalize(tangentNormal);
            n = normalize(t * tangentNormal.x + b * tangentNormal.y + n * tangentNormal.z);

            gl_FragData[0] = vec4(albedo, 0.0);
            gl_FragData[1] = vec4(n * 0.5 + 0.5, 1.0);
            gl_FragData[2] = vec4(0.0, clamp(roughnessVal.x, 0.04, 1.0), 1.0, specularVal.x);
            gl_FragData[3] = vec4(0.0, 0.0, 0.0, 0.0);
        }
    }
}
