#include "Renderer/BuiltinShaders.h"

// Definitions in dependency order: every composed text follows the blocks it
// is made of, so static initialisation builds them in the right order.

namespace GX
{
    namespace
    {
        const char* kSkinningVertex = R"GLSL(
uniform vec4 u_skinned;
uniform mat4 u_boneMatrix[128];

mat4 skinMatrix(vec4 indices, vec4 weights)
{
    return u_boneMatrix[int(indices.x)] * weights.x + u_boneMatrix[int(indices.y)] * weights.y +
           u_boneMatrix[int(indices.z)] * weights.z + u_boneMatrix[int(indices.w)] * weights.w;
}
)GLSL";

        // Full-screen texture coordinate (flipped for a top-left target origin), and the
        // clip-space position of such a coordinate and back: v = 0 is the top row then.
        const char* kScreenHelpers = R"GLSL(
vec2 screenUv(vec2 uv)
{
    return u_rtOrigin.x > 0.5 ? vec2(uv.x, 1.0 - uv.y) : uv;
}

vec4 clipFromUv(vec2 uv, float depth)
{
    float z = u_rtOrigin.y > 0.5 ? depth * 2.0 - 1.0 : depth;
    float y = u_rtOrigin.x > 0.5 ? 1.0 - uv.y * 2.0 : uv.y * 2.0 - 1.0;
    return vec4(uv.x * 2.0 - 1.0, y, z, 1.0);
}

vec2 uvFromClip(vec4 clip)
{
    vec2 ndc = clip.xy / clip.w;
    float v = u_rtOrigin.x > 0.5 ? 0.5 - ndc.y * 0.5 : ndc.y * 0.5 + 0.5;
    return vec2(ndc.x * 0.5 + 0.5, v);
}
)GLSL";

        const char* kSrgb = R"GLSL(
vec3 linearToSrgb(vec3 c)
{
    c = max(c, vec3(0.0, 0.0, 0.0));
    vec3 low = c * 12.92;
    vec3 high = 1.055 * pow(c, vec3(1.0 / 2.4, 1.0 / 2.4, 1.0 / 2.4)) - 0.055;
    return mix(high, low, step(c, vec3(0.0031308, 0.0031308, 0.0031308)));
}
)GLSL";

        const char* kFullscreenVaryingText =
            "vec2 v_texcoord0 : TEXCOORD0 = vec2(0.0, 0.0);\n"
            "vec3 a_position  : POSITION;\n"
            "vec2 a_texcoord0 : TEXCOORD0;\n";

        const char* kFullscreenVertexText = R"GLSL($input a_position, a_texcoord0
$output v_texcoord0

void main()
{
    gl_Position = mul(u_modelViewProj, vec4(a_position, 1.0));
    v_texcoord0 = a_texcoord0;
}
)GLSL";
    }

    // ---- Function blocks --------------------------------------------------------

    const std::string BuiltinShaders::sceneOcclusionFunctions = R"GLSL(
uniform vec4 u_ssaoParams;
uniform mat4 u_camView;
uniform mat4 u_camProj;
uniform mat4 u_camInvView;

bool sceneIsOrthographic()
{
    return abs(u_camProj[3][3]) > 0.5;
}

vec3 sceneViewDirection(vec3 position)
{
    vec3 d = sceneIsOrthographic() ? mul(u_camInvView, vec4(0.0, 0.0, 1.0, 0.0)).xyz : u_camPos.xyz - position;
    if (dot(d, d) <= 0.000001)
        return vec3(0.0, 0.0, 1.0);
    return normalize(d);
}

vec3 aoWorldPosition(vec2 uv, float depth)
{
    vec4 world = mul(u_invVP, clipFromUv(uv, depth));
    return world.xyz / world.w;
}

float sceneOcclusion(vec2 uv, float depth)
{
    if (u_ssaoParams.w < 0.5 || depth >= 1.0)
        return 1.0;
    vec3 n = texture2D(u_normalMap, uv).xyz * 2.0 - 1.0;
    if (dot(n, n) < 0.00001)
        return 1.0;
    n = normalize(n);
    vec3 p = aoWorldPosition(uv, depth);
    vec3 v = sceneViewDirection(p);
    if (dot(n, v) < 0.0)
        n = -n;
    float radius = max(u_ssaoParams.x, 0.0001);
    vec4 clip = mul(u_camProj, mul(u_camView, vec4(p, 1.0)));
    float w = max(abs(clip.w), 0.0001);
    vec2 screenRadius = min(vec2(abs(u_camProj[0][0]), abs(u_camProj[1][1])) * radius * 0.5 / w, vec2(0.25, 0.25));
    int count = int(clamp(u_ssaoParams.w, 8.0, 32.0));
    float sum = 0.0;
    for (int i = 0; i < 32; ++i)
    {
        if (i >= count)
            break;
        float angle = float(i) * 2.39996323;
        float dist = sqrt((float(i) + 0.5) / float(count));
        vec2 suv = uv + vec2(cos(angle), sin(angle)) * dist * screenRadius;
        if (suv.x < 0.0 || suv.y < 0.0 || suv.x > 1.0 || suv.y > 1.0)
            continue;
        float sdepth = texture2DLod(u_depthMap, suv, 0.0).r;
        if (sdepth >= 1.0)
            continue;
        vec3 d = aoWorldPosition(suv, sdepth) - p;
        float len = length(d);
        if (len < 0.001 || len > radius)
            continue;
        sum += max((dot(n, d) - u_ssaoParams.z) / len, 0.0) * (1.0 - len * len / (radius * radius));
    }
    return clamp(1.0 - u_ssaoParams.y * sum * 2.0 / float(count), 0.0, 1.0);
}
)GLSL";

    const std::string BuiltinShaders::imageBasedLightingFunctions = R"GLSL(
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

