#include <FreeImage.h>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <map>
#include <thread>

#include <glm/gtc/quaternion.hpp>

#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Assets/Texture.h"
#include "Components/Transform.h"
#include "Lightmapping/BakeBounceScene.h"
#include "Lightmapping/BakeProgress.h"
#include "Lightmapping/BakeShadowBvh.h"
#include "Lightmapping/LightmapBaker.h"
#include "Lightmapping/LightmapWorkers.h"
#include "Math/Mathf.h"
#include "Renderer/Light.h"
#include "Renderer/MeshRenderer.h"

namespace GX
{
    std::vector<std::pair<Texture*, FIBITMAP*>> LightmapBaker::albedoCache;

    namespace
    {
        // The engine's generator step (0..32767), its state held per texel and light.
        struct TexelRandom
        {
            std::uint32_t state;
            int next()
            {
                state = state * 1103515245u + 12345u;
                return int((state >> 16) & 0x7FFFu);
            }
        };

        std::uint32_t mix(std::uint32_t h, std::uint32_t v)
        {
            h ^= v + 0x9E3779B9u + (h << 6) + (h >> 2);
            h ^= h >> 16;
            h *= 0x7FEB352Du;
            h ^= h >> 15;
            h *= 0x846CA68Bu;
            h ^= h >> 16;
            return h;
        }

        glm::vec3 clamp01(const glm::vec3& c) { return {GX::clamp01(c.x), GX::clamp01(c.y), GX::clamp01(c.z)}; }

        // What lighting reads of a material, taken on the bake thread.
        struct MaterialFacts
        {
            bool loaded = false;
            bool hasRoughness = false;
            float roughness = 0.0f;
            Texture* albedo = nullptr;
            glm::vec3 tint{1.0f};
        };

        MaterialFacts factsOf(Material* material)
        {
            MaterialFacts f;
            if (!material || !material->loaded)
                return f;
            f.loaded = true;
            if (material->hasUniform("roughnessVal"))
            {
                f.hasRoughness = true;
                f.roughness = material->getUniformFloat("roughnessVal");
            }
            if (material->hasUniform("albedoMap"))
                f.albedo = material->getUniformSampler2D("albedoMap").texture;
            glm::vec3 colour(1.0f);
            if (material->hasUniform("vColor"))
            {
                const Color c = material->getUniformColor("vColor");
                colour = {c.r, c.g, c.b};
            }
            const float emission = material->hasUniform("emissionVal") ? material->getUniformFloat("emissionVal") : 0.0f;
            f.tint = colour * (emission + 1.0f);
            return f;
        }

        FIBITMAP* cachedImage(Texture* texture)
        {
            for (const auto& [t, image] : LightmapBaker::albedoCache)
                if (t == texture)
                    return image;
            return nullptr;
        }

        // The unsigned-area weights of a point; false when the triangle has no area.
        bool areaWeights(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& p, glm::vec3& w)
        {
            const float area = glm::length(glm::cross(a - b, a - c));
            if (!(area > 0.0f) || !std::isfinite(area))
                return false;
            w = {glm::length(glm::cross(c - p, b - p)) / area, glm::length(glm::cross(c - p, a - p)) / area,
                 glm::length(glm::cross(b - p, a - p)) / area};
            return true;
        }

        glm::vec4 albedoAt(const MaterialFacts& m, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
                           const glm::vec3& p, const glm::vec2& ta, const glm::vec2& tb, const glm::vec2& tc)
        {
            glm::vec3 w;
            FIBITMAP* image = cachedImage(m.albedo);
            if (!image || !areaWeights(a, b, c, p, w))
                return glm::vec4(1.0f, 1.0f, 1.0f, 0.0f);
            const glm::vec2 t = ta * w.x + tb * w.y + tc * w.z;
            const int width = int(FreeImage_GetWidth(image)), height = int(FreeImage_GetHeight(image));
            const float fx = std::floor(float(width) * t.x), fy = std::floor(float(height) * t.y);
            const int x = std::isfinite(fx) ? int(std::clamp(fx, 0.0f, float(width - 1))) : 0;
            const int y = std::isfinite(fy) ? int(std::clamp(fy, 0.0f, float(height - 1))) : 0;
            const glm::vec4 texel = LightmapBaker::sampleAlbedo(m.albedo, x, y);
            return glm::vec4(m.tint * glm::vec3(texel), 0.0f);
        }

