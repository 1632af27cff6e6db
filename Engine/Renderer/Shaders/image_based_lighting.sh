
uniform samplerCube u_irradianceMap;
uniform samplerCube u_prefilteredMap;
uniform sampler2D u_brdfMap;
uniform vec4 u_brdfCache;
uniform vec4 u_environmentCache;

void iblTangent(vec3 n, out vec3 t, out vec3 b)
{
    vec3 up = abs(n.y) < 0.999 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    t = normalize(cross(up, n));
    b = cross(n, t);
}

// With IBL_MAPS_CACHED the irradiance, prefiltered and BRDF maps are known to
// be there, and only their look-ups are compiled.
vec3 iblDiffuse(vec3 n)
{
#if defined(IBL_MAPS_CACHED)
    return textureCube(u_irradianceMap, n).rgb;
#else
    if (u_environmentCache.x > 0.5)
        return textureCube(u_irradianceMap, n).rgb;
    vec3 t, b;
    iblTangent(n, t, b);
    int count = int(clamp(u_environmentCache.y, 32.0, 128.0));
    vec3 sum = vec3(0.0, 0.0, 0.0);
    for (int i = 0; i < 128; ++i)
    {
        if (i >= count)
            break;
        float u = (float(i) + 0.5) / float(count);
        float phi = float(i) * 2.39996323;
        float r = sqrt(u);
        vec3 d = t * (cos(phi) * r) + b * (sin(phi) * r) + n * sqrt(max(1.0 - u, 0.0));
        sum += textureCubeLod(u_envMap, d, 0.0).rgb;
    }
    return sum / float(count);
#endif
}

float iblSmithG1(float ndotx, float alpha)
{
    float k = alpha * 0.5;
    return ndotx / max(ndotx * (1.0 - k) + k, 0.0001);
}

// Half vector of GGX sample i of count (golden-angle spiral) around n, in the frame t, b, n.
vec3 iblGgxHalfVector(int i, float count, float alpha, vec3 n, vec3 t, vec3 b)
{
    float u = (float(i) + 0.5) / count;
    float phi = float(i) * 2.39996323;
    float cosTheta = sqrt((1.0 - u) / (1.0 + (alpha * alpha - 1.0) * u));
    float sinTheta = sqrt(max(1.0 - cosTheta * cosTheta, 0.0));
    return t * (cos(phi) * sinTheta) + b * (sin(phi) * sinTheta) + n * cosTheta;
}

vec3 iblSpecularIntegrated(vec3 n, vec3 v, vec3 f0, float roughness, out vec3 response)
{
    float ndotv = clamp(dot(n, v), 0.0001, 1.0);
    vec3 r = reflect(-v, n);
    float level = roughness * u_environmentCache.w;
#if !defined(IBL_MAPS_CACHED)
    if (u_environmentCache.z > 0.5 && u_brdfCache.x > 0.5)
#endif
    {
        vec2 sb = texture2D(u_brdfMap, vec2(ndotv, roughness)).xy;
        response = f0 * sb.x + sb.y;
        return textureCubeLod(u_prefilteredMap, r, level).rgb * response;
    }
#if !defined(IBL_MAPS_CACHED)
    float alpha = max(roughness * roughness, 0.0016);
    vec3 t, b;
    iblTangent(n, t, b);
    vec3 integrated = vec3(0.0, 0.0, 0.0);
    vec3 radiance = vec3(0.0, 0.0, 0.0);
    float weight = 0.0;
    for (int i = 0; i < 32; ++i)
    {
        vec3 h = iblGgxHalfVector(i, 32.0, alpha, n, t, b);
        vec3 l = reflect(-v, h);
        float ndotl = dot(n, l);
        if (ndotl <= 0.0)
            continue;
        float ndoth = max(dot(n, h), 0.0001);
        float vdoth = max(dot(v, h), 0.0001);
        float g = iblSmithG1(ndotv, alpha) * iblSmithG1(ndotl, alpha);
        float gv = g * vdoth / (ndoth * ndotv);
        float fc = pow(1.0 - vdoth, 5.0);
        vec3 term = (f0 * (1.0 - fc) + fc) * gv;
        integrated += term;
        if (u_environmentCache.z <= 0.5)
            radiance += textureCubeLod(u_envMap, l, 0.0).rgb * term;
        weight += 1.0;
    }
    integrated /= 32.0;
    response = integrated;
    if (u_environmentCache.z > 0.5)
        return textureCubeLod(u_prefilteredMap, r, level).rgb * integrated;
    return radiance / 32.0;
#endif
}

vec3 iblSpecular(vec3 n, vec3 v, vec3 f0, float roughness)
{
    vec3 response;
    return iblSpecularIntegrated(n, v, f0, roughness, response);
}