vec3 iblDiffuse(vec3 n)
{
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
    if (u_environmentCache.z > 0.5 && u_brdfCache.x > 0.5)
    {
        vec2 sb = texture2D(u_brdfMap, vec2(ndotv, roughness)).xy;
        response = f0 * sb.x + sb.y;
        return textureCubeLod(u_prefilteredMap, r, level).rgb * response;
    }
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
}

vec3 iblSpecular(vec3 n, vec3 v, vec3 f0, float roughness)
{
    vec3 response;
    return iblSpecularIntegrated(n, v, f0, roughness, response);
}
)GLSL";

    const std::string BuiltinShaders::sceneFogFunctions = R"GLSL(
uniform sampler2D u_depthMap;
uniform vec4 u_rtOrigin;
uniform vec4 u_fogEnabled;
uniform vec4 u_fogParams;
uniform vec4 u_fogColor;
uniform mat4 u_camInvProj;
uniform mat4 u_camProj;
)GLSL" + std::string(kScreenHelpers) + R"GLSL(
vec3 applySceneFog(vec3 color, vec2 uv)
{
    if (u_fogEnabled.x < 0.5)
        return color;
    float depth = texture2DLod(u_depthMap, uv, 0.0).r;
    if (depth >= 1.0 && u_fogEnabled.y < 0.5)
        return color;
    vec4 view = mul(u_camInvProj, clipFromUv(uv, min(depth, 1.0)));
    view.xyz /= view.w;
    float dist = abs(u_camProj[3][3]) > 0.5 ? abs(view.z) : length(view.xyz);
    float fog;
    if (u_fogParams.w < 0.5)
        fog = 1.0 - clamp((u_fogParams.y - dist) / max(u_fogParams.y - u_fogParams.x, 0.0001) * (1.0 - u_fogParams.z), 0.0, 1.0);
    else if (u_fogParams.w < 1.5)
        fog = 1.0 - exp2(-dist * u_fogParams.z);
    else
    {
        float e = dist * u_fogParams.z;
        fog = 1.0 - exp2(-e * e);
    }
    return clamp(mix(color, u_fogColor.rgb, fog * u_fogColor.a), 0.0, 1.0);
}
)GLSL";

    const std::string BuiltinShaders::treeIndirectLightFunctions = BuiltinShaders::imageBasedLightingFunctions + R"GLSL(
vec3 treeIndirectLight(vec3 position)
{
    vec3 light = u_ambientColor.rgb;
    if (u_giParams.x > 0.5)
    {
        if (u_giParams.z > 0.5)
        {
            vec3 n = u_normal.xyz;
            if (dot(n, n) <= 0.000001)
                n = vec3(0.0, 1.0, 0.0);
            n = normalize(n);
            if (dot(n, u_camPos.xyz - position) < 0.0)
                n = -n;
            light = iblDiffuse(n) * 0.96;
        }
        light *= u_giParams.y;
    }
    return light;
}
)GLSL";

    const std::string BuiltinShaders::fxaaFunctions = R"GLSL(
vec4 fxaa(sampler2D tex, vec2 uv, vec2 resolution)
{
    vec2 texel = 1.0 / max(resolution, vec2(1.0, 1.0));
    vec3 rgbNW = texture2DLod(tex, uv + vec2(-1.0, -1.0) * texel, 0.0).rgb;
    vec3 rgbNE = texture2DLod(tex, uv + vec2(1.0, -1.0) * texel, 0.0).rgb;
    vec3 rgbSW = texture2DLod(tex, uv + vec2(-1.0, 1.0) * texel, 0.0).rgb;
    vec3 rgbSE = texture2DLod(tex, uv + vec2(1.0, 1.0) * texel, 0.0).rgb;
    vec4 centre = texture2DLod(tex, uv, 0.0);
    vec3 weights = vec3(0.299, 0.587, 0.114);
    float lumaNW = dot(rgbNW, weights);
    float lumaNE = dot(rgbNE, weights);
    float lumaSW = dot(rgbSW, weights);
    float lumaSE = dot(rgbSE, weights);
    float lumaM = dot(centre.rgb, weights);
    float lumaMin = min(lumaM, min(min(lumaNW, lumaNE), min(lumaSW, lumaSE)));
    float lumaMax = max(lumaM, max(max(lumaNW, lumaNE), max(lumaSW, lumaSE)));
    if (lumaMax - lumaMin < max(0.0312, lumaMax * 0.125))
        return centre;
    vec2 dir = vec2(-((lumaNW + lumaNE) - (lumaSW + lumaSE)), (lumaNW + lumaSW) - (lumaNE + lumaSE));
    float reduce = max((lumaNW + lumaNE + lumaSW + lumaSE) * (0.25 * (1.0 / 8.0)), 1.0 / 128.0);
    float rcpDirMin = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * rcpDirMin, vec2(-8.0, -8.0), vec2(8.0, 8.0)) * texel;
    vec3 rgbA = 0.5 * (texture2DLod(tex, uv + dir * (1.0 / 3.0 - 0.5), 0.0).rgb +
                       texture2DLod(tex, uv + dir * (2.0 / 3.0 - 0.5), 0.0).rgb);
    vec3 rgbB = rgbA * 0.5 + 0.25 * (texture2DLod(tex, uv + dir * -0.5, 0.0).rgb +
                                     texture2DLod(tex, uv + dir * 0.5, 0.0).rgb);
    float lumaB = dot(rgbB, weights);
    if (lumaB < lumaMin || lumaB > lumaMax)
        return vec4(rgbA, centre.a);
    return vec4(rgbB, centre.a);
}
)GLSL";

    // ---- Shadow caster ------------------------------------------------------------

    const std::string BuiltinShaders::shadowCasterVarying =
        "vec4 v_position  : TEXCOORD1 = vec4(0.0, 0.0, 0.0, 0.0);\n"
        "vec2 v_texcoord0 : TEXCOORD0 = vec2(0.0, 0.0);\n"
        "vec3 a_position  : POSITION;\n"
        "vec4 a_indices   : BLENDINDICES;\n"
        "vec4 a_weight    : BLENDWEIGHT;\n"
        "vec2 a_texcoord0 : TEXCOORD0;\n";

    const std::string BuiltinShaders::shadowCasterVertex = "$input a_position, a_indices, a_weight, a_texcoord0\n$output v_position, v_texcoord0\n" +
        std::string(kSkinningVertex) + R"GLSL(