        glm::vec2 turnedLightmapUV(const glm::vec2& uv)
        {
            const float pi = 4.0f * std::atan(1.0f);
            glm::vec2 t = rotateUV(uv, 90.0f * (pi / 180.0f));
            t.y = 1.0f - t.y;
            return t;
        }

        struct Splat
        {
            LightmapJob* target = nullptr;
            int row = 0, column = 0;
            glm::vec3 energy{0.0f};
        };

        // The rows firstRow .. lastRow - 1 of a splat's 5 x 5 footprint.
        void applySplat(const Splat& s, int firstRow, int lastRow)
        {
            const int m = s.target->size;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                {
                    const float w = GX::clamp01(2.0f - std::sqrt(float(dx * dx + dy * dy)));
                    const int row = s.row + dy, column = s.column + dx;
                    if (row < firstRow || row >= lastRow || column < 0 || row >= m || column >= m)
                        continue;
                    glm::vec4& old = s.target->indirect[std::size_t(row) * std::size_t(m) + std::size_t(column)];
                    for (int k = 0; k < 3; ++k)
                        old[k] = old[k] + w * s.energy[k] * (1.0f - old[k]);
                    old.w = 1.0f;
                    for (int k = 0; k < 4; ++k)
                        old[k] = GX::clamp01(old[k]);
                }
        }

        int texelIndex(float coordinate, int size)
        {
            const float f = std::floor(coordinate * float(size));
            if (!(f >= 0.0f))
                return 0;
            return f >= float(size) ? size - 1 : int(f);
        }

        // Everything one map's lighting reads, fixed before the workers start.
        struct MapContext
        {
            const LightmapBakeTask* task = nullptr;
            std::vector<Light*> lights;
            MaterialFacts surface;
            float surfaceRoughness = 0.2f;
            std::map<Material*, MaterialFacts> hitMaterials;
            std::map<std::pair<const void*, int>, LightmapJob*> targets;
            const BakeBounceScene* bounces = nullptr;
            bool gi = false;
            std::int32_t bounceCount = 1, quality = 1;
            float intensity = 0.8f;
            std::uint32_t seed = 1;
        };

        struct TexelWork
        {
            std::vector<Splat>* splats = nullptr;
            std::uint64_t rays = 0;
        };

        void traceBounces(const MapContext& ctx, const glm::vec3& P, const glm::vec3& n, const glm::vec3& seed,
                          TexelRandom& random, TexelWork& work)
        {
            const int samples = 4 * (ctx.quality + 1);
            for (int sample = 1; sample < samples; ++sample)
            {
                glm::vec3 origin = P - 0.001f * n;
                glm::vec3 direction = n;
                glm::vec3 col = clamp01(seed);
                float r = ctx.surfaceRoughness;
                for (int b = 0; b < ctx.bounceCount; ++b)
                {
                    const float x1 = float(random.next()) / 32767.0f;
                    const float x2 = float(random.next()) / 32767.0f;
                    const float x3 = float(random.next()) / 32767.0f;
                    const glm::quat turn =
                        eulerToQuaternion((x3 * 2.0f * r - r) * 89.0f, (x2 * 2.0f * r - r) * 89.0f, (x1 * 2.0f * r - r) * 89.0f);
                    direction = turn * direction;
                    BakeBounceScene::Hit hit;
                    ++work.rays;
                    if (!ctx.bounces || !ctx.bounces->cast(origin, direction, hit))
                        break;
                    if (hit.terrain)
                        continue;
                    glm::vec3 h(1.0f);
                    const auto facts = ctx.hitMaterials.find(hit.material);
                    if (facts != ctx.hitMaterials.end() && facts->second.loaded)
                    {
                        if (facts->second.hasRoughness)
                            r = std::clamp(facts->second.roughness, 0.1f, 0.9f);
                        if (facts->second.albedo)
                            h = glm::vec3(albedoAt(facts->second, hit.vertices[0], hit.vertices[1], hit.vertices[2],
                                                   hit.point, hit.uv0[0], hit.uv0[1], hit.uv0[2]));
                    }
                    glm::vec3 w;
                    const bool mapped = areaWeights(hit.vertices[0], hit.vertices[1], hit.vertices[2], hit.point, w);
                    const glm::vec2 uv = turnedLightmapUV(hit.uv1[0]) * w.x + turnedLightmapUV(hit.uv1[1]) * w.y +
                                         turnedLightmapUV(hit.uv1[2]) * w.z;
                    origin = hit.point - 0.001f * hit.normal;
                    direction = hit.normal;
                    const void* key = hit.meshRenderer ? static_cast<const void*>(hit.meshRenderer)
                                      : hit.batch     ? static_cast<const void*>(hit.batch)
                                                      : static_cast<const void*>(hit.csgSubMesh);
                    const auto target = ctx.targets.find({key, hit.meshRenderer ? hit.subMeshIndex : 0});
                    if (target == ctx.targets.end() || !mapped)
                        continue;
                    Splat s;
                    s.target = target->second;
                    s.row = texelIndex(uv.x, s.target->size);
                    s.column = texelIndex(uv.y, s.target->size);
                    for (int k = 0; k < 3; ++k)
                        s.energy[k] = GX::clamp01(col[k] * ctx.intensity / float(ctx.quality + 1) * 0.1f / float(b + 1));
                    work.splats->push_back(s);
                    col *= h;
                }
            }
        }

