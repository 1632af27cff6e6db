name "Standard/Decal"
render_mode deferred

params
{
    define bool "Albedo Map" HAS_ALBEDO_MAP 0
    sampler2D Albedo decalAlbedoMap 5
    color Color decalColor 1 1 1 1
    float "Edge Fade" decalEdgeFade 0.05 : 0 1
    define bool Temporary TEMPORARY_DECAL 0
    float Lifetime decalLifetime 10 : 0 3600
    int "Max Count" decalMaxCount 50 : 1 200
}

pass
{
    tags
    {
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
            // The quad's 0..1 corners straight to clip space (the layer view keeps the camera's matrices).
            gl_Position = vec4(a_position.x * 2.0 - 1.0, 1.0 - a_position.y * 2.0, 0.0, 1.0);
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
        uniform sampler2D decalAlbedoMap;
        uniform mat4 u_VP;
        uniform mat4 u_camInvView;
        uniform mat4 u_camInvProj;
        uniform vec4 decalColor;
        uniform vec4 decalEdgeFade;

        void main()
        {
            vec2 uv = screenUv(v_texcoord0);
            vec4 albedo = texture2D(u_albedoMap, uv);
            vec4 normal = texture2D(u_normalMap, uv);
            vec4 mra = texture2D(u_mraMap, uv);
            vec4 lightmap = texture2D(u_lightMap, uv);
            float depth = texture2D(u_depthMap, uv).r;

            // The pixel's world position, then its place in the projector's box.
            vec4 view = mul(u_camInvProj, clipFromUv(uv, depth));
            vec4 world = mul(u_camInvView, vec4(view.xyz / view.w, 1.0));
            vec4 box = mul(u_VP, vec4(world.xyz, 1.0));
            vec3 p = box.xyz / box.w;
            float inside = step(abs(p.x), 1.0) * step(abs(p.y), 1.0) * step(0.0, p.z) * step(p.z, 1.0) *
                           step(depth, 0.99999);
            vec2 edge = clamp((vec2(1.0, 1.0) - abs(p.xy)) / max(decalEdgeFade.x, 0.0001), 0.0, 1.0);
            vec4 colour = decalColor;
        #if defined(HAS_ALBEDO_MAP) && HAS_ALBEDO_MAP
            colour *= texture2D(decalAlbedoMap, p.xy * vec2(0.5, -0.5) + 0.5);
        #endif
            float amount = clamp(colour.a * inside * min(edge.x, edge.y), 0.0, 1.0);

            // Pixels outside the box carry the layer's source unchanged.
            gl_FragData[0] = vec4(mix(albedo.rgb, colour.rgb, amount), albedo.a);
            gl_FragData[1] = normal;
            gl_FragData[2] = mra;
            gl_FragData[3] = lightmap;
        }
    }
}