void main()
{
    vec4 position;
    if (u_skinned.x == 1.0)
    {
        vec4 world = mul(u_model[0], mul(skinMatrix(a_indices, a_weight), vec4(a_position, 1.0)));
        position = mul(u_viewProj, world);
    }
    else
        position = mul(u_modelViewProj, vec4(a_position, 1.0));
    gl_Position = position;
    v_position = position;
    v_texcoord0 = a_texcoord0;
}
)GLSL";

    const std::string BuiltinShaders::shadowCasterFragment = R"GLSL($input v_position, v_texcoord0
uniform sampler2D u_albedoMap;

void main()
{
    if (texture2D(u_albedoMap, v_texcoord0).a < 0.25)
        discard;
}
)GLSL";

    // ---- Renderable (normals view) --------------------------------------------------

    const std::string BuiltinShaders::renderableVarying =
        "vec2 v_texcoord0 : TEXCOORD0 = vec2(0.0, 0.0);\n"
        "vec3 v_normal    : NORMAL    = vec3(0.0, 0.0, 1.0);\n"
        "vec3 a_position  : POSITION;\n"
        "vec2 a_texcoord0 : TEXCOORD0;\n"
        "vec3 a_normal    : NORMAL;\n"
        "vec4 a_indices   : BLENDINDICES;\n"
        "vec4 a_weight    : BLENDWEIGHT;\n";

    const std::string BuiltinShaders::renderableVertex = "$input a_position, a_texcoord0, a_normal, a_indices, a_weight\n$output v_texcoord0, v_normal\n" +
        std::string(kSkinningVertex) + R"GLSL(
void main()
{
    mat4 model = u_model[0];
    if (u_skinned.x == 1.0)
        model = mul(u_model[0], skinMatrix(a_indices, a_weight));
    vec4 world = mul(model, vec4(a_position, 1.0));
    gl_Position = mul(u_viewProj, world);
    vec4 n = mul(u_viewProj, mul(model, vec4(a_normal, 0.0)));
    v_normal = normalize(n.xyz);
    v_texcoord0 = a_texcoord0;
}
)GLSL";

    const std::string BuiltinShaders::renderableFragment = R"GLSL($input v_texcoord0, v_normal

void main()
{
    gl_FragColor = vec4(normalize(v_normal) * 0.5 + 0.5, 1.0);
}
)GLSL";

    // ---- Simple programs ----------------------------------------------------------

    const std::string BuiltinShaders::simpleVarying = kFullscreenVaryingText;
    const std::string BuiltinShaders::simpleVertex = kFullscreenVertexText;
    const std::string BuiltinShaders::simpleFragment = R"GLSL($input v_texcoord0
uniform vec4 u_color;

void main()
{
    gl_FragColor = u_color;
}
)GLSL";

    const std::string BuiltinShaders::simpleTextureVarying = kFullscreenVaryingText;
    const std::string BuiltinShaders::simpleTextureVertex = kFullscreenVertexText;
    const std::string BuiltinShaders::simpleTextureFragment = R"GLSL($input v_texcoord0
uniform sampler2D u_albedoMap;

void main()
{
    gl_FragColor = texture2D(u_albedoMap, v_texcoord0);
}
)GLSL";

    // ---- Terrain trees -------------------------------------------------------------

    const std::string BuiltinShaders::treeBillboardVarying =
        "vec2 v_texcoord0 : TEXCOORD0 = vec2(0.0, 0.0);\n"
        "vec3 v_position  : TEXCOORD1 = vec3(0.0, 0.0, 0.0);\n"
        "vec3 a_position  : POSITION;\n"
        "vec2 a_texcoord0 : TEXCOORD0;\n";

    const std::string BuiltinShaders::treeBillboardVertex = R"GLSL($input a_position, a_texcoord0
$output v_texcoord0, v_position