        glm::vec4 shadeTexel(const MapContext& ctx, std::uint32_t texel, const glm::vec3& P, const glm::vec3& n,
                             const glm::vec4& albedo, const BakeShadowQuery& query, TexelWork& work)
        {
            const float pi = 4.0f * std::atan(1.0f);
            glm::vec4 S(0.0f);
            for (std::size_t li = 0; li < ctx.lights.size(); ++li)
            {
                const Light* light = ctx.lights[li];
                const glm::vec3 colour(light->color);
                const glm::vec3 lightPosition = light->getWorldPosition();
                const glm::quat rotation = light->getTransform() ? light->getTransform()->getRotation() : glm::quat();
                float k = 0.0f;
                bool shadowed = false;
                if (light->getType() == LightType::Directional)
                {
                    const glm::vec3 f = glm::normalize(rotation * glm::vec3(0.0f, 0.0f, 1.0f));
                    k = -glm::dot(f, n) * light->intensity;
                    if (!(k > 0.0f))
                        continue;
                    shadowed = light->castShadows && query.isOccluded(-f, true);
                }
                else
                {
                    // A light without reach adds nothing (no division by its radius).
                    if (!(light->radius > 0.0f))
                        continue;
                    const glm::vec3 L = glm::normalize(lightPosition - P);
                    const float d = glm::length(P - lightPosition);
                    if (light->getType() == LightType::Point)
                    {
                        const float att = GX::clamp01((d - light->radius) / (0.0f - light->radius));
                        const float s = float((3.0 - 2.0 * double(att)) * double(att) * double(att));
                        k = s * light->intensity * glm::dot(L, n);
                    }
                    else
                    {
                        const glm::vec3 f = glm::normalize(rotation * glm::vec3(0.0f, 0.0f, 1.0f));
                        const float m = 1.0f - d / (light->radius * 1.2f);
                        float F = m < 0.0f ? 0.0f : std::min(glm::length(L), m);
                        F *= light->intensity;
                        const float cosL = GX::clamp01(-glm::dot(f, L));
                        const float cosInner = std::cos(light->getInnerRadius() * pi / 180.0f);
                        const float cosOuter = std::cos(light->getOuterRadius() * pi / 180.0f);
                        // Equal angles make a hard edge: full inside, nothing outside.
                        const float t = cosOuter == cosInner ? (cosL >= cosInner ? 0.0f : 1.0f)
                                                             : GX::clamp01((cosL - cosInner) / (cosOuter - cosInner));
                        k = float(double(glm::dot(L, n)) * double(F) * (1.0 - double(t)));
                    }
                    if (k < 0.0f)
                        continue;
                    k = std::min(1.0f, k);
                    if (!(k > 0.0f))
                        continue;
                    shadowed = light->castShadows && query.isOccluded(lightPosition, false);
                }
                if (shadowed)
                    continue;
                for (int c = 0; c < 3; ++c)
                    S[c] = GX::clamp01(S[c] + colour[c] * k);
                if (ctx.gi)
                {
                    TexelRandom random{mix(mix(mix(ctx.seed, std::uint32_t(ctx.task->mapNumber)), texel), std::uint32_t(li))};
                    traceBounces(ctx, P, n, colour * k * glm::vec3(albedo), random, work);
                }
            }
            return glm::vec4(clamp01(glm::vec3(S)), S.w);
        }

