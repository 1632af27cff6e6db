#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "CSG/CSGGeometry.h"
#include "Renderer/StaticBatching.h"

struct FIBITMAP;

namespace GX
{
    class BakeBounceScene;
    class BakeProgress;
    class BakeShadowBvh;
    class GameObject;
    class Light;
    class Material;
    class MeshRenderer;
    class Texture;
    struct MeshVertex;
    struct TerrainVertex;

    // What a worker thread of a bake counts instead of the progress object,
    // which belongs to the bake thread.
    struct BakeWorkerCounters
    {
        std::uint64_t shadedTexels = 0;
        std::uint64_t rayQueries = 0;
    };

    // Memory that comes zeroed from the system and is not written again when
    // its elements are value-initialised: a bake's lightmaps cost nothing to
    // allocate, their pages are touched by the workers that light them.
    template <typename T>
    struct ZeroedAllocator
    {
        using value_type = T;
        ZeroedAllocator() = default;
        template <typename U>
        ZeroedAllocator(const ZeroedAllocator<U>&) noexcept
        {
        }
        T* allocate(std::size_t n)
        {
            if (void* p = std::calloc(n, sizeof(T)))
                return static_cast<T*>(p);
            throw std::bad_alloc();
        }
        void deallocate(T* p, std::size_t) noexcept { std::free(p); }
        // Value-initialisation: the bytes are zero already.
        template <typename U>
        void construct(U*) noexcept
        {
        }
        template <typename U, typename... Args>
        void construct(U* p, Args&&... args)
        {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
        friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator&) { return true; }
    };

    // N x N four-float texels, zero when made.
    using LightmapTexels = std::vector<glm::vec4, ZeroedAllocator<glm::vec4>>;

    // One lightmap being baked: N x N texels, index row x N + column.
    struct LightmapJob
    {
        // Direct light; the fourth component is 1 where a triangle covered the texel.
        LightmapTexels direct;
        // Bounce light gathered from other surfaces.
        LightmapTexels indirect;
        // Exactly one of the three receivers is set.
        MeshRenderer* renderer = nullptr;
        BatchedGeometry::Batch* batch = nullptr;
        CSGGeometry::SubMesh* csgSubMesh = nullptr;
        std::int32_t subMeshIndex = 0;
        std::int32_t size = 0;
        // The file stem's base: the object's unique name, or the lightmap name.
        std::string name;
        // The bytes of its written file (kept for the reload).
        std::vector<std::uint8_t> file;
    };

    // The input of one lighting run.
    struct LightmapBakeTask
    {
        std::int32_t firstIndex = 0;
        std::int32_t indexCount = 0;
        std::int32_t size = 0;
        glm::vec4* direct = nullptr;
        glm::vec4* indirect = nullptr;
        const std::uint32_t* indices = nullptr;
        // The working copy: world positions and normals, lightmap UVs turned and flipped.
        const MeshVertex* vertices = nullptr;
        std::size_t vertexCount = 0;
        MeshRenderer* renderer = nullptr;
        BatchedGeometry::Batch* batch = nullptr;
        CSGGeometry::SubMesh* csgSubMesh = nullptr;
        Material* material = nullptr;
        const std::vector<Light*>* lights = nullptr;
        // Which map of the bake (seeds its random numbers).
        std::int32_t mapNumber = 0;
    };

    // One surface of a bake's lighting: its task, whose working copy is made
    // from `source` on a worker when the task has none.
    struct LightmapSurface
    {
        LightmapBakeTask task;
        const std::vector<MeshVertex>* source = nullptr;
        // Positions and normals moved to world space (mesh renderers).
        bool toWorld = false;
        glm::mat4 world{1.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        // The "Lighting" stage's detail.
        std::string label;
    };

    // Where one map's filtering, encoding and writing report: `begin` at each
    // step (0 filtering, 1 encoding, 2 writing) with its total of rows,
    // `rows` for rows done, `check` between them (throws BakeCancelled).
    struct LightmapFinishReport
    {
        std::function<void(int, std::uint64_t)> begin;
        std::function<void(std::uint64_t)> rows;
        std::function<void()> check;
    };

    // The lightmap baker of the open scene: its settings (edited by the
    // Lighting window), the bake driver and the lighting, filtering and
    // writing steps it runs.
    class LightmapBaker
    {
    public:
        // ---- Settings (process-wide)
        // Bounce lighting, albedo sampling and indirect filtering.
        static bool giEnabled;
        // Bounces per bounce ray.
        static std::int32_t giBounces;
        // Bounce rays per light and texel: 4 x quality + 3.
        static std::int32_t giQuality;
        static float giIntensity;
        // The size of code 0 (and of unknown codes) and of CSG sub-meshes.
        static std::int32_t defaultLightmapSize;
        // The seed of the bounce directions (tests set others).
        static std::uint32_t bakeSeed;
        // Worker threads of the lighting, blur and encoding (0: one per core).
        static int workerThreads;

        // Bakes the open scene's lightmaps and publishes them as its
        // "Lightmaps" folder. Throws BakeCancelled, std::runtime_error with
        // the bake's messages, or a file-system error; the published folder
        // then stays as it was.
        static void bakeAll(BakeProgress& progress);