void main()
{
    gl_Position = mul(u_modelViewProj, vec4(a_position, 1.0));
    v_position = mul(u_model[0], vec4(a_position, 1.0)).xyz;
    v_texcoord0 = a_texcoord0;
}
)GLSL";

    namespace
    {
        const char* kTreeHeader = R"GLSL($input v_texcoord0, v_position
uniform sampler2D u_albedoMap;
uniform samplerCube u_envMap;
uniform vec4 u_ambientColor;
uniform vec4 u_giParams;
uniform vec4 u_normal;
uniform vec4 u_camPos;
)GLSL";
    }

    const std::string BuiltinShaders::treeBillboardFragment = std::string(kTreeHeader) + BuiltinShaders::treeIndirectLightFunctions + R"GLSL(
void main()
{
    vec4 albedo = texture2D(u_albedoMap, v_texcoord0);
    if (albedo.a < 0.3)
        discard;
    gl_FragColor = vec4(albedo.rgb * treeIndirectLight(v_position), 1.0);
}
)GLSL";

    const std::string BuiltinShaders::treeCaptureFragment = R"GLSL($input v_texcoord0, v_position
uniform sampler2D u_albedoMap;
uniform vec4 u_color;

vec3 srgbToLinear(vec3 c)
{
    vec3 low = c / 12.92;
    vec3 high = pow((c + 0.055) / 1.055, vec3(2.4, 2.4, 2.4));
    return mix(high, low, step(c, vec3(0.04045, 0.04045, 0.04045)));
}

void main()
{
    vec4 albedo = texture2D(u_albedoMap, v_texcoord0);
    if (albedo.a < 0.3)
        discard;
    gl_FragColor = vec4(srgbToLinear(albedo.rgb) * u_color.rgb, albedo.a);
}
)GLSL";

    const std::string BuiltinShaders::treeBillboardLightFragment = std::string(kTreeHeader) + R"GLSL(uniform vec4 u_lightType;
uniform vec4 u_lightPosition;
uniform vec4 u_lightDirection;
uniform vec4 u_lightColor;
uniform vec4 u_lightIntensity;
uniform vec4 u_lightRadius;
)GLSL" + BuiltinShaders::treeIndirectLightFunctions + R"GLSL(
void main()
{
    vec4 albedo = texture2D(u_albedoMap, v_texcoord0);
    if (albedo.a < 0.25)
        discard;
    vec3 n = u_normal.xyz;
    if (dot(n, n) <= 0.000001)
        n = vec3(0.0, 1.0, 0.0);
    n = normalize(n);
    if (dot(n, u_camPos.xyz - v_position) < 0.0)
        n = -n;
    vec3 l;
    float attenuation;
    if (u_lightType.x > 1.5)
    {
        l = -normalize(u_lightDirection.xyz);
        attenuation = u_lightIntensity.x;
    }
    else
    {
        vec3 d = u_lightPosition.xyz - v_position;
        float dist = length(d);
        l = d / max(dist, 0.0001);
        attenuation = smoothstep(u_lightRadius.x, 0.0, dist) * u_lightIntensity.x;
        if (u_lightType.x > 0.5)
        {
            float c = dot(-l, normalize(u_lightDirection.xyz));
            attenuation *= clamp((c - u_lightRadius.z) / max(u_lightRadius.y - u_lightRadius.z, 0.0001), 0.0, 1.0);
        }
    }
    vec3 radiance = u_lightColor.rgb * attenuation;
    vec3 direct = albedo.rgb * 0.96 / 3.14159265 * radiance * max(dot(n, l), 0.0);
    gl_FragColor = vec4(direct + albedo.rgb * treeIndirectLight(v_position), 1.0);
}
)GLSL";

    // ---- Billboard ---------------------------------------------------------------------

    const std::string BuiltinShaders::billboardVarying =
        "vec2 v_texcoord0 : TEXCOORD0 = vec2(0.0, 0.0);\n"
        "vec4 v_position  : TEXCOORD1 = vec4(0.0, 0.0, 0.0, 0.0);\n"
        "vec3 a_position  : POSITION;\n"
        "vec2 a_texcoord0 : TEXCOORD0;\n";

    const std::string BuiltinShaders::billboardVertex = R"GLSL($input a_position, a_texcoord0
$output v_texcoord0, v_position

void main()
{
    vec4 position = mul(u_modelViewProj, vec4(a_position, 1.0));
    gl_Position = position;
    v_position = position;
    v_texcoord0 = a_texcoord0;
}
)GLSL";

    const std::string BuiltinShaders::billboardFragment = R"GLSL($input v_texcoord0, v_position
uniform sampler2D u_albedoMap;
uniform vec4 u_color;

void main()
{
    vec4 color = texture2D(u_albedoMap, v_texcoord0) * u_color;
    if (color.a <= 0.1)
        discard;
    gl_FragColor = color;
}
)GLSL";

    // ---- Full-screen programs ------------------------------------------------------------

    const std::string BuiltinShaders::fullscreenVarying = kFullscreenVaryingText;
    const std::string BuiltinShaders::fullscreenVertex = kFullscreenVertexText;

    const std::string BuiltinShaders::combineFragment = R"GLSL($input v_texcoord0