        // A texel and the first triangle (by index position) that covers its centre.
        struct Owned
        {
            std::uint32_t texel = 0;
            std::uint32_t triangle = 0;
        };
    }

    glm::vec2 LightmapBaker::interpolateUV(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
                                           const glm::vec3& point, const glm::vec2& ta, const glm::vec2& tb,
                                           const glm::vec2& tc)
    {
        const float area = glm::length(glm::cross(a - b, a - c));
        const float wa = glm::length(glm::cross(c - point, b - point)) / area;
        const float wb = glm::length(glm::cross(c - point, a - point)) / area;
        const float wc = glm::length(glm::cross(b - point, a - point)) / area;
        return ta * wa + tb * wb + tc * wc;
    }

    glm::vec4 LightmapBaker::sampleAlbedo(Texture* texture, int x, int y)
    {
        FIBITMAP* image = cachedImage(texture);
        RGBQUAD colour;
        if (!image || !FreeImage_GetPixelColor(image, unsigned(x), unsigned(y), &colour))
            return glm::vec4(1.0f);
        return glm::vec4(float(colour.rgbRed) / 255.0f, float(colour.rgbGreen) / 255.0f, float(colour.rgbBlue) / 255.0f,
                         1.0f);
    }

    void LightmapBaker::preloadAlbedo(Material* material)
    {
        const MaterialFacts facts = factsOf(material);
        Texture* texture = facts.albedo;
        if (!texture)
            return;
        for (const auto& entry : albedoCache)
            if (entry.first == texture)
                return;
        const std::string file = texture->location + texture->name;
        FIBITMAP* image = nullptr;
        const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(file.c_str(), 0);
        if (format != FIF_UNKNOWN)
            if (FIBITMAP* loaded = FreeImage_Load(format, file.c_str(), 0))
            {
                // Every pixel format gives a colour once it is 32 bits.
                image = FreeImage_ConvertTo32Bits(loaded);
                FreeImage_Unload(loaded);
            }
        albedoCache.emplace_back(texture, image);
    }

    void LightmapBaker::freeAlbedoCache()
    {
        for (auto& entry : albedoCache)
            if (entry.second)
                FreeImage_Unload(entry.second);
        albedoCache.clear();
    }