        // Code 1..7: 64 .. 4096; anything else: defaultLightmapSize.
        static std::int32_t lightmapSizeFor(std::uint8_t code);

        // Checks one surface's lightmap UVs (stored vertices); throws the
        // validation messages, writes its "uv_check" record.
        static void validateLightmapUVs(const std::vector<MeshVertex>& vertices,
                                        const std::vector<std::uint32_t>& indices, const std::string& name);

        // The first job of the running bake with that receiver (null when none).
        static LightmapJob* findJob(MeshRenderer* renderer, std::int32_t subMeshIndex);
        static LightmapJob* findJob(BatchedGeometry::Batch* batch);
        static LightmapJob* findJob(CSGGeometry::SubMesh* subMesh);

        // The running bake's jobs in allocation order; empty between bakes.
        static std::vector<LightmapJob*> jobs;

        // ---- Lighting
        // Lights every triangle of the task into its job (all cores).
        static void bakeMap(const LightmapBakeTask& task);
        // Lights the surfaces side by side on the workers, their bounce light
        // landing in `jobs` as one surface after the other would leave it;
        // with `folder`, then filters, encodes and writes every job (stem
        // `stems`[i] for jobs[i]) there as soon as its light is complete. The
        // progress, when there is one, gets the stages in order: "Lighting"
        // per surface (when `lightingStages`), then the three of each map,
        // each once the one before has finished and its own work has begun.
        // Throws BakeCancelled, or what a step threw.
        static void lightSurfaces(std::vector<LightmapSurface>& surfaces, bool lightingStages,
                                  const std::string* folder = nullptr, const std::vector<std::string>* stems = nullptr);
        // The barycentric share of a point in a triangle by unsigned areas.
        static glm::vec2 interpolateUV(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
                                       const glm::vec3& point, const glm::vec2& ta, const glm::vec2& tb,
                                       const glm::vec2& tc);
        // The texel of a loaded albedo texture (rows from the bottom); white without an image.
        static glm::vec4 sampleAlbedo(Texture* texture, int x, int y);
        // Decodes the albedo images of these materials' "albedoMap" into the cache (bake thread).
        static void preloadAlbedo(Material* material);
        // Frees the decoded albedo images.
        static void freeAlbedoCache();
        // Decoded albedo images in first-use order (32 bits each, null when unreadable).
        static std::vector<std::pair<Texture*, FIBITMAP*>> albedoCache;

        // ---- Filtering and writing
        // Blurs N x N texels in place (radius ceil(2.57 sigma)), quantised to 1/255, alpha 1.
        static void gaussianBlur(glm::vec4* texels, int size, float sigma);
        // Filters, encodes and writes one job as `stem`.lightmap.png into
        // `folder`, reporting the stages on this thread's progress.
        static void writeLightmap(LightmapJob& job, const std::string& folder, const std::string& stem, int number,
                                  int count);
        // The same reporting to `report` (any thread).
        static void finishLightmap(LightmapJob& job, const std::string& folder, const std::string& stem,
                                   const LightmapFinishReport& report);
        // Blur passes of an N x N map's bounce light: N / 64 with bounce light, else none.
        static int filterPasses(int size);
        // "Map " k "/" n " [" N "]".
        static std::string shortMapLabel(int number, int count, int size);
        // BGR bytes, row 0 first: floor(clamp01(direct + indirect) x 255), NaN
        // as 0; uncovered texels within `dilationRings` of a chart take the
        // mean of their covered (then filled) neighbours, ring by ring.
        static std::vector<std::uint8_t> encode(const LightmapJob& job);
        static constexpr int dilationRings = 4;

        // ---- The bake's context on this thread (null outside a bake). The
        // bake thread reports through currentProgress, workers into currentCounters.
        static inline thread_local BakeProgress* currentProgress = nullptr;
        static inline thread_local BakeShadowBvh* currentShadowBvh = nullptr;
        static inline thread_local BakeWorkerCounters* currentCounters = nullptr;
        // The bounce rays' scene of the running bake.
        static BakeBounceScene* currentBounceScene;

        // One ray counted on this thread's progress or counters (nothing without either).
        static void countRay();

        // The triangles of a mesh surface (100-byte vertices) moved by `world`;
        // throws std::runtime_error "Invalid shadow triangle index count" or
        // "Shadow triangle vertex index out of bounds". `progress` may be null.
        static void addShadowTriangles(BakeShadowBvh& bvh, BakeProgress* progress, const MeshVertex* vertices,
                                       std::size_t vertexCount, const std::uint32_t* indices, std::size_t indexCount,
                                       const glm::mat4& world);
        // The same for a terrain's 64-byte vertices.
        static void addTerrainShadowTriangles(BakeShadowBvh& bvh, BakeProgress* progress,
                                              const TerrainVertex* vertices, std::size_t vertexCount,
                                              const std::uint32_t* indices, std::size_t indexCount,
                                              const glm::mat4& world);
        // Stores every shadow caster of the bake, in order: the baked objects'
        // mesh renderers (or else terrains), the lightmap batches, the CSG
        // sub-meshes (the structure is built afterwards).
        static void gatherShadowCasters(BakeShadowBvh& bvh, BakeProgress* progress,
                                        const std::vector<GameObject*>& objects);
        // Active, "Lighting static" and not "Batching static".
        static bool isBakedObject(GameObject* object);
    };
}