uniform sampler2D u_albedoMap;
uniform sampler2D u_depthMap;
uniform sampler2D u_lightBuffer;
uniform sampler2D u_lightMap;
uniform sampler2D u_normalMap;
uniform sampler2D u_mraMap;
uniform samplerCube u_envMap;
uniform vec4 u_rtOrigin;
uniform vec4 u_camPos;
uniform mat4 u_invVP;
uniform vec4 u_ambientColor;
uniform vec4 u_giParams;
)GLSL" + std::string(kScreenHelpers) + BuiltinShaders::sceneOcclusionFunctions + BuiltinShaders::imageBasedLightingFunctions + R"GLSL(
void main()
{
    vec2 uv = screenUv(v_texcoord0);
    float depth = texture2D(u_depthMap, uv).r;
    if (depth >= 1.0)
        discard;
    vec4 albedo = texture2D(u_albedoMap, uv);
    vec3 direct = texture2D(u_lightBuffer, uv).rgb;
    vec4 mra = texture2D(u_mraMap, uv);
    vec4 lightmap = texture2D(u_lightMap, uv);
    vec3 position = aoWorldPosition(uv, depth);
    vec3 v = sceneViewDirection(position);
    vec3 n = texture2D(u_normalMap, uv).xyz * 2.0 - 1.0;
    n = dot(n, n) <= 0.000001 ? vec3(0.0, 1.0, 0.0) : normalize(n);
    if (dot(n, v) < 0.0)
        n = -n;
    float metallic = mra.x;
    float roughness = clamp(mra.y, 0.04, 1.0);
    vec3 indirect = albedo.rgb * u_ambientColor.rgb;
    if (u_giParams.x > 0.5)
    {
        if (u_giParams.z > 0.5)
        {
            vec3 f0 = mix(vec3(0.04, 0.04, 0.04), albedo.rgb, metallic);
            indirect = (albedo.rgb * (1.0 - f0) * (1.0 - metallic) * iblDiffuse(n) + iblSpecular(n, v, f0, roughness) * mra.w) * u_giParams.y;
        }
        else
            indirect *= u_giParams.y;
    }
    indirect *= mra.z * sceneOcclusion(uv, depth);
    vec3 color = indirect + albedo.rgb * albedo.a + albedo.rgb * lightmap.rgb * lightmap.a + direct;
    gl_FragColor = vec4(color, 1.0);
    gl_FragDepth = depth;
}
)GLSL";

    const std::string BuiltinShaders::presentationFragment = R"GLSL($input v_texcoord0
uniform sampler2D u_albedoMap;
uniform sampler2D u_bloomMap;
uniform vec4 u_bloomParams;
uniform vec4 u_presentation;
uniform vec4 u_colorGrade;
)GLSL" + BuiltinShaders::sceneFogFunctions + kSrgb + R"GLSL(
float uchimura(float x)
{
    const float P = 1.0;
    const float a = 1.0;
    const float m = 0.22;
    const float l = 0.4;
    const float c = 1.33;
    float l0 = ((P - m) * l) / a;
    float S0 = m + l0;
    float S1 = m + a * l0;
    float C2 = (a * P) / (P - S1);
    float CP = -C2 / P;
    float w0 = 1.0 - smoothstep(0.0, m, x);
    float w2 = step(m + l0, x);
    float w1 = 1.0 - w0 - w2;
    float T = m * pow(max(x, 0.0) / m, c);
    float S = P - (P - S1) * exp(CP * (x - S0));
    float L = m + a * (x - m);
    return T * w0 + L * w1 + S * w2;
}

vec3 tonemap(vec3 c)
{
    c = max(c, vec3(0.0, 0.0, 0.0));
    if (u_presentation.y < 0.5)
        return c / (1.0 + c);
    if (u_presentation.y < 1.5)
        return clamp((c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0);
    return vec3(uchimura(c.r), uchimura(c.g), uchimura(c.b));
}

void main()
{
    vec2 uv = screenUv(v_texcoord0);
    vec4 source = texture2D(u_albedoMap, uv);
    vec3 c = applySceneFog(source.rgb, uv) + texture2D(u_bloomMap, uv).rgb * u_bloomParams.z;
    c = tonemap(c * u_presentation.x);
    float luminance = dot(c, vec3(0.2126, 0.7152, 0.0722));
    c = mix(vec3(luminance, luminance, luminance), c, u_colorGrade.x);
    // Contrast about mid grey, brightness as an offset (0 leaves the image unchanged).
    c = clamp((c - 0.18) * u_presentation.w + 0.18 + u_presentation.z, 0.0, 1.0);
    gl_FragColor = vec4(linearToSrgb(c), source.a);
}
)GLSL";

    const std::string BuiltinShaders::bloomFragment = R"GLSL($input v_texcoord0
uniform sampler2D u_albedoMap;
uniform vec4 u_bloomParams;
uniform vec4 u_bloomPass;
)GLSL" + BuiltinShaders::sceneFogFunctions + R"GLSL(
vec3 softKnee(vec3 color)
{
    float peak = max(color.r, max(color.g, color.b));
    float knee = max(u_bloomParams.y, 0.00001);
    float soft = clamp(peak - u_bloomParams.x + knee, 0.0, 2.0 * knee);
    soft = soft * soft / (4.0 * knee);
    return color * max(peak - u_bloomParams.x, soft) / max(peak, 0.00001);
}

void main()
{
    vec2 uv = screenUv(v_texcoord0);
    if (u_bloomPass.x < 0.5)
    {
        vec3 sum = vec3(0.0, 0.0, 0.0);
        for (int y = 0; y < 4; ++y)
        {
            for (int x = 0; x < 4; ++x)
            {
                vec2 offset = (vec2(float(x), float(y)) - 1.5) * u_bloomPass.yz;
                vec2 suv = uv + offset;
                sum += softKnee(applySceneFog(texture2DLod(u_albedoMap, suv, 0.0).rgb, suv));
            }
        }
        gl_FragColor = vec4(sum * 0.0625, 1.0);
    }
    else
    {
        vec2 stepUv = u_bloomPass.yz;
        vec3 c = texture2DLod(u_albedoMap, uv, 0.0).rgb * 0.227027;
        c += texture2DLod(u_albedoMap, uv + stepUv * 1.384615, 0.0).rgb * 0.316216;
        c += texture2DLod(u_albedoMap, uv - stepUv * 1.384615, 0.0).rgb * 0.316216;
        c += texture2DLod(u_albedoMap, uv + stepUv * 3.230769, 0.0).rgb * 0.070270;
        c += texture2DLod(u_albedoMap, uv - stepUv * 3.230769, 0.0).rgb * 0.070270;
        gl_FragColor = vec4(c, 1.0);
    }
}
)GLSL";

    const std::string BuiltinShaders::reflectionFragment = R"GLSL($input v_texcoord0
