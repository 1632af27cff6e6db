name "Hidden/Standard/Clouds"
render_mode forward

params
{
    float Coverage cloudCoverage 0.5 : 0 1
    float Density cloudDensity 1 : 0 1
    vec3 Wind cloudWind 1 0 0
    hidden vec3 "Sun Direction" cloudSunDirection 0.3 0.8 0.2
}

pass
{
    tags
    {
        blend_mode alpha
        depth_write off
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

        uniform mat4 u_camInvView;
        uniform mat4 u_camInvProj;
        uniform vec4 u_cloudLayer;
        uniform vec4 cloudCoverage;
        uniform vec4 cloudDensity;
        uniform vec4 cloudWind;
        uniform vec4 cloudSunDirection;

        float hash(vec3 p)
        {
            p = fract(p * 0.3183099 + 0.1);
            p *= 17.0;
            return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
        }

        float valueNoise(vec3 x)
        {
            vec3 i = floor(x);
            vec3 f = fract(x);
            f = f * f * (3.0 - 2.0 * f);
            return mix(mix(mix(hash(i + vec3(0.0, 0.0, 0.0)), hash(i + vec3(1.0, 0.0, 0.0)), f.x),
                           mix(hash(i + vec3(0.0, 1.0, 0.0)), hash(i + vec3(1.0, 1.0, 0.0)), f.x), f.y),
                       mix(mix(hash(i + vec3(0.0, 0.0, 1.0)), hash(i + vec3(1.0, 0.0, 1.0)), f.x),
                           mix(hash(i + vec3(0.0, 1.0, 1.0)), hash(i + vec3(1.0, 1.0, 1.0)), f.x), f.y), f.z);
        }

        float cloudShape(vec3 p)
        {
            float height = max(u_cloudLayer.y, 1.0);
            float h = clamp((p.y - u_cloudLayer.x) / height, 0.0, 1.0);
            vec3 q = p * u_cloudLayer.z + cloudWind.xyz * (u_timeScaled.x * u_cloudLayer.w * 0.01);
            float n = valueNoise(q) * 0.5 + valueNoise(q * 2.03) * 0.25 + valueNoise(q * 4.01) * 0.125 + valueNoise(q * 8.05) * 0.0625;
            float profile = smoothstep(0.0, 0.2, h) * smoothstep(1.0, 0.6, h);
            return clamp((n - (1.0 - clamp(cloudCoverage.x, 0.0, 1.0))) * 2.0, 0.0, 1.0) * profile * clamp(cloudDensity.x, 0.0, 1.0);
        }

        void main()
        {
            vec2 uv = screenUv(v_texcoord0);
            vec4 view = mul(u_camInvProj, clipFromUv(uv, 1.0));
            vec3 dir = normalize(mul(u_camInvView, vec4(view.xyz / view.w, 0.0)).xyz);
            float bottom = u_cloudLayer.x;
            float top = u_cloudLayer.x + max(u_cloudLayer.y, 1.0);
            if (abs(dir.y) < 0.0001)
                discard;
            float t0 = (bottom - u_camPos.y) / dir.y;
            float t1 = (top - u_camPos.y) / dir.y;
            float tNear = max(min(t0, t1), 0.0);
            float tFar = max(t0, t1);
            if (tFar <= 0.0)
                discard;
            tFar = min(tFar, tNear + 20000.0);
            vec3 sun = normalize(cloudSunDirection.xyz);
            float stepLength = (tFar - tNear) / 24.0;
            float transmittance = 1.0;
            vec3 light = vec3(0.0, 0.0, 0.0);
            for (int i = 0; i < 24; ++i)
            {
                vec3 p = u_camPos.xyz + dir * (tNear + (float(i) + 0.5) * stepLength);
                float d = cloudShape(p);
                if (d <= 0.001)
                    continue;
                float towardsSun = cloudShape(p + sun * max(u_cloudLayer.y, 1.0) * 0.25);
                vec3 lit = mix(vec3(0.55, 0.6, 0.7), vec3(1.0, 0.98, 0.95), exp(-towardsSun * 4.0));
                float absorbed = 1.0 - exp(-d * stepLength * 0.01);
                light += lit * absorbed * transmittance;
                transmittance *= 1.0 - absorbed;
                if (transmittance < 0.01)
                    break;
            }
            float alpha = 1.0 - transmittance;
            if (alpha <= 0.001)
                discard;
            gl_FragColor = vec4(light / max(alpha, 0.001), alpha);
        }
    }
}
