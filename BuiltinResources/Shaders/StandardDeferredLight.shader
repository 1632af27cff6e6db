name "Hidden/Standard/DeferredLight"
render_mode forward

params
{
}

pass
{
    tags
    {
        blend_mode add
        depth_write off
        depth_func off
        backface_culling off
    }

    varying
    {
        vec3 a_position  : POSITION;
        vec2 a_texcoord0 : TEXCOORD0;
        vec2 v_texcoord0 : TEXCOORD0 = vec2(0.0, 0.0);
    }

    vertex
    {
        $input a_position, a_texcoord0
        $output v_texcoord0

        void main()
        {
            gl_Position = mul(u_modelViewProj, vec4(a_position, 1.0));
            v_texcoord0 = a_texcoord0;
        }
    }

    fragment
    {
        $input v_texcoord0
        #include "common.sh"

        uniform sampler2D u_albedoMap;
        uniform sampler2D u_normalMap;
        uniform sampler2D u_mraMap;
        uniform sampler2D u_lightMap;
        uniform sampler2D u_depthMap;
        uniform sampler2D u_shadowMap0;
        uniform sampler2D u_shadowMap1;
        uniform sampler2D u_shadowMap2;
        uniform sampler2D u_shadowMap3;

        uniform mat4 u_invVP;
        uniform mat4 u_camView;
        uniform vec4 u_lightPosition;
        uniform vec4 u_lightDirection;
        uniform vec4 u_lightColor;
        uniform vec4 u_lightRadius;
        uniform vec4 u_lightIntensity;
        uniform vec4 u_lightType;
        uniform vec4 u_lightRenderMode;
        uniform vec4 u_lightShadowBias;
        uniform vec4 u_lightCastShadows;
        uniform mat4 u_shadowMatrix[4];
        uniform vec4 u_shadowMapTexelSize;
        uniform vec4 u_shadowSamplingParams;
        uniform vec4 u_shadowCascadeSplits;

        // LIGHT_SHADOW_MAPS (0..4) compiles only the shadow path of a light of
        // that many maps; without it the light's uniforms choose at run time.
#if defined(LIGHT_SHADOW_MAPS)
#define SHADOW_MAPS LIGHT_SHADOW_MAPS
#else
#define SHADOW_MAPS 4
#endif

        // Lit share of the 3 x 3 taps around uv in one shadow map.
        float shadowTaps(sampler2D map, vec2 uv, float spread, float depth)
        {
            float lit = 0.0;
            for (int y = -1; y <= 1; ++y)
            {
                for (int x = -1; x <= 1; ++x)
                {
                    float stored = texture2DLod(map, uv + vec2(float(x), float(y)) * spread, 0.0).r;
                    lit += depth <= stored ? 1.0 : 0.0;
                }
            }
            return lit;
        }

        // Percentage of light reaching a world position through one shadow map.
        float shadowFactor(int cascade, vec3 world, float bias)
        {
            vec4 clip = mul(u_shadowMatrix[cascade], vec4(world, 1.0));
            if (clip.w <= 0.0)
                return 1.0;
            // The shadow matrices already map to texture coordinates and 0..1 depth.
            vec3 p = clip.xyz / clip.w;
            vec2 uv = p.xy;
            if (uv.x < 0.0 || uv.y < 0.0 || uv.x > 1.0 || uv.y > 1.0 || p.z > 1.0)
                return 1.0;
            float spread = max(u_shadowSamplingParams.x, 1.0) * u_shadowMapTexelSize.x;
            // One map's taps per branch: a block of pixels in one cascade samples one map.
            float lit;
#if SHADOW_MAPS == 1
            lit = shadowTaps(u_shadowMap0, uv, spread, p.z - bias);
#else
            if (cascade == 0)
                lit = shadowTaps(u_shadowMap0, uv, spread, p.z - bias);
#if SHADOW_MAPS == 2
            else
                lit = shadowTaps(u_shadowMap1, uv, spread, p.z - bias);
#elif SHADOW_MAPS == 3
            else if (cascade == 1)
                lit = shadowTaps(u_shadowMap1, uv, spread, p.z - bias);
            else
                lit = shadowTaps(u_shadowMap2, uv, spread, p.z - bias);
#else
            else if (cascade == 1)
                lit = shadowTaps(u_shadowMap1, uv, spread, p.z - bias);
            else if (cascade == 2)
                lit = shadowTaps(u_shadowMap2, uv, spread, p.z - bias);
            else
                lit = shadowTaps(u_shadowMap3, uv, spread, p.z - bias);
#endif
#endif
            return lit / 9.0;
        }

        float lightShadow(vec3 world)
        {
#if defined(LIGHT_SHADOW_MAPS)
            // The variant of a light whose kind and shadows tell the maps read.
#if SHADOW_MAPS == 0
            return 1.0;
#elif SHADOW_MAPS == 1
            return shadowFactor(0, world, u_lightShadowBias.x);
#else
            float viewDepth = -mul(u_camView, vec4(world, 1.0)).z;
            int count = SHADOW_MAPS;
#endif
#else
            if (u_lightCastShadows.x < 0.5 || u_lightType.x < 0.5)
                return 1.0;  // point lights keep no 2D shadow here
            if (u_lightType.x < 1.5)
                return shadowFactor(0, world, u_lightShadowBias.x);
            float viewDepth = -mul(u_camView, vec4(world, 1.0)).z;
            int count = int(clamp(u_shadowSamplingParams.y, 1.0, 4.0));
#endif
#if SHADOW_MAPS >= 2
            int cascade = count - 1;
            if (viewDepth < u_shadowCascadeSplits.x)
                cascade = 0;
            else if (viewDepth < u_shadowCascadeSplits.y)
                cascade = 1;
            else if (viewDepth < u_shadowCascadeSplits.z)
                cascade = 2;
            cascade = min(cascade, count - 1);
            float bias = cascade == 0 ? u_lightShadowBias.x : cascade == 1 ? u_lightShadowBias.y : cascade == 2 ? u_lightShadowBias.z : u_lightShadowBias.w;
            return shadowFactor(cascade, world, bias);
#endif
        }

        float distributionGGX(float ndoth, float alpha)
        {
            float a2 = alpha * alpha;
            float d = ndoth * ndoth * (a2 - 1.0) + 1.0;
            return a2 / max(PI * d * d, 0.000001);
        }

        float geometrySmith(float ndotv, float ndotl, float roughness)
        {
            float k = (roughness + 1.0) * (roughness + 1.0) / 8.0;
            return (ndotv / (ndotv * (1.0 - k) + k)) * (ndotl / (ndotl * (1.0 - k) + k));
        }

        void main()
        {
            vec2 uv = screenUv(v_texcoord0);
            float depth = texture2D(u_depthMap, uv).r;
            if (depth >= 1.0)
                discard;
            // Baked lights are already in the lightmap.
            if (u_lightRenderMode.x > 1.5)
                discard;
            vec4 world4 = mul(u_invVP, clipFromUv(uv, depth));
            vec3 world = world4.xyz / world4.w;
            vec3 albedo = texture2D(u_albedoMap, uv).rgb;
            vec3 n = texture2D(u_normalMap, uv).xyz * 2.0 - 1.0;
            if (dot(n, n) <= 0.000001)
                discard;
            n = normalize(n);
            vec4 mra = texture2D(u_mraMap, uv);
            float metallic = mra.x;
            float roughness = clamp(mra.y, 0.04, 1.0);

            vec3 l;
            float attenuation;
            if (u_lightType.x > 1.5)
            {
                l = -normalize(u_lightDirection.xyz);
                attenuation = 1.0;
            }
            else
            {
                vec3 d = u_lightPosition.xyz - world;
                float dist = length(d);
                if (dist >= u_lightRadius.x)
                    discard;
                l = d / max(dist, 0.0001);
                float falloff = clamp(1.0 - pow(dist / max(u_lightRadius.x, 0.0001), 4.0), 0.0, 1.0);
                attenuation = falloff * falloff / (dist * dist + 1.0);
                if (u_lightType.x > 0.5)
                {
                    float c = dot(-l, normalize(u_lightDirection.xyz));
                    attenuation *= clamp((c - u_lightRadius.z) / max(u_lightRadius.y - u_lightRadius.z, 0.0001), 0.0, 1.0);
                }
            }
            float ndotl = dot(n, l);
            if (ndotl <= 0.0 || attenuation <= 0.0)
                discard;

            vec3 v = normalize(u_camPos.xyz - world);
            vec3 h = normalize(v + l);
            float ndotv = max(dot(n, v), 0.0001);
            float ndoth = max(dot(n, h), 0.0);
            vec3 f0 = mix(vec3(0.04, 0.04, 0.04), albedo, metallic);
            vec3 fresnel = f0 + (1.0 - f0) * pow(1.0 - max(dot(h, v), 0.0), 5.0);
            vec3 specular = distributionGGX(ndoth, roughness * roughness) * geometrySmith(ndotv, ndotl, roughness) * fresnel /
                            max(4.0 * ndotv * ndotl, 0.0001);
            vec3 diffuse = (1.0 - fresnel) * (1.0 - metallic) * albedo / PI;
            vec3 radiance = u_lightColor.rgb * u_lightIntensity.x * attenuation * lightShadow(world);
            gl_FragColor = vec4((diffuse + specular * mra.w) * radiance * ndotl, 1.0);
        }
    }
}