uniform sampler2D u_albedoMap;
uniform sampler2D u_depthMap;
uniform sampler2D u_lightBuffer;
uniform sampler2D u_forwardDepth;
uniform sampler2D u_normalMap;
uniform sampler2D u_mraMap;
uniform samplerCube u_envMap;
uniform vec4 u_rtOrigin;
uniform vec4 u_camPos;
uniform mat4 u_invVP;
uniform vec4 u_giParams;
uniform vec4 u_ssrParams;
)GLSL" + std::string(kScreenHelpers) + BuiltinShaders::sceneOcclusionFunctions + BuiltinShaders::imageBasedLightingFunctions + R"GLSL(
void main()
{
    vec2 uv = screenUv(v_texcoord0);
    if (u_giParams.x < 0.5 || u_giParams.z < 0.5)
        discard;
    float depth = texture2D(u_depthMap, uv).r;
    if (depth >= 1.0)
        discard;
    vec3 position = aoWorldPosition(uv, depth);
    vec3 visible = aoWorldPosition(uv, texture2D(u_forwardDepth, uv).r);
    if (length(visible - position) > 0.01)
        discard;
    vec4 mra = texture2D(u_mraMap, uv);
    float roughness = clamp(mra.y, 0.04, 1.0);
    float fade = 1.0 - smoothstep(0.2, 0.6, roughness);
    if (fade <= 0.0 || mra.w <= 0.0)
        discard;
    vec3 n = texture2D(u_normalMap, uv).xyz * 2.0 - 1.0;
    if (dot(n, n) <= 0.000001)
        discard;
    n = normalize(n);
    vec3 v = sceneViewDirection(position);
    if (dot(n, v) < 0.0)
        n = -n;

    vec3 viewPos = mul(u_camView, vec4(position, 1.0)).xyz;
    vec3 viewNormal = normalize(mul(u_camView, vec4(n, 0.0)).xyz);
    vec3 viewDir = sceneIsOrthographic() ? vec3(0.0, 0.0, -1.0) : normalize(viewPos);
    vec3 ray = normalize(reflect(viewDir, viewNormal));
    float maxDistance = max(u_ssrParams.x, 0.0001);
    vec3 start = viewPos + ray * 0.02;
    float stepLength = maxDistance / 64.0;
    bool hit = false;
    vec2 hitUv = uv;
    float hitDistance = 0.0;
    float previous = 0.0;
    for (int i = 1; i <= 64; ++i)
    {
        float t = float(i) * stepLength;
        vec4 clip = mul(u_camProj, vec4(start + ray * t, 1.0));
        if (clip.w <= 0.0)
            break;
        vec2 suv = uvFromClip(clip);
        if (suv.x < 0.0 || suv.y < 0.0 || suv.x > 1.0 || suv.y > 1.0)
            break;
        vec3 scene = mul(u_camView, vec4(aoWorldPosition(suv, texture2DLod(u_forwardDepth, suv, 0.0).r), 1.0)).xyz;
        float error = scene.z - (start + ray * t).z;
        if (error > 0.0)
        {
            float lo = previous;
            float hi = t;
            for (int b = 0; b < 5; ++b)
            {
                float mid = (lo + hi) * 0.5;
                vec4 mclip = mul(u_camProj, vec4(start + ray * mid, 1.0));
                vec2 muv = uvFromClip(mclip);
                vec3 mscene = mul(u_camView, vec4(aoWorldPosition(muv, texture2DLod(u_forwardDepth, muv, 0.0).r), 1.0)).xyz;
                if (mscene.z - (start + ray * mid).z > 0.0)
                    hi = mid;
                else
                    lo = mid;
            }
            vec4 hclip = mul(u_camProj, vec4(start + ray * hi, 1.0));
            hitUv = uvFromClip(hclip);
            vec3 hscene = mul(u_camView, vec4(aoWorldPosition(hitUv, texture2DLod(u_forwardDepth, hitUv, 0.0).r), 1.0)).xyz;
            float herror = hscene.z - (start + ray * hi).z;
            hit = herror >= 0.0 && herror <= u_ssrParams.y && length(hitUv - uv) > 0.002;
            hitDistance = hi;
            break;
        }
        previous = t;
    }
    if (!hit)
        discard;
    float edge = min(min(hitUv.x, 1.0 - hitUv.x), min(hitUv.y, 1.0 - hitUv.y));
    float confidence = smoothstep(0.0, 0.08, edge) * (1.0 - hitDistance / maxDistance) * fade;
    vec3 albedo = texture2D(u_albedoMap, uv).rgb;
    vec3 f0 = mix(vec3(0.04, 0.04, 0.04), albedo, mra.x);
    vec3 response;
    vec3 environment = iblSpecularIntegrated(n, v, f0, roughness, response);
    vec3 screen = texture2DLod(u_lightBuffer, hitUv, 0.0).rgb;
    vec3 result = (screen * response - environment * u_giParams.y) * confidence * mra.w * mra.z * sceneOcclusion(uv, depth);
    gl_FragColor = vec4(result, 0.0);
}
)GLSL";

    const std::string BuiltinShaders::environmentFilterFragment = R"GLSL($input v_texcoord0
