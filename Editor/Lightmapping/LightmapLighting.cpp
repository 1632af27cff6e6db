/*
 * Lights the texels of lightmaps on worker threads and, when asked, finishes the maps as files.
 * The bake thread first copies lights, materials and bounce receivers into one fixed context;
 * workers then find which triangle owns each texel, shade those texels in chunks into the direct
 * buffer, and turn bounce rays into splats. Splats are blended into the indirect buffers by bands
 * of rows, in a fixed order, so the result does not depend on which thread did what. Albedo images
 * come only from a shared cache, so materials must be preloaded before lighting starts and the
 * cache freed only after it ends.
 */
#include <FreeImage.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <deque>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include <glm/gtc/quaternion.hpp>

#include "Assets/ImageLibrary.h"
#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Assets/Texture.h"
#include "Components/Transform.h"
#include "Lightmapping/BakeBounceScene.h"
#include "Lightmapping/BakeProgress.h"
#include "Lightmapping/BakeShadowBvh.h"
#include "Lightmapping/LightmapBaker.h"
#include "Lightmapping/LightmapSchedule.h"
#include "Lightmapping/LightmapWorkers.h"
#include "Math/Mathf.h"
#include "Renderer/Light.h"
#include "Renderer/MeshRenderer.h"

namespace GX
{
    // Owns the decoded images, one entry per texture. An entry with a null image records a texture
    // that could not be read, so that it is not tried again.
    std::vector<std::pair<Texture*, FIBITMAP*>> LightmapBaker::albedoCache;

    namespace
    {
        // The engine's generator step (0..32767), its state held per texel and light.
        struct TexelRandom
        {
            std::uint32_t state;
            int next()
            {
                // Unsigned arithmetic wraps, so overflow is well defined here. From state 1 the
                // new state is 1103527590, and its bits 16 to 30 give 16838.
                state = state * 1103515245u + 12345u;
                return int((state >> 16) & 0x7FFFu);
            }
        };

        std::uint32_t mix(std::uint32_t h, std::uint32_t v)
        {
            // The old hash takes part in the shifts, so the order of the values matters: a map
            // number followed by a texel seeds differently from the same two numbers swapped.
            h ^= v + 0x9E3779B9u + (h << 6) + (h >> 2);
            h ^= h >> 16;
            h *= 0x7FEB352Du;
            h ^= h >> 15;
            h *= 0x846CA68Bu;
            h ^= h >> 16;
            return h;
        }

        glm::vec3 clamp01(const glm::vec3& c) { return {GX::clamp01(c.x), GX::clamp01(c.y), GX::clamp01(c.z)}; }

        FIBITMAP* cachedImage(Texture* texture)
        {
            // Null means either that the texture was never preloaded or that its image could not
            // be read; callers treat both alike.
            for (const auto& [t, image] : LightmapBaker::albedoCache)
                if (t == texture)
                    return image;
            return nullptr;
        }

        // What lighting reads of a material, taken on the bake thread.
        struct MaterialFacts
        {
            bool loaded = false;
            bool hasRoughness = false;
            float roughness = 0.0f;
            Texture* albedo = nullptr;
            // The albedo's decoded image (null when none could be read).
            FIBITMAP* image = nullptr;
            // Colour times (emission + 1), so a grey of 0.5 with emission 1 tints by 1.0.
            // Components may exceed 1.
            glm::vec3 tint{1.0f};
        };