    void LightmapBaker::bakeMap(const LightmapBakeTask& task)
    {
        BakeProgress* progress = currentProgress;
        MapContext ctx;
        ctx.task = &task;
        ctx.gi = giEnabled;
        ctx.bounceCount = giBounces;
        ctx.quality = std::max(0, giQuality);
        ctx.intensity = giIntensity;
        ctx.seed = bakeSeed;
        ctx.bounces = currentBounceScene;

        // 1. Lights that reach the surface.
        AxisAlignedBox bounds;
        if (task.renderer)
            bounds = task.renderer->getBounds(true);
        else if (task.batch)
            bounds = task.batch->bounds;
        else if (task.csgSubMesh)
            bounds = task.csgSubMesh->bounds;
        else
            // A task of no receiving surface: the box of its own vertices.
            for (std::size_t i = 0; i < task.vertexCount; ++i)
                bounds.mergePoint(task.vertices[i].position);
        if (task.lights)
            for (Light* light : *task.lights)
            {
                if (!light || !light->isActiveLight() || light->renderMode == LightRenderMode::Realtime)
                    continue;
                if (light->getType() == LightType::Directional ||
                    bounds.intersectsSphere(light->getWorldPosition(), light->radius))
                    ctx.lights.push_back(light);
            }

        if (ctx.gi)
        {
            ctx.surface = factsOf(task.material);
            if (ctx.surface.loaded && ctx.surface.hasRoughness)
                ctx.surfaceRoughness = std::clamp(ctx.surface.roughness, 0.1f, 0.9f);
            if (ctx.bounces)
                for (Material* m : ctx.bounces->materials())
                    ctx.hitMaterials.emplace(m, factsOf(m));
            for (LightmapJob* job : jobs)
            {
                const void* key = job->renderer ? static_cast<const void*>(job->renderer)
                                  : job->batch  ? static_cast<const void*>(job->batch)
                                                : static_cast<const void*>(job->csgSubMesh);
                ctx.targets.emplace(std::make_pair(key, job->renderer ? job->subMeshIndex : 0), job);
            }
        }
        const bool albedoTexture = ctx.gi && ctx.surface.loaded && ctx.surface.albedo;

        // 2. Which triangle owns each texel, in index order: the first whose
        // weights at the texel centre are not negative.
        const int N = task.size;
        std::vector<Owned> owned;
        std::vector<std::uint8_t> taken(std::size_t(N) * std::size_t(N), 0);
        for (int i = 0; i < N * N; ++i)
            if (task.direct[i].w == 1.0f)
                taken[std::size_t(i)] = 1;
        const MeshVertex* v = task.vertices;
        for (std::int32_t i = task.firstIndex; i + 2 < task.indexCount; i += 3)
        {
            const std::uint32_t ia = task.indices[i], ib = task.indices[i + 1], ic = task.indices[i + 2];
            if (ia >= task.vertexCount || ib >= task.vertexCount || ic >= task.vertexCount)
                continue;
            const glm::vec2 A = v[ia].texcoord1, B = v[ib].texcoord1, C = v[ic].texcoord1;
            const double ua = A.x, va = A.y, ub = B.x, vb = B.y, uc = C.x, vc = C.y;
            const double D = (vc - va) * (ub - ua) - (vb - va) * (uc - ua);
            if (D == 0.0 || !std::isfinite(D))
                continue;
            const double Q = (ub - ua) * (vc - va) - (vb - va) * (uc - ua);
            const int r0 = texelIndex(std::min({A.x, B.x, C.x}), N), r1 = texelIndex(std::max({A.x, B.x, C.x}), N);
            const int c0 = texelIndex(std::min({A.y, B.y, C.y}), N), c1 = texelIndex(std::max({A.y, B.y, C.y}), N);
            for (int row = r0; row <= r1; ++row)
            {
                if (progress)
                    progress->poll(false);
                for (int column = c0; column <= c1; ++column)
                {
                    const std::size_t index = std::size_t(row) * std::size_t(N) + std::size_t(column);
                    if (taken[index])
                        continue;
                    const double pu = (row + 0.5) / N, pv = (column + 0.5) / N;
                    double wa = -1, wb = -1, wc = -1;
                    if (Q != 0.0 && std::isfinite(Q))
                    {
                        wa = ((vc - pv) * (ub - pu) - (uc - pu) * (vb - pv)) / Q;
                        wb = ((pu - ua) * (vc - va) - (pv - va) * (uc - ua)) / Q;
                        wc = 1.0 - wa - wb;
                    }
                    if (float(wa) < 0.0f || float(wb) < 0.0f || float(wc) < 0.0f)
                        continue;
                    taken[index] = 1;
                    owned.push_back({std::uint32_t(index), std::uint32_t(i)});
                }
            }
        }

        // 3. Shading on all cores, chunks of texels in ownership order; the
        // bounce splats are applied afterwards in that same order.
        constexpr std::size_t chunkTexels = 256;
        const std::size_t chunks = (owned.size() + chunkTexels - 1) / chunkTexels;
        std::vector<std::vector<Splat>> splats(chunks);
        BakeShadowBvh* shadows = currentShadowBvh;
        auto shadeChunk = [&](std::size_t chunk, BakeWorkerCounters& counters) {
            TexelWork work;
            work.splats = &splats[chunk];
            const std::size_t end = std::min(owned.size(), (chunk + 1) * chunkTexels);
            for (std::size_t o = chunk * chunkTexels; o < end; ++o)
            {
                const Owned& e = owned[o];
                const int row = int(e.texel / std::uint32_t(N)), column = int(e.texel % std::uint32_t(N));
                const MeshVertex& a = v[task.indices[e.triangle]];
                const MeshVertex& b = v[task.indices[e.triangle + 1]];
                const MeshVertex& c = v[task.indices[e.triangle + 2]];
                const double ua = a.texcoord1.x, va = a.texcoord1.y, ub = b.texcoord1.x, vb = b.texcoord1.y,
                             uc = c.texcoord1.x, vc = c.texcoord1.y;
                const double Q = (ub - ua) * (vc - va) - (vb - va) * (uc - ua);
                const double pu = (row + 0.5) / N, pv = (column + 0.5) / N;
                const double wa = ((vc - pv) * (ub - pu) - (uc - pu) * (vb - pv)) / Q;
                const double wb = ((pu - ua) * (vc - va) - (pv - va) * (uc - ua)) / Q;
                const double wc = 1.0 - wa - wb;
                const glm::vec3 P = a.position * float(wa) + b.position * float(wb) + c.position * float(wc);
                const glm::vec3 n = glm::normalize(a.normal * float(wa) + b.normal * float(wb) + c.normal * float(wc));
                glm::vec4 albedo(1.0f, 1.0f, 1.0f, 0.0f);
                if (albedoTexture)
                    albedo = albedoAt(ctx.surface, a.position, b.position, c.position, P, a.texcoord0, b.texcoord0,
                                      c.texcoord0);
                BakeShadowQuery query;
                query.corner = glm::dvec3(a.position);
                query.e1 = glm::dvec3(b.position) - query.corner;
                query.e2 = glm::dvec3(c.position) - query.corner;
                query.point = query.corner + wb * query.e1 + wc * query.e2;
                double scale = 1.0;
                for (int axis = 0; axis < 3; ++axis)
                    scale = std::max(scale, std::abs(query.corner[axis]) + std::abs(query.e1[axis]) +
                                                std::abs(query.e2[axis]));
                query.startDistance = scale * std::ldexp(1.0, -46);
                glm::vec4 colour = shadeTexel(ctx, e.texel, P, n, albedo, query, work);
                colour.w = 1.0f;
                for (int k = 0; k < 4; ++k)
                    colour[k] = GX::clamp01(colour[k]);
                task.direct[e.texel] = colour;
                ++counters.shadedTexels;
            }
            counters.rayQueries += work.rays;
        };

        const std::uint64_t triangles = std::uint64_t(std::max(0, task.indexCount - task.firstIndex) / 3);
        std::uint64_t reportedDone = 0;
        // 4. The splats in the single loop's order, a run of finished chunks
        // at a time (so that few are kept). Splats of different texels
        // commute: each band of 16 target rows takes, in order, the splats
        // that reach it, and the bands run on all cores.
        constexpr int bandRows = 16;
        std::map<LightmapJob*, std::size_t> firstBand;
        std::size_t bands = 0;
        for (LightmapJob* job : jobs)
        {
            firstBand[job] = bands;
            bands += std::size_t((job->size + bandRows - 1) / bandRows);
        }
        std::vector<int> bandRow(bands);
        for (const auto& [job, first] : firstBand)
            for (int band = 0; band * bandRows < job->size; ++band)
                bandRow[first + std::size_t(band)] = band * bandRows;
        std::size_t applied = 0;
        auto applyUpTo = [&](std::size_t end) {
            if (!ctx.gi || end <= applied)
                return;
            std::vector<std::vector<const Splat*>> reaching(bands);
            for (std::size_t chunk = applied; chunk < end; ++chunk)
                for (const Splat& s : splats[chunk])
                {
                    const auto first = firstBand.find(s.target);
                    if (first == firstBand.end())
                        continue;
                    const int lo = std::max(0, s.row - 2) / bandRows;
                    const int hi = std::min(s.target->size - 1, s.row + 2) / bandRows;
                    for (int band = lo; band <= hi; ++band)
                        reaching[first->second + std::size_t(band)].push_back(&s);
                }
            std::vector<std::size_t> reached;
            for (std::size_t band = 0; band < bands; ++band)
                if (!reaching[band].empty())
                    reached.push_back(band);
            LightmapWorkers::forEach(reached.size(), [&](std::size_t i) {
                const std::size_t band = reached[i];
                for (const Splat* s : reaching[band])
                    applySplat(*s, bandRow[band], bandRow[band] + bandRows);
            });
            for (std::size_t chunk = applied; chunk < end; ++chunk)
                std::vector<Splat>().swap(splats[chunk]);
            applied = end;
        };
        constexpr std::size_t chunksPerApply = 32;
        LightmapWorkers::run(chunks, shadows, shadeChunk,
                             [&](std::size_t ready, std::uint64_t texels, std::uint64_t rays) {
                                 if (ready >= applied + chunksPerApply)
                                     applyUpTo(ready);
                                 const std::uint64_t done = chunks ? triangles * ready / chunks : triangles;
                                 if (progress)
                                     progress->addWork(texels, rays, done - reportedDone);
                                 reportedDone = done;
                             });
        applyUpTo(chunks);
        if (progress)
            progress->poll(false);
    }
}