uniform samplerCube u_envMap;
uniform vec4 u_cubeFace;
)GLSL" + BuiltinShaders::imageBasedLightingFunctions + R"GLSL(
vec3 faceDirection(vec2 uv)
{
    vec2 p = uv * 2.0 - 1.0;
    if (u_cubeFace.y > 0.5)
        p.y = -p.y;
    int face = int(u_cubeFace.x + 0.5);
    if (face == 0)
        return normalize(vec3(1.0, -p.y, -p.x));
    if (face == 1)
        return normalize(vec3(-1.0, -p.y, p.x));
    if (face == 2)
        return normalize(vec3(p.x, 1.0, p.y));
    if (face == 3)
        return normalize(vec3(p.x, -1.0, -p.y));
    if (face == 4)
        return normalize(vec3(p.x, -p.y, 1.0));
    return normalize(vec3(-p.x, -p.y, -1.0));
}

void main()
{
    vec3 n = faceDirection(v_texcoord0);
    if (u_cubeFace.w <= 0.5)
    {
        gl_FragColor = vec4(iblDiffuse(n), 1.0);
        return;
    }
    float roughness = u_cubeFace.z;
    if (roughness < 0.0001)
    {
        gl_FragColor = vec4(textureCubeLod(u_envMap, n, 0.0).rgb, 1.0);
        return;
    }
    float alpha = roughness * roughness;
    vec3 t, b;
    iblTangent(n, t, b);
    vec3 sum = vec3(0.0, 0.0, 0.0);
    float weight = 0.0;
    for (int i = 0; i < 128; ++i)
    {
        vec3 h = iblGgxHalfVector(i, 128.0, alpha, n, t, b);
        vec3 l = reflect(-n, h);
        float ndotl = dot(n, l);
        if (ndotl > 0.0)
        {
            sum += textureCubeLod(u_envMap, l, 0.0).rgb * ndotl;
            weight += ndotl;
        }
    }
    gl_FragColor = vec4(sum / max(weight, 0.0001), 1.0);
}
)GLSL";

    // ---- Editor composite -----------------------------------------------------------------

    const std::string BuiltinShaders::finalVarying =
        "vec2 v_texcoord0 : TEXCOORD0 = vec2(0.0, 0.0);\n"
        "vec2 v_rgbNW     : TEXCOORD1 = vec2(0.0, 0.0);\n"
        "vec2 v_rgbNE     : TEXCOORD2 = vec2(0.0, 0.0);\n"
        "vec2 v_rgbSW     : TEXCOORD3 = vec2(0.0, 0.0);\n"
        "vec2 v_rgbSE     : TEXCOORD4 = vec2(0.0, 0.0);\n"
        "vec2 v_rgbM      : TEXCOORD5 = vec2(0.0, 0.0);\n"
        "vec3 v_position  : TEXCOORD6 = vec3(0.0, 0.0, 0.0);\n"
        "vec3 v_cam       : TEXCOORD7 = vec3(0.0, 0.0, 0.0);\n"
        "vec3 a_position  : POSITION;\n"
        "vec2 a_texcoord0 : TEXCOORD0;\n";

    const std::string BuiltinShaders::finalVertex = R"GLSL($input a_position, a_texcoord0
$output v_texcoord0, v_rgbNW, v_rgbNE, v_rgbSW, v_rgbSE, v_rgbM, v_position, v_cam
uniform vec4 u_screenParams;

void main()
{
    vec4 position = mul(u_modelViewProj, vec4(a_position, 1.0));
    gl_Position = position;
    v_position = position.xyz;
    vec4 cam = mul(u_invProj, position);
    v_cam = cam.xyz / max(abs(cam.w), 0.000001);
    vec2 texel = 1.0 / max(u_screenParams.xy, vec2(1.0, 1.0));
    v_texcoord0 = a_texcoord0;
    v_rgbNW = a_texcoord0 + vec2(-1.0, -1.0) * texel;
    v_rgbNE = a_texcoord0 + vec2(1.0, -1.0) * texel;
    v_rgbSW = a_texcoord0 + vec2(-1.0, 1.0) * texel;
    v_rgbSE = a_texcoord0 + vec2(1.0, 1.0) * texel;
    v_rgbM = a_texcoord0;
}
)GLSL";

    const std::string BuiltinShaders::finalFragment = R"GLSL($input v_texcoord0, v_rgbNW, v_rgbNE, v_rgbSW, v_rgbSE, v_rgbM, v_position, v_cam