        MaterialFacts factsOf(Material* material)
        {
            // Reads each uniform only when the material has it, and keeps the defaults otherwise.
            // A null or unloaded material comes back with loaded false and nothing else set. The
            // image pointer is borrowed from the cache and must not be freed by whoever holds the
            // facts.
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
            f.image = f.albedo ? cachedImage(f.albedo) : nullptr;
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

        // A pixel of a decoded image (rows from the bottom) as a colour; white when it has none.
        glm::vec4 pixelOf(FIBITMAP* image, int x, int y)
        {
            RGBQUAD colour;
            // A null image and a pixel FreeImage cannot give both end as white, which leaves a
            // product of colours unchanged.
            if (!image || !FreeImage_GetPixelColor(image, unsigned(x), unsigned(y), &colour))
                return glm::vec4(1.0f);
            return glm::vec4(float(colour.rgbRed) / 255.0f, float(colour.rgbGreen) / 255.0f,
                             float(colour.rgbBlue) / 255.0f, 1.0f);
        }

        // The unsigned-area weights of a point; false when the triangle has no area.
        bool areaWeights(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& p, glm::vec3& w)
        {
            // Both cross products are twice a triangle's area, so the factor cancels in the
            // ratios. For a (0,0,0), b (1,0,0), c (0,1,0) and p (0.25,0.25,0) the weights are 0.5,
            // 0.25 and 0.25. Being lengths they are never negative, so a point outside the
            // triangle shows only as a sum above 1.
            const float area = glm::length(glm::cross(a - b, a - c));
            // Written as a negated comparison so that a NaN area is refused too. On false, w is
            // left unset and must not be used.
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
            // Without an image or a usable triangle the result is plain white, and the tint is not
            // applied either.
            if (!m.image || !areaWeights(a, b, c, p, w))
                return glm::vec4(1.0f, 1.0f, 1.0f, 0.0f);
            const glm::vec2 t = ta * w.x + tb * w.y + tc * w.z;
            const int width = int(FreeImage_GetWidth(m.image)), height = int(FreeImage_GetHeight(m.image));
            // Takes the nearest pixel, with coordinates outside 0 .. 1 held at the edge rather
            // than repeated: with a width of 256, t.x = 1.0 gives 256 and is clamped to 255. The
            // clamp comes before the conversion because a float out of int's range has no defined
            // int value.
            const float fx = std::floor(float(width) * t.x), fy = std::floor(float(height) * t.y);
            const int x = std::isfinite(fx) ? int(std::clamp(fx, 0.0f, float(width - 1))) : 0;
            const int y = std::isfinite(fy) ? int(std::clamp(fy, 0.0f, float(height - 1))) : 0;
            return glm::vec4(m.tint * glm::vec3(pixelOf(m.image, x, y)), 0.0f);
        }

        glm::vec2 turnedLightmapUV(const glm::vec2& uv)
        {
            // Texel ownership (through workingCopy) and bounce hits (in traceBounces) both go
            // through this turn. The two must stay the same, or bounced light would land on other
            // texels than the ones the surface was lit in.
            const float pi = 4.0f * std::atan(1.0f);
            glm::vec2 t = rotateUV(uv, 90.0f * (pi / 180.0f));
            t.y = 1.0f - t.y;
            return t;
        }

        // The working copy: lightmap UVs turned a quarter about (0.5, 0.5),
        // v flipped; with a matrix, positions and normals moved to world space.
        std::vector<MeshVertex> workingCopy(const std::vector<MeshVertex>& source, const glm::mat4* world,
                                            const glm::quat& rotation)
        {
            // The source mesh stays untouched; the turned UVs exist only in this copy, which the
            // surface's work holds while it is being lit.
            std::vector<MeshVertex> copy = source;
            for (MeshVertex& v : copy)
            {
                if (world)
                {
                    v.position = glm::vec3(*world * glm::vec4(v.position, 1.0f));
                    v.normal = glm::normalize(rotation * v.normal);
                }
                v.texcoord1 = turnedLightmapUV(v.texcoord1);
            }
            return copy;
        }

        int texelIndex(float coordinate, int size)
        {
            // Maps 0 .. 1 to 0 .. size - 1: with size 64, 0.5 gives 32 and 1.0 gives 63. The
            // negated test sends NaN as well as negative values to 0, and the upper bound is
            // compared as a float so that a huge value is never converted to int.
            const float f = std::floor(coordinate * float(size));
            if (!(f >= 0.0f))
                return 0;
            return f >= float(size) ? size - 1 : int(f);
        }

        // A light as the bake reads it, taken on the bake thread.
        struct BakeLight
        {
            LightType type = LightType::Directional;
            glm::vec3 colour{0.0f};
            float intensity = 0.0f;
            float radius = 0.0f;
            glm::vec3 position{0.0f};
            // Where it points: its rotation applied to +z.
            glm::vec3 forward{0.0f, 0.0f, 1.0f};
            // Cosines of the cone's inner and outer angles. Cosine falls as the angle grows, so
            // cosOuter is the smaller one when the outer angle is the wider.
            float cosInner = 1.0f;
            float cosOuter = 1.0f;
            bool castShadows = false;
        };

        BakeLight bakeLight(const Light& light)
        {
            const float pi = 4.0f * std::atan(1.0f);
            BakeLight b;
            // Copies what shading needs by value, so the workers never touch the Light component.
            // The angles are converted from degrees, and the colour's fourth component is dropped.
            b.type = light.getType();
            b.colour = glm::vec3(light.color);
            b.intensity = light.intensity;
            b.radius = light.radius;
            b.position = light.getWorldPosition();
            const glm::quat rotation = light.getTransform() ? light.getTransform()->getRotation() : glm::quat();
            b.forward = glm::normalize(rotation * glm::vec3(0.0f, 0.0f, 1.0f));
            b.cosInner = std::cos(light.getInnerRadius() * pi / 180.0f);
            b.cosOuter = std::cos(light.getOuterRadius() * pi / 180.0f);
            b.castShadows = light.castShadows;
            return b;
        }

        // A bounce's light landing on a job's texel, spread over its 5 x 5 neighbours.
        struct Splat
        {
            // Index into the context's jobs, which need not be the map of the surface the ray
            // started from.
            std::uint32_t job = 0;
            int row = 0, column = 0;
            glm::vec3 energy{0.0f};
        };

        // Splats of a chunk by the band of target rows they reach (a splat
        // near a band's edge reaches two), in their order within each band.
        struct BandRef
        {
            // A band number counted across all jobs, not within one map; splat is an index into
            // the same chunk's splat list.
            std::uint32_t band = 0;
            std::uint32_t splat = 0;
        };

        // Target rows are applied in bands of this many, each band by one worker
        // at a time: narrow enough that the rows most bounce light lands on
        // (the ground under the objects) are shared among several workers.
        constexpr int bandRows = 4;
        // Owned texels a worker shades as one item.
        constexpr std::size_t chunkTexels = 256;

        // Everything the lighting of every surface reads, fixed before the workers start.
        struct LightingContext
        {
            // The order of this list is what the job numbers in splats, bands and surfaceJob refer
            // to, so it must not change during a run.
            std::vector<LightmapJob*> jobs;
            // Per job, its first band; per band, its job and first row.
            std::vector<std::size_t> firstBand;
            std::vector<std::uint32_t> bandJob;
            std::vector<int> bandRow;
            // Per surface of the bounce scene: the job its hits splat into (-1: none) and its material.
            std::vector<int> surfaceJob;
            std::vector<MaterialFacts> surfaceFacts;
            // SurfaceWork keeps pointers into this vector, so it must be complete before the first
            // one is taken.
            std::vector<BakeLight> lights;
            const BakeBounceScene* bounces = nullptr;
            BakeShadowBvh* shadows = nullptr;
            bool gi = false;
            std::int32_t bounceCount = 1, quality = 1;
            float intensity = 0.8f;
            std::uint32_t seed = 1;
        };

        // One surface being lit: its task, then what its set-up made.
        struct SurfaceWork
        {
            LightmapSurface* surface = nullptr;
            std::vector<const BakeLight*> lights;
            MaterialFacts facts;
            // Used when the material gives no roughness; material values are clamped to 0.1 ..
            // 0.9.
            float roughness = 0.2f;
            bool albedoTexture = false;
            std::vector<MeshVertex> copy;
            // Texels with the first triangle (by index position) that covers each centre.
            std::vector<std::pair<std::uint32_t, std::uint32_t>> owned;
            // Set by setUp, which also sizes splats and refs to match. After that each worker
            // writes only its own chunk's element, so neither outer vector needs a lock.
            std::size_t chunks = 0;
            // Per chunk: its splats and their bands.
            std::vector<std::vector<Splat>> splats;
            std::vector<std::vector<BandRef>> refs;
        };

        void traceBounces(const LightingContext& ctx, float roughness, const glm::vec3& P, const glm::vec3& n,
                          const glm::vec3& seed, TexelRandom& random, std::vector<Splat>& splats,
                          std::uint64_t& rays)
        {
            // The loop starts at 1, so this many paths less one are traced: 7 at quality 1, 11 at
            // quality 2.
            const int samples = 4 * (ctx.quality + 1);
            for (int sample = 1; sample < samples; ++sample)
            {
                glm::vec3 origin = P - 0.001f * n;
                glm::vec3 direction = n;
                glm::vec3 col = clamp01(seed);
                float r = roughness;
                for (int b = 0; b < ctx.bounceCount; ++b)
                {
                    // Three separate statements fix the order in which the numbers are drawn. As
                    // calls inside one argument list their order would be up to the compiler, and
                    // bakes could differ between builds.
                    const float x1 = float(random.next()) / 32767.0f;
                    const float x2 = float(random.next()) / 32767.0f;
                    const float x3 = float(random.next()) / 32767.0f;
                    // Each random number in 0 .. 1 becomes an angle between -r * 89 and r * 89, so
                    // a roughness of 0.2 turns the direction by at most 17.8 about each axis.
                    const glm::quat turn =
                        eulerToQuaternion((x3 * 2.0f * r - r) * 89.0f, (x2 * 2.0f * r - r) * 89.0f, (x1 * 2.0f * r - r) * 89.0f);
                    direction = turn * direction;
                    BakeBounceScene::Hit hit;
                    ++rays;
                    if (!ctx.bounces || !ctx.bounces->cast(origin, direction, hit))
                        break;
                    if (hit.terrain)
                        continue;
                    glm::vec3 h(1.0f);
                    const MaterialFacts& facts = ctx.surfaceFacts[hit.surface];
                    if (facts.loaded)
                    {
                        // The roughness of the surface just hit spreads the next bounce of this
                        // path; without one the previous value stays in force.
                        if (facts.hasRoughness)
                            r = std::clamp(facts.roughness, 0.1f, 0.9f);
                        if (facts.albedo)
                            h = glm::vec3(albedoAt(facts, hit.vertices[0], hit.vertices[1], hit.vertices[2], hit.point,
                                                   hit.uv0[0], hit.uv0[1], hit.uv0[2]));
                    }
                    glm::vec3 w;
                    const bool mapped = areaWeights(hit.vertices[0], hit.vertices[1], hit.vertices[2], hit.point, w);
                    const glm::vec2 uv = turnedLightmapUV(hit.uv1[0]) * w.x + turnedLightmapUV(hit.uv1[1]) * w.y +
                                         turnedLightmapUV(hit.uv1[2]) * w.z;
                    // The path moves on to the hit point before the test for a target, so a
                    // surface without a lightmap still passes the light on to the next bounce.
                    origin = hit.point - 0.001f * hit.normal;
                    direction = hit.normal;
                    const int target = ctx.surfaceJob[hit.surface];
                    if (target < 0 || !mapped)
                        continue;
                    Splat s;
                    s.job = std::uint32_t(target);
                    const int size = ctx.jobs[std::size_t(target)]->size;
                    s.row = texelIndex(uv.x, size);
                    s.column = texelIndex(uv.y, size);
                    // The division by quality + 1 makes up for the larger number of paths, and the
                    // one by b + 1 weakens later bounces. With white light, intensity 0.8 and
                    // quality 1, the first bounce carries 0.8 / 2 * 0.1 = 0.04 and the second at
                    // most half of that.
                    for (int k = 0; k < 3; ++k)
                        s.energy[k] = GX::clamp01(col[k] * ctx.intensity / float(ctx.quality + 1) * 0.1f / float(b + 1));
                    splats.push_back(s);
                    // Multiplied in after the splat is stored: the splat holds the light that
                    // arrives, and the surface's own colour affects only the bounces after it.
                    col *= h;
                }
            }
        }

        glm::vec4 shadeTexel(const LightingContext& ctx, const SurfaceWork& w, std::uint32_t texel, const glm::vec3& P,
                             const glm::vec3& n, const glm::vec4& albedo, const BakeShadowQuery& query,
                             std::vector<Splat>& splats, std::uint64_t& rays)
        {
            // Adds up the lights that are not shadowed, and for each one also starts the bounce
            // paths when global illumination is on. Cheap tests come before the shadow query, so a
            // ray is spent only where the light would add something. The fourth component stays 0
            // here; shadeChunk sets it.
            glm::vec4 S(0.0f);
            for (std::size_t li = 0; li < w.lights.size(); ++li)
            {
                const BakeLight& light = *w.lights[li];
                float k = 0.0f;
                bool shadowed = false;
                if (light.type == LightType::Directional)
                {
                    // The forward vector points away from the light, so a surface facing it gives
                    // a negative dot product and a positive k. Unlike the other types, k is not
                    // capped at 1 here; only the sum is clamped.
                    const glm::vec3& f = light.forward;
                    k = -glm::dot(f, n) * light.intensity;
                    if (!(k > 0.0f))
                        continue;
                    // With true the first argument is the direction towards the light; the other
                    // light types pass the light's position and false.
                    shadowed = light.castShadows && query.isOccluded(-f, true);
                }
                else
                {
                    // A light without reach adds nothing (no division by its radius).
                    if (!(light.radius > 0.0f))
                        continue;
                    const glm::vec3 L = glm::normalize(light.position - P);
                    const float d = glm::length(P - light.position);
                    if (light.type == LightType::Point)
                    {
                        // Equals 1 - d / radius, then smoothed by 3a² - 2a³. At half the radius
                        // att is 0.5 and s is (3 - 1) * 0.25 = 0.5; at the radius and beyond both
                        // are 0.
                        const float att = GX::clamp01((d - light.radius) / (0.0f - light.radius));
                        const float s = float((3.0 - 2.0 * double(att)) * double(att) * double(att));
                        k = s * light.intensity * glm::dot(L, n);
                    }
                    else
                    {
                        const glm::vec3& f = light.forward;
                        // Falls in a straight line to 0 at 1.2 times the radius: for a radius of
                        // 10, a distance of 6 gives 1 - 6 / 12 = 0.5.
                        const float m = 1.0f - d / (light.radius * 1.2f);
                        float F = m < 0.0f ? 0.0f : std::min(glm::length(L), m);
                        F *= light.intensity;
                        // Cosine of the angle between the spot's axis and the line to the texel.
                        // From it t runs from 0 at the inner cone to 1 at the outer: with cosines
                        // 0.9 and 0.8, a cosL of 0.85 gives t = 0.5 and so half the light.
                        const float cosL = GX::clamp01(-glm::dot(f, L));
                        // Equal angles make a hard edge: full inside, nothing outside.
                        const float t = light.cosOuter == light.cosInner
                                            ? (cosL >= light.cosInner ? 0.0f : 1.0f)
                                            : GX::clamp01((cosL - light.cosInner) / (light.cosOuter - light.cosInner));
                        k = float(double(glm::dot(L, n)) * double(F) * (1.0 - double(t)));
                    }
                    if (k < 0.0f)
                        continue;
                    // The order of the arguments matters for NaN, which arises when the texel lies
                    // exactly at the light and L cannot be normalized: std::min then returns its
                    // first argument, so k becomes 1.
                    k = std::min(1.0f, k);
                    if (!(k > 0.0f))
                        continue;
                    shadowed = light.castShadows && query.isOccluded(light.position, false);
                }
                if (shadowed)
                    continue;
                for (int c = 0; c < 3; ++c)
                    S[c] = GX::clamp01(S[c] + light.colour[c] * k);
                if (ctx.gi)
                {
                    // The seed depends only on the bake seed, the map, the texel and the light's
                    // place in this surface's list. The same bake therefore draws the same paths
                    // whatever the number of threads or the order of chunks.
                    TexelRandom random{
                        mix(mix(mix(ctx.seed, std::uint32_t(w.surface->task.mapNumber)), texel), std::uint32_t(li))};
                    traceBounces(ctx, w.roughness, P, n, light.colour * k * glm::vec3(albedo), random, splats, rays);
                }
            }
            return glm::vec4(clamp01(glm::vec3(S)), S.w);
        }

        // A splat's weight at each offset of its 5 x 5 footprint: 2 less the distance, clamped to 0 .. 1.
        const auto splatWeights = [] {
            // The centre and its four direct neighbours weigh 1, and the diagonal ones 2 - 1.414 =
            // 0.586. The outer ring is at distance 2 or more and weighs 0, yet applySplat still
            // visits it and marks its texels.
            std::array<std::array<float, 5>, 5> w{};
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    w[std::size_t(dy + 2)][std::size_t(dx + 2)] = GX::clamp01(2.0f - std::sqrt(float(dx * dx + dy * dy)));
            return w;
        }();

        // The rows firstRow .. lastRow - 1 of a splat's 5 x 5 footprint.
        void applySplat(const LightingContext& ctx, const Splat& s, int firstRow, int lastRow)
        {
            LightmapJob& target = *ctx.jobs[s.job];
            const int m = target.size;
            // Only the footprint's rows inside the band are visited.
            const int dyFirst = std::max(-2, firstRow - s.row), dyLast = std::min(2, std::min(lastRow, m) - 1 - s.row);
            for (int dy = dyFirst; dy <= dyLast; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                {
                    const float w = splatWeights[std::size_t(dy + 2)][std::size_t(dx + 2)];
                    const int row = s.row + dy, column = s.column + dx;
                    if (column < 0 || column >= m)
                        continue;
                    // Adds only a share of what is still missing to 1, so many splats approach
                    // white without passing it: 0.5 with a weight of 1 and an energy of 0.04
                    // becomes 0.52. The exact order of splats would not matter mathematically but
                    // does in float rounding, which is why it is kept everywhere.
                    glm::vec4& old = target.indirect[std::size_t(row) * std::size_t(m) + std::size_t(column)];
                    for (int k = 0; k < 3; ++k)
                        old[k] = old[k] + w * s.energy[k] * (1.0f - old[k]);
                    // Marks the texel as reached by bounced light, even where the weight was 0.
                    old.w = 1.0f;
                    for (int k = 0; k < 4; ++k)
                        old[k] = GX::clamp01(old[k]);
                }
        }

        // Which triangle owns each texel, in index order: the first whose
        // weights at the texel centre are not negative.
        void findOwners(SurfaceWork& w)
        {
            const LightmapBakeTask& task = w.surface->task;
            const int N = task.size;
            std::vector<std::uint8_t> taken(std::size_t(N) * std::size_t(N), 0);
            // A w of exactly 1 is what shadeChunk writes into a lit texel, so texels already lit
            // in this buffer keep their colour and get no new owner.
            for (std::size_t i = 0; i < taken.size(); ++i)
                if (task.direct[i].w == 1.0f)
                    taken[i] = 1;
            const MeshVertex* v = task.vertices;
            // indexCount is the end position in the index array, not a count from firstIndex: 6
            // and 36 mean ten triangles. Triangles with an index past the vertices are skipped.
            for (std::int32_t i = task.firstIndex; i + 2 < task.indexCount; i += 3)
            {
                if (LightmapWorkers::stopping())
                    return;
                const std::uint32_t ia = task.indices[i], ib = task.indices[i + 1], ic = task.indices[i + 2];
                if (ia >= task.vertexCount || ib >= task.vertexCount || ic >= task.vertexCount)
                    continue;
                const glm::vec2 A = v[ia].texcoord1, B = v[ib].texcoord1, C = v[ic].texcoord1;
                const double ua = A.x, va = A.y, ub = B.x, vb = B.y, uc = C.x, vc = C.y;
                // Twice the signed area in UV space. A triangle whose UVs have no area or are not
                // finite can own no texel.
                const double D = (vc - va) * (ub - ua) - (vb - va) * (uc - ua);
                if (D == 0.0 || !std::isfinite(D))
                    continue;
                const double Q = (ub - ua) * (vc - va) - (vb - va) * (uc - ua);
                // Only texels in the triangle's UV box are tested. Rows follow the x coordinate
                // and columns the y coordinate, here and wherever else a texel is addressed.
                const int r0 = texelIndex(std::min({A.x, B.x, C.x}), N), r1 = texelIndex(std::max({A.x, B.x, C.x}), N);
                const int c0 = texelIndex(std::min({A.y, B.y, C.y}), N), c1 = texelIndex(std::max({A.y, B.y, C.y}), N);
                for (int row = r0; row <= r1; ++row)
                    for (int column = c0; column <= c1; ++column)
                    {
                        const std::size_t index = std::size_t(row) * std::size_t(N) + std::size_t(column);
                        if (taken[index])
                            continue;
                        // Tests the texel's centre. With N = 2 and the triangle (0,0), (1,0),
                        // (0,1), row 0 column 0 has its centre at (0.25, 0.25) and weights 0.5,
                        // 0.25, 0.25, so it is owned; row 1 column 1 gives wa = -0.5 and is not.
                        // Dividing by the signed area makes the test work for either winding.
                        const double pu = (row + 0.5) / N, pv = (column + 0.5) / N;
                        double wa = -1, wb = -1, wc = -1;
                        if (Q != 0.0 && std::isfinite(Q))
                        {
                            wa = ((vc - pv) * (ub - pu) - (uc - pu) * (vb - pv)) / Q;
                            wb = ((pu - ua) * (vc - va) - (pv - va) * (uc - ua)) / Q;
                            wc = 1.0 - wa - wb;
                        }
                        // A weight of 0 passes, so a centre on an edge shared by two triangles
                        // belongs to whichever comes first in the index order.
                        if (float(wa) < 0.0f || float(wb) < 0.0f || float(wc) < 0.0f)
                            continue;
                        taken[index] = 1;
                        w.owned.emplace_back(std::uint32_t(index), std::uint32_t(i));
                    }
            }
        }

        // The set-up of a surface's lighting: its working copy and owned texels.
        void setUp(SurfaceWork& w)
        {
            LightmapSurface& s = *w.surface;
            if (!s.task.vertices && s.source)
            {
                w.copy = workingCopy(*s.source, s.toWorld ? &s.world : nullptr, s.rotation);
                // The task now points into w.copy, so the copy must not be resized or freed until
                // the surface's last chunk is shaded.
                s.task.vertices = w.copy.data();
                s.task.vertexCount = w.copy.size();
            }
            if (s.task.vertices && s.task.indices && s.task.direct)
                findOwners(w);
            // Rounds up: 256 owned texels make one chunk, 257 make two, and none make zero, which
            // leaves the surface with nothing to shade.
            w.chunks = (w.owned.size() + chunkTexels - 1) / chunkTexels;
            w.splats.resize(w.chunks);
            w.refs.resize(w.chunks);
        }

        // Shades the owned texels of one chunk; returns how many.
        std::uint64_t shadeChunk(const LightingContext& ctx, SurfaceWork& w, std::size_t chunk, std::uint64_t& rays)
        {
            const LightmapBakeTask& task = w.surface->task;
            const int N = task.size;
            const MeshVertex* v = task.vertices;
            std::vector<Splat>& splats = w.splats[chunk];
            const std::size_t end = std::min(w.owned.size(), (chunk + 1) * chunkTexels);
            std::uint64_t shaded = 0;
            for (std::size_t o = chunk * chunkTexels; o < end; ++o)
            {
                const auto [texel, triangle] = w.owned[o];
                const int row = int(texel / std::uint32_t(N)), column = int(texel % std::uint32_t(N));
                const MeshVertex& a = v[task.indices[triangle]];
                const MeshVertex& b = v[task.indices[triangle + 1]];
                const MeshVertex& c = v[task.indices[triangle + 2]];
                const double ua = a.texcoord1.x, va = a.texcoord1.y, ub = b.texcoord1.x, vb = b.texcoord1.y,
                             uc = c.texcoord1.x, vc = c.texcoord1.y;
                // The same formulas as in findOwners, on the same vertices, so Q is not 0 and the
                // weights are those that made this triangle the owner.
                const double Q = (ub - ua) * (vc - va) - (vb - va) * (uc - ua);
                const double pu = (row + 0.5) / N, pv = (column + 0.5) / N;
                const double wa = ((vc - pv) * (ub - pu) - (uc - pu) * (vb - pv)) / Q;
                const double wb = ((pu - ua) * (vc - va) - (pv - va) * (uc - ua)) / Q;
                const double wc = 1.0 - wa - wb;
                const glm::vec3 P = a.position * float(wa) + b.position * float(wb) + c.position * float(wc);
                const glm::vec3 n = glm::normalize(a.normal * float(wa) + b.normal * float(wb) + c.normal * float(wc));
                // The albedo colours only the light sent on to bounces, not the direct light
                // stored in the map.
                glm::vec4 albedo(1.0f, 1.0f, 1.0f, 0.0f);
                if (w.albedoTexture)
                    albedo = albedoAt(w.facts, a.position, b.position, c.position, P, a.texcoord0, b.texcoord0,
                                      c.texcoord0);
                BakeShadowQuery query;
                query.corner = glm::dvec3(a.position);
                query.e1 = glm::dvec3(b.position) - query.corner;
                query.e2 = glm::dvec3(c.position) - query.corner;
                // Rebuilt in double from the corner and edges rather than taken from the float P,
                // which keeps the point closer to the triangle's plane.
                query.point = query.corner + wb * query.e1 + wc * query.e2;
                // Grows with the size of the coordinates, as rounding errors do, and never falls
                // below 1. 2^-46 is 64 times the spacing of doubles at 1, so a scale of 1024 gives
                // a distance of 2^-36.
                double scale = 1.0;
                for (int axis = 0; axis < 3; ++axis)
                    scale = std::max(scale, std::abs(query.corner[axis]) + std::abs(query.e1[axis]) +
                                                std::abs(query.e2[axis]));
                query.startDistance = scale * std::ldexp(1.0, -46);
                glm::vec4 colour = shadeTexel(ctx, w, texel, P, n, albedo, query, splats, rays);
                colour.w = 1.0f;
                for (int k = 0; k < 4; ++k)
                    colour[k] = GX::clamp01(colour[k]);
                // No lock is needed between chunks: findOwners lists a texel at most once per
                // surface, so no two chunks of it write the same one. The w of 1 marks the texel
                // as lit.
                task.direct[texel] = colour;
                ++shaded;
            }
            // The bands each splat reaches, in splat order within a band.
            std::vector<BandRef>& refs = w.refs[chunk];
            for (std::size_t i = 0; i < splats.size(); ++i)
            {
                const Splat& s = splats[i];
                const int size = ctx.jobs[s.job]->size;
                // The five rows of a footprint do not fit into a band of four, so a splat reaches
                // two bands unless the map's border cuts it. Row 3 covers rows 1 .. 5 and bands 0
                // and 1; row 1 is cut to rows 0 .. 3 and reaches band 0 only.
                const int lo = std::max(0, s.row - 2) / bandRows, hi = std::min(size - 1, s.row + 2) / bandRows;
                for (int band = lo; band <= hi; ++band)
                    refs.push_back({std::uint32_t(ctx.firstBand[s.job] + std::size_t(band)), std::uint32_t(i)});
            }
            // Stable, because equal bands must keep the splats in the order they were made;
            // applyChunks also needs the list sorted for its binary search.
            std::stable_sort(refs.begin(), refs.end(),
                             [](const BandRef& x, const BandRef& y) { return x.band < y.band; });
            return shaded;
        }

        // The splats of chunks first .. first + count - 1 on one band's rows, in their order.
        void applyChunks(const LightingContext& ctx, const SurfaceWork& w, std::uint32_t band, std::size_t first,
                         std::size_t count)
        {
            const int row = ctx.bandRow[band];
            for (std::size_t c = first; c < first + count; ++c)
            {
                const std::vector<BandRef>& refs = w.refs[c];
                // Relies on the sort by band done in shadeChunk. Only one worker may be on a given
                // band at a time, since the blend reads and writes texels without a lock.
                auto it = std::lower_bound(refs.begin(), refs.end(), band,
                                           [](const BandRef& r, std::uint32_t value) { return r.band < value; });
                for (; it != refs.end() && it->band == band; ++it)
                    applySplat(ctx, w.splats[c][it->splat], row, row + bandRows);
            }
        }

        // Sets this thread's bake context for a worker's item, and back.
        struct WorkerContext
        {
            // These initializers run before the constructor's body, so they save the old values
            // that the body then replaces.
            BakeProgress* progress = LightmapBaker::currentProgress;
            BakeShadowBvh* shadows = LightmapBaker::currentShadowBvh;
            BakeWorkerCounters* counters = LightmapBaker::currentCounters;
            WorkerContext(BakeShadowBvh* bvh, BakeWorkerCounters& own)
            {
                LightmapBaker::currentProgress = nullptr;
                LightmapBaker::currentShadowBvh = bvh;
                LightmapBaker::currentCounters = &own;
            }
            // Runs on exceptions as well, so an item that is cancelled or fails does not leave the
            // thread pointing at counters that no longer exist.
            ~WorkerContext()
            {
                LightmapBaker::currentProgress = progress;
                LightmapBaker::currentShadowBvh = shadows;
                LightmapBaker::currentCounters = counters;
            }
        };

    }

    // Weighs the three UVs by the unsigned areas opposite their corners, as areaWeights does, but
    // without its test for a triangle with no area: the caller must pass one that has area, as the
    // weights are divided by it.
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

    // Looks only in the cache and loads nothing, so a texture that was not preloaded gives white.
    glm::vec4 LightmapBaker::sampleAlbedo(Texture* texture, int x, int y) { return pixelOf(cachedImage(texture), x, y); }

    // Decodes a material's albedo image into the cache, once per texture. It changes the cache
    // without a lock and must run before lightSurfaces, which takes the image pointers at its
    // start.
    void LightmapBaker::preloadAlbedo(Material* material)
    {
        const MaterialFacts facts = factsOf(material);
        Texture* texture = facts.albedo;
        if (!texture)
            return;
        for (const auto& entry : albedoCache)
            if (entry.first == texture)
                return;
        // The two strings are joined as they are, so the location has to end with its separator.
        const std::string file = texture->location + texture->name;
        FIBITMAP* image = nullptr;
        const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(file.c_str(), 0);
        if (format != FIF_UNKNOWN)
            if (FIBITMAP* loaded = FreeImage_Load(format, file.c_str(), 0))
            {
                // Every pixel format textures load (16-bit, float, grey) gives a colour once it is 32 bits.
                std::string why;
                // The cache keeps the converted image; the loaded one is freed either way.
                image = ImageLibrary::to32Bits(loaded, why);
                FreeImage_Unload(loaded);
            }
        // Added even when the image is null, so that a file that cannot be read is tried only
        // once.
        albedoCache.emplace_back(texture, image);
    }

    // Call it only when no lighting is running: the facts used by the workers hold these image
    // pointers without owning them.
    void LightmapBaker::freeAlbedoCache()
    {
        for (auto& entry : albedoCache)
            if (entry.second)
                FreeImage_Unload(entry.second);
        albedoCache.clear();
    }

    // Runs in three parts: the bake thread gathers everything the workers read, then a plan of
    // callbacks is handed to the schedule, then the workers run it while progress is polled. The
    // callbacks capture local variables by reference, so those must stay alive until the run has
    // ended.
    void LightmapBaker::lightSurfaces(std::vector<LightmapSurface>& surfaces, bool lightingStages,
                                      const std::string* folder, const std::vector<std::string>* stems)
    {
        BakeProgress* progress = currentProgress;
        LightingContext ctx;
        ctx.jobs = jobs;
        ctx.gi = giEnabled;
        ctx.bounceCount = giBounces;
        // Keeps quality + 1 at 1 or more, as the bounce energy is divided by it.
        ctx.quality = std::max(0, giQuality);
        ctx.intensity = giIntensity;
        ctx.seed = bakeSeed;
        ctx.bounces = currentBounceScene;
        ctx.shadows = currentShadowBvh;
        for (LightmapJob* job : ctx.jobs)
        {
            // Bands are numbered through all jobs: a job of size 10 starts bands at rows 0, 4 and
            // 8, so the job after it begins at band 3.
            ctx.firstBand.push_back(ctx.bandJob.size());
            for (int row = 0; row < job->size; row += bandRows)
            {
                ctx.bandJob.push_back(std::uint32_t(ctx.firstBand.size() - 1));
                ctx.bandRow.push_back(row);
            }
        }
        // The job and material of every surface a bounce can meet.
        if (ctx.gi && ctx.bounces)
            for (std::size_t i = 0; i < ctx.bounces->surfaceCount(); ++i)
            {
                const BakeBounceScene::Hit r = ctx.bounces->receiver(i);
                int target = -1;
                for (std::size_t j = 0; j < ctx.jobs.size() && target < 0; ++j)
                {
                    const LightmapJob& job = *ctx.jobs[j];
                    // Each kind is tested for null first; otherwise a surface without a batch
                    // would match the first job that has none either. The first matching job wins.
                    if ((r.meshRenderer && job.renderer == r.meshRenderer && job.subMeshIndex == r.subMeshIndex) ||
                        (r.batch && job.batch == r.batch) || (r.csgSubMesh && job.csgSubMesh == r.csgSubMesh))
                        target = int(j);
                }
                // One entry per surface is added to both vectors, terrain included, because hits
                // index them by the surface's number in the bounce scene.
                ctx.surfaceJob.push_back(r.terrain ? -1 : target);
                ctx.surfaceFacts.push_back(factsOf(r.material));
            }

        // Per surface: the lights that reach its world box, and its material.
        std::vector<const Light*> lightOf;
        std::vector<std::vector<std::size_t>> lightsOf(surfaces.size());
        for (std::size_t s = 0; s < surfaces.size(); ++s)
        {
            const LightmapBakeTask& task = surfaces[s].task;
            AxisAlignedBox bounds;
            if (task.renderer)
                bounds = task.renderer->getBounds(true);
            else if (task.batch)
                bounds = task.batch->bounds;
            else if (task.csgSubMesh)
                bounds = task.csgSubMesh->bounds;
            else if (task.vertices)
                // A task of no receiving surface: the box of its own vertices.
                for (std::size_t i = 0; i < task.vertexCount; ++i)
                    bounds.mergePoint(task.vertices[i].position);
            // The surface then has no lights but is still shaded: its texels turn black and are
            // marked as lit.
            if (!task.lights)
                continue;
            for (Light* light : *task.lights)
            {
                if (!light || !light->isActiveLight() || light->renderMode == LightRenderMode::Realtime)
                    continue;
                // Directional lights have no reach to test and always stay in. The others count
                // only if their sphere touches the surface's box.
                if (light->getType() != LightType::Directional &&
                    !bounds.intersectsSphere(light->getWorldPosition(), light->radius))
                    continue;
                // lightOf and ctx.lights grow together, so one index serves both. For a light not
                // seen before, the distance to the end is the index it gets just below, for
                // example 2 for the third light.
                const auto known = std::find(lightOf.begin(), lightOf.end(), light);
                lightsOf[s].push_back(std::size_t(known - lightOf.begin()));
                if (known == lightOf.end())
                {
                    lightOf.push_back(light);
                    ctx.lights.push_back(bakeLight(*light));
                }
            }
        }
        std::vector<SurfaceWork> work(surfaces.size());
        for (std::size_t s = 0; s < surfaces.size(); ++s)
        {
            SurfaceWork& w = work[s];
            w.surface = &surfaces[s];
            // Pointers are taken only now, when ctx.lights has stopped growing; a later push_back
            // could move the lights and leave them dangling.
            for (std::size_t l : lightsOf[s])
                w.lights.push_back(&ctx.lights[l]);
            // Roughness and albedo matter only for bounces, so without global illumination the
            // material is not read at all.
            if (ctx.gi)
            {
                w.facts = factsOf(surfaces[s].task.material);
                if (w.facts.loaded && w.facts.hasRoughness)
                    w.roughness = std::clamp(w.facts.roughness, 0.1f, 0.9f);
                w.albedoTexture = w.facts.loaded && w.facts.albedo;
            }
        }

        // Maps are written only with a folder and exactly one stem per job; otherwise the run ends
        // with the texels in memory.
        const bool finishing = folder && stems && stems->size() == ctx.jobs.size();
        std::atomic<std::uint64_t> texels{0}, rays{0};
        LightmapSchedule* running = nullptr;
        // Once publishing has begun a cancel request no longer counts, but a stop of the workers
        // still does. The progress pointer is captured by value because WorkerContext clears the
        // thread's own one.
        auto cancelled = [progress] {
            return LightmapWorkers::stopping() ||
                   (progress && progress->isCancelRequested() && !progress->isPublishing());
        };
        LightmapSchedule::Work plan;
        plan.surfaces = work.size();
        plan.bands = ctx.bandJob.size();
        plan.maps = finishing ? ctx.jobs.size() : 0;
        for (const LightmapSurface& surface : surfaces)
        {
            // A surface belongs to the job whose direct buffer its task writes to; -1 stands for a
            // buffer that belongs to no job.
            const auto job = std::find_if(ctx.jobs.begin(), ctx.jobs.end(), [&](const LightmapJob* j) {
                return j->direct.data() == surface.task.direct;
            });
            plan.surfaceMap.push_back(job == ctx.jobs.end() ? -1 : int(job - ctx.jobs.begin()));
        }
        // With bounces on, any surface can still splat into any map, so no map is complete until
        // all surfaces are done.
        plan.finishAtEnd = ctx.gi;
        plan.setUp = [&](std::size_t s) {
            setUp(work[s]);
            return work[s].chunks;
        };
        plan.shade = [&](std::size_t s, std::size_t chunk, std::vector<std::uint32_t>& bands) {
            BakeWorkerCounters counters;
            // Declared after the counters, so it is destroyed first and the thread stops pointing
            // at them before they go.
            const WorkerContext context(ctx.shadows, counters);
            counters.shadedTexels += shadeChunk(ctx, work[s], chunk, counters.rayQueries);
            // The refs are sorted by band, so comparing with the last entry is enough to list each
            // band once.
            for (const BandRef& r : work[s].refs[chunk])
                if (bands.empty() || bands.back() != r.band)
                    bands.push_back(r.band);
            texels += counters.shadedTexels;
            rays += counters.rayQueries;
        };
        plan.apply = [&](std::uint32_t band, std::size_t s, std::size_t first, std::size_t count) {
            applyChunks(ctx, work[s], band, first, count);
        };
        plan.release = [&](std::size_t s, std::size_t first, std::size_t count) {
            // Swapping with an empty vector gives the memory back, which clear would not. The
            // chunks' splats must have been applied to all their bands before this.
            for (std::size_t c = first; c < first + count; ++c)
            {
                std::vector<Splat>().swap(work[s].splats[c]);
                std::vector<BandRef>().swap(work[s].refs[c]);
            }
        };
        plan.lit = [&](std::size_t s) {
            // After this the task's vertices pointer no longer points at live memory if setUp made
            // the copy, so the surface must not be shaded again.
            std::vector<MeshVertex>().swap(work[s].copy);
            std::vector<std::pair<std::uint32_t, std::uint32_t>>().swap(work[s].owned);
        };
        if (finishing)
            plan.finish = [&](std::size_t j) {
                // Goes through the pointer because the schedule is built from this very plan and
                // does not exist yet when the callback is made.
                LightmapSchedule::MapSteps& steps = running->map(j);
                LightmapFinishReport report;
                // Stored as step + 1, so that 0 can mean that the map has not been started; the
                // rows callback below subtracts the 1 again.
                report.begin = [&steps](int step, std::uint64_t) { steps.step = step + 1; };
                report.rows = [&steps](std::uint64_t rows) {
                    const int step = steps.step.load() - 1;
                    // Rows are counted for the first two steps only, the ones that have a row
                    // counter.
                    if (step == 0 || step == 1)
                        steps.rows[step] += rows;
                };
                report.check = [&cancelled] {
                    if (cancelled())
                        throw BakeCancelled();
                };
                LightmapJob& job = *ctx.jobs[j];
                finishLightmap(job, *folder, (*stems)[j], report);
                // Only the file is read from here on: the texels go back to the
                // system now, on this worker, not on the bake thread at the end.
                LightmapTexels().swap(job.direct);
                LightmapTexels().swap(job.indirect);
                // Set last, after the file is finished and the texels are freed.
                steps.step = 4;
            };
        // Checked by every worker before each item.
        plan.beforeItem = [&cancelled] {
            if (cancelled())
                throw BakeCancelled();
        };
        LightmapSchedule schedule(std::move(plan), LightmapWorkers::threadCount());
        // Has to be set before the workers start, as the finish callbacks read it.
        running = &schedule;

        std::vector<LightmapStageReport::Surface> stageSurfaces;
        // The triangle count is held at 0 or above before the cast, since a negative int would
        // become a huge unsigned number.
        if (lightingStages)
            for (const LightmapSurface& surface : surfaces)
                stageSurfaces.push_back(
                    {surface.label, std::uint64_t(std::max(0, surface.task.indexCount - surface.task.firstIndex) / 3)});
        std::vector<LightmapStageReport::Map> stageMaps;
        if (finishing)
            for (std::size_t j = 0; j < ctx.jobs.size(); ++j)
            {
                const int N = ctx.jobs[j]->size;
                stageMaps.push_back({shortMapLabel(int(j) + 1, int(ctx.jobs.size()), N), std::uint64_t(N),
                                     std::uint64_t(N) * std::uint64_t(filterPasses(N)) * 3});
            }
        LightmapStageReport report(progress, schedule, std::move(stageSurfaces), std::move(stageMaps));
        // The workers take items until the schedule is empty, while the second callback passes the
        // running totals on to the progress report.
        LightmapWorkers::run([&] { schedule.runAll(); }, [&] { report.poll(texels.load(), rays.load()); });
        // A run that returns normally with items left would mean an incomplete lightmap, so it is
        // raised as an error rather than passed over.
        if (!schedule.done())
            throw std::logic_error("The lighting ended with work left");
    }

    // Lights a single task through the same path as a full bake, on a copy of the task. Without a
    // folder and stems no map is finished or written, and the result stays in the task's direct
    // buffer and the jobs' indirect ones.
    void LightmapBaker::bakeMap(const LightmapBakeTask& task)
    {
        std::vector<LightmapSurface> surfaces(1);
        surfaces[0].task = task;
        lightSurfaces(surfaces, false);
    }
}
