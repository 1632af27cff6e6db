name "Standard/Deferred"
render_mode deferred

params
{
    define bool "Albedo Map" HAS_ALBEDO_MAP 0
    sampler2D Albedo albedoMap
    color Color vColor 1 1 1 1
    define bool "Normal Map" HAS_NORMAL_MAP 0
    sampler2D Normal normalMap
    float "Normal Strength" normalStrength 1 : 0 4
    define bool "MRA Map" HAS_MRA_MAP 0
    sampler2D "Metallic Roughness AO" mraMap
    float Metallic metallicVal 0 : 0 1
    float Roughness roughnessVal 0.5 : 0.04 1
    float Specular specularVal 1 : 0 1
    define bool "Emission Map" HAS_EMISSION_MAP 0
    sampler2D "Emission Map" emissionMap
    float Emission emissionVal 0 : 0 16
    vec2 Tiling uvTiling 1 1
    vec2 Offset uvOffset 0 0
    define bool "Mesh Decals" ENABLE_MESH_DECALS 0
    hidden float "Decal Edge Width" DECAL_EDGE_WIDTH 0 : 0 1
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
        vec4 a_tangent   : TANGENT;
        vec2 a_texcoord0 : TEXCOORD0;
        vec2 a_texcoord1 : TEXCOORD1;
        vec4 a_indices   : BLENDINDICES;
        vec4 a_weight    : BLENDWEIGHT;
        vec3 v_worldPos  : TEXCOORD2 = vec3(0.0, 0.0, 0.0);
        vec3 v_normal    : NORMAL    = vec3(0.0, 0.0, 1.0);
        vec4 v_tangent   : TANGENT   = vec4(1.0, 0.0, 0.0, 1.0);
        vec2 v_texcoord0 : TEXCOORD0 = vec2(0.0, 0.0);
        vec2 v_texcoord1 : TEXCOORD1 = vec2(0.0, 0.0);
    }

    vertex
    {
        $input a_position, a_normal, a_tangent, a_texcoord0, a_texcoord1, a_indices, a_weight
        $output v_worldPos, v_normal, v_tangent, v_texcoord0, v_texcoord1
        #include "common.sh"

        uniform vec4 uvTiling;
        uniform vec4 uvOffset;

        void main()
        {
            mat4 model = u_model[0];
            if (u_skinned.x == 1.0)
                model = mul(u_model[0], skinMatrix(a_indices, a_weight));
            vec4 world = mul(model, vec4(a_position, 1.0));
            gl_Position = mul(u_viewProj, world);
            mat3 normalMatrix = transpose(inverse(mat3(model)));
            v_worldPos = world.xyz;
            v_normal = normalize(mul(normalMatrix, a_normal));
            v_tangent = vec4(normalize(mul(mat3(model), a_tangent.xyz)), a_tangent.w);
            vec2 tiling = dot(uvTiling.xy, uvTiling.xy) > 0.0 ? uvTiling.xy : vec2(1.0, 1.0);
            v_texcoord0 = a_texcoord0 * tiling + uvOffset.xy;
            v_texcoord1 = a_texcoord1;
        }
    }

    fragment
    {
        $input v_worldPos, v_normal, v_tangent, v_texcoord0, v_texcoord1
        #include "common.sh"

        uniform sampler2D albedoMap;
        uniform sampler2D normalMap;
        uniform sampler2D mraMap;
        uniform sampler2D emissionMap;
        uniform sampler2D u_lightMap;
        uniform vec4 u_hasLightMap;
        uniform vec4 vColor;
        uniform vec4 normalStrength;
        uniform vec4 metallicVal;
        uniform vec4 roughnessVal;
        uniform vec4 specularVal;
        uniform vec4 emissionVal;

        void main()
        {
            vec4 albedo = vColor;
        #if defined(HAS_ALBEDO_MAP) && HAS_ALBEDO_MAP
            albedo *= texture2D(albedoMap, v_texcoord0);
        #endif

            vec3 n = normalize(v_normal);
            if (!gl_FrontFacing)
                n = -n;
        #if defined(HAS_NORMAL_MAP) && HAS_NORMAL_MAP
            vec3 t = normalize(v_tangent.xyz - n * dot(n, v_tangent.xyz));
            vec3 b = cross(n, t) * (v_tangent.w < 0.0 ? -1.0 : 1.0);
            vec3 m = texture2D(normalMap, v_texcoord0).xyz * 2.0 - 1.0;
            m.xy *= normalStrength.x;
            n = normalize(t * m.x + b * m.y + n * max(m.z, 0.0001));
        #endif

            float metallic = metallicVal.x;
            float roughness = roughnessVal.x;
            float occlusion = 1.0;
        #if defined(HAS_MRA_MAP) && HAS_MRA_MAP
            vec3 mra = texture2D(mraMap, v_texcoord0).rgb;
            metallic *= mra.r;
            roughness *= mra.g;
            occlusion = mra.b;
        #endif

            float emission = emissionVal.x;
        #if defined(HAS_EMISSION_MAP) && HAS_EMISSION_MAP
            emission *= dot(texture2D(emissionMap, v_texcoord0).rgb, vec3(0.2126, 0.7152, 0.0722));
        #endif

            vec4 lightmap = vec4(0.0, 0.0, 0.0, 0.0);
            if (u_hasLightMap.x > 0.5)
                lightmap = vec4(texture2D(u_lightMap, v_texcoord1).rgb, 1.0);

            gl_FragData[0] = vec4(albedo.rgb, emission);
            gl_FragData[1] = vec4(n * 0.5 + 0.5, 1.0);
            gl_FragData[2] = vec4(clamp(metallic, 0.0, 1.0), clamp(roughness, 0.04, 1.0), occlusion, specularVal.x);
            gl_FragData[3] = lightmap;
        }
    }
}