uniform sampler2D u_albedoMap;
uniform sampler2D u_depthMap;
uniform sampler2D u_forwardColor;
uniform sampler2D u_forwardDepth;
uniform vec4 u_screenParams;
uniform vec4 u_outlineParams;
uniform vec4 u_outlineColor;
uniform vec4 u_useFXAA;
uniform vec4 u_rtOrigin;
uniform mat4 u_camProj;
)GLSL" + std::string(kScreenHelpers) + kSrgb + BuiltinShaders::fxaaFunctions + R"GLSL(
vec4 debugView(vec2 uv, float mode)
{
    float depth = texture2D(u_forwardDepth, uv).r;
    if (depth >= 1.0)
        return vec4(0.0, 0.0, 0.0, 1.0);
    vec4 c = texture2D(u_forwardColor, uv);
    if (mode < 1.5)
        return vec4(linearToSrgb(c.rgb), 1.0);
    if (mode < 2.5)
        return vec4(c.rgb, 1.0);
    if (mode < 3.5)
        return vec4(c.rrr, 1.0);
    if (mode < 4.5)
        return vec4(c.ggg, 1.0);
    if (mode < 5.5)
        return vec4(c.bbb, 1.0);
    if (mode < 6.5)
    {
        float near = abs(u_camProj[3][3]) > 0.5 ? depth : pow(depth, 32.0);
        return vec4(near, near, near, 1.0);
    }
    return vec4(linearToSrgb(c.rgb / (1.0 + c.rgb)), 1.0);
}

void main()
{
    vec2 uv = screenUv(v_texcoord0);
    if (u_outlineParams.w > 0.5)
    {
        gl_FragColor = debugView(uv, u_outlineParams.w);
        return;
    }
    vec4 image = u_useFXAA.x == 1.0 ? fxaa(u_albedoMap, uv, u_screenParams.xy) : texture2D(u_albedoMap, uv);
    float outline = 0.0;
    if (texture2D(u_forwardColor, uv).a <= 0.5)
    {
        vec2 offset = u_outlineParams.xy * u_outlineParams.z;
        for (int y = -1; y <= 1; ++y)
        {
            for (int x = -1; x <= 1; ++x)
            {
                if (x == 0 && y == 0)
                    continue;
                if (texture2DLod(u_forwardColor, uv + vec2(float(x), float(y)) * offset, 0.0).a > 0.5)
                    outline = 1.0;
            }
        }
    }
    vec3 color = mix(image.rgb, u_outlineColor.rgb, outline * u_outlineColor.a);
    gl_FragColor = vec4(color, max(image.a, outline));
}
)GLSL";

    // ---- Camera back buffer -----------------------------------------------------------------

    const std::string BuiltinShaders::backBufferVarying = kFullscreenVaryingText;
    const std::string BuiltinShaders::backBufferVertex = kFullscreenVertexText;
    const std::string BuiltinShaders::backBufferFragment = R"GLSL($input v_texcoord0
uniform sampler2D u_albedoMap;
uniform sampler2D u_depthMap;

void main()
{
    gl_FragColor = texture2D(u_albedoMap, v_texcoord0);
    gl_FragDepth = texture2D(u_depthMap, v_texcoord0).r;
}
)GLSL";

    // ---- FXAA ----------------------------------------------------------------------------------

    const std::string BuiltinShaders::fxaaVarying = kFullscreenVaryingText;
    const std::string BuiltinShaders::fxaaVertex = kFullscreenVertexText;
    const std::string BuiltinShaders::fxaaFragment = R"GLSL($input v_texcoord0
uniform sampler2D u_albedoMap;
uniform vec4 u_screenParams;
uniform vec4 u_useFXAA;
)GLSL" + BuiltinShaders::fxaaFunctions + R"GLSL(
void main()
{
    if (u_useFXAA.x > 0.5)
        gl_FragColor = fxaa(u_albedoMap, v_texcoord0, u_screenParams.xy);
    else
        gl_FragColor = texture2D(u_albedoMap, v_texcoord0);
}
)GLSL";

    // ---- Skybox ----------------------------------------------------------------------------------

    const std::string BuiltinShaders::skyboxVarying =
        "vec3 v_texcoord0 : TEXCOORD0 = vec3(0.0, 0.0, 0.0);\n"
        "vec3 a_position  : POSITION;\n"
        "vec2 a_texcoord0 : TEXCOORD0;\n";

    const std::string BuiltinShaders::skyboxVertex = R"GLSL($input a_position, a_texcoord0
$output v_texcoord0

void main()
{
    gl_Position = mul(u_modelViewProj, vec4(a_position, 1.0));
    v_texcoord0 = a_position;
}
)GLSL";

    const std::string BuiltinShaders::skyboxFragment = R"GLSL($input v_texcoord0
uniform samplerCube u_albedoMap;

void main()
{
    vec3 direction = -normalize(v_texcoord0);
    gl_FragColor = textureCube(u_albedoMap, direction);
}
)GLSL";

    // ---- Fallback shader ---------------------------------------------------------------------------

    const std::string BuiltinShaders::defaultShaderText = R"SHADER(name "Hidden/System/Default"
render_mode forward

params
{

}

pass
{
    tags
    {
    }

    varying
    {
        vec3 a_position : POSITION;
        vec4 a_weight   : BLENDWEIGHT;
        vec4 a_indices  : BLENDINDICES;
    }

    vertex
    {
        $input a_position, a_weight, a_indices
        #include "common.sh"

        void main()
        {
            if (u_skinned.x == 1.0)
            {
                vec4 world = mul(u_model[0], mul(skinMatrix(a_indices, a_weight), vec4(a_position, 1.0)));
                gl_Position = mul(u_viewProj, world);
            }
            else
            {
                gl_Position = mul(u_modelViewProj, vec4(a_position, 1.0));
            }
        }
    }

    fragment
    {
        #include "common.sh"

        void main()
        {
            gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0);
        }
    }
}
)SHADER";
}
