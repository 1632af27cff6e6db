/*
 * Bakes the open scene's lighting into one lightmap per receiver: a static object's sub-mesh, a
 * lightmap-static batch or a CSG sub-mesh. bakeAll drives it on the bake thread: it rebuilds
 * geometry, validates the lightmap UVs, builds the ray structures and texel arrays on workers,
 * creates the jobs, hands the surfaces to lightSurfaces, then publishes the staged files and
 * reloads them. The steps share the static jobs list and the current* context pointers, which are
 * filled at the start and cleared by a scope guard on success or exception. Receivers, jobs,
 * surfaces and file stems are built in the same order, and findJob ties a surface back to its job.
 */
#include "Lightmapping/LightmapBaker.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Assets/Texture.h"
#include "CSG/CSGManager.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/Hash.h"
#include "Core/IO.h"
#include "Lightmapping/BakeBounceScene.h"
#include "Lightmapping/BakeProgress.h"
#include "Lightmapping/BakeShadowBvh.h"
#include "Lightmapping/LightmapPublisher.h"
#include "Lightmapping/LightmapWorkers.h"
#include "Math/Mathf.h"
#include "Renderer/Light.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/Renderer.h"
#include "Serialization/Scene.h"

namespace GX
{
    // The settings are process-wide statics that a running bake reads directly, some of them
    // several times. giEnabled, for example, is tested before gathering, building and preloading,
    // so it must not change until the bake ends.
    bool LightmapBaker::giEnabled = true;
    std::int32_t LightmapBaker::giBounces = 1;
    std::int32_t LightmapBaker::giQuality = 1;
    float LightmapBaker::giIntensity = 0.8f;
    std::int32_t LightmapBaker::defaultLightmapSize = 256;
    std::uint32_t LightmapBaker::bakeSeed = 1;
    int LightmapBaker::workerThreads = 0;
    // Owns its elements: bakeAll allocates them with new, and its scope guard deletes them and
    // empties the list. A pointer from findJob is therefore dead once the bake returns.
    std::vector<LightmapJob*> LightmapBaker::jobs;
    BakeBounceScene* LightmapBaker::currentBounceScene = nullptr;

    namespace
    {
        // Runs `clean` when the scope ends, however it ends.
        template <typename F>
        struct ScopeGuard
        {
            F clean;
            // Runs during stack unwinding too, which is how a cancelled or failed bake is cleaned
            // up. The callable must not throw, because destructors are noexcept by default.
            ~ScopeGuard() { clean(); }
        };
        // Deduction guide that lets ScopeGuard{lambda} find F by itself, as a lambda's type cannot
        // be written out.
        template <typename F>
        ScopeGuard(F) -> ScopeGuard<F>;

        // For example k = 2, n = 5, what = "Crate", size = 256 gives "Map 2/5: Crate [256]".
        std::string mapLabel(int k, int n, const std::string& what, int size)
        {
            return "Map " + std::to_string(k) + "/" + std::to_string(n) + ": " + what + " [" + std::to_string(size) + "]";
        }

        // The one test for whether an object takes part. Validation, the receivers and the
        // surfaces all select through it, which keeps the three passes in step. Null means the
        // object is not baked, has no MeshRenderer or has no mesh.
        MeshRenderer* bakedRenderer(GameObject* object)
        {
            if (!LightmapBaker::isBakedObject(object))
                return nullptr;
            auto* renderer = dynamic_cast<MeshRenderer*>(object->getComponent("MeshRenderer"));
            return renderer && renderer->getMesh() ? renderer : nullptr;
        }

        // Takes a snapshot of the batch pointers, so it has to be called after the batches are
        // rebuilt. The batches stay owned elsewhere.
        std::vector<BatchedGeometry::Batch*> lightmapBatches()
        {
            std::vector<BatchedGeometry::Batch*> list;
            for (BatchedGeometry::Batch* batch : BatchedGeometry::getSingleton().batches)
                if (batch && batch->lightmapStatic)
                    list.push_back(batch);
            return list;
        }

        // Flattens the geometries' sub-meshes into one list, in geometry order and then sub-mesh
        // order, skipping nulls at both levels. That order decides the map numbers of the CSG
        // surfaces.
        std::vector<CSGGeometry::SubMesh*> csgSubMeshes()
        {
            std::vector<CSGGeometry::SubMesh*> list;
            for (CSGGeometry* geometry : CSGManager::getSingleton().geometries)
                if (geometry)
                    for (CSGGeometry::SubMesh* subMesh : geometry->subMeshes)
                        if (subMesh)
                            list.push_back(subMesh);
            return list;
        }

        // std::to_string prints a double with six digits after the point, so 0.8f is logged as
        // 0.800000.
        std::string sixDecimals(double value) { return std::to_string(value); }
    }

    std::int32_t LightmapBaker::lightmapSizeFor(std::uint8_t code)
    {
        switch (code)
        {
        // The sizes double with each code: code k gives 32 << k texels a side, so 4 gives 512.
        case 1: return 64;
        case 2: return 128;
        case 3: return 256;
        case 4: return 512;
        case 5: return 1024;
        case 6: return 2048;
        case 7: return 4096;
        default: return defaultLightmapSize;
        }
    }

    void LightmapBaker::validateLightmapUVs(const std::vector<MeshVertex>& vertices,
                                            const std::vector<std::uint32_t>& indices, const std::string& name)
    {
        // The multiple-of-three test is what lets the loop below read i + 1 and i + 2 without
        // running off the end of the indices.
        if (indices.empty() || indices.size() % 3 != 0)
            throw std::runtime_error("Invalid triangle indices for lightmap: " + name);
        std::uint64_t usable = 0, collapsed = 0;
        for (std::size_t i = 0; i < indices.size(); i += 3)
        {
            // Has to come before the vertices are read, since the indices are used unchecked from
            // here on.
            if (indices[i] >= vertices.size() || indices[i + 1] >= vertices.size() || indices[i + 2] >= vertices.size())
                throw std::runtime_error("Lightmap vertex index out of bounds: " + name);
            const glm::vec2 uv[3] = {vertices[indices[i]].texcoord1, vertices[indices[i + 1]].texcoord1,
                                     vertices[indices[i + 2]].texcoord1};
            // isfinite is needed beside the range test because comparisons with NaN are false and
            // would let it through. The margin of 0.000001 accepts rounding noise: 1.0000005
            // passes, 1.00001 throws.
            for (const glm::vec2& t : uv)
                for (int k = 0; k < 2; ++k)
                    if (!std::isfinite(t[k]) || double(t[k]) < -0.000001 || double(t[k]) > 1.000001)
                        throw std::runtime_error("Lightmap UVs must be finite and within 0..1: " + name);
            // Twice the signed UV area, computed in double so that tiny triangles do not round to
            // zero. (0,0), (1,0), (0,1) gives 1 x 1 - 0 x 0 = 1, while the collinear (0,0),
            // (0.5,0.5), (1,1) gives 1 x 0.5 - 0.5 x 1 = 0. Only exact zero counts as collapsed; a
            // negative area, from mirrored UVs, is usable.
            const double area = (double(uv[2].y) - uv[0].y) * (double(uv[1].x) - uv[0].x) -
                                (double(uv[1].y) - uv[0].y) * (double(uv[2].x) - uv[0].x);
            if (area == 0.0)
                ++collapsed;
            else
                ++usable;
            // i advances by 3, so this polls once per 1024 triangles, the first time at i = 0.
            if (currentProgress && i % 3072 == 0)
                currentProgress->poll(false);
        }
        // Written before the test below, so the record also holds the counts of a surface that is
        // about to be rejected.
        if (currentProgress)
            currentProgress->writeLine("uv_check\t" + name + "\tusable=" + std::to_string(usable) +
                                       "\tcollapsed=" + std::to_string(collapsed));
        // A single usable triangle is enough; collapsed ones are counted but do not fail the bake.
        if (usable == 0)
            throw std::runtime_error("No usable lightmap UVs: " + name +
                                     ". Enable Generate lightmap UVs in model import settings and reimport.");
    }

    // Pass a non-null renderer. Batch and CSG jobs keep a null renderer and sub-mesh index 0, so a
    // null argument with index 0 would match the first of them.
    LightmapJob* LightmapBaker::findJob(MeshRenderer* renderer, std::int32_t subMeshIndex)
    {
        for (LightmapJob* job : jobs)
            if (job->renderer == renderer && job->subMeshIndex == subMeshIndex)
                return job;
        return nullptr;
    }

    // A null batch would match the first job of another kind, because those leave this field null.
    // The CSG overload below behaves the same way.
    LightmapJob* LightmapBaker::findJob(BatchedGeometry::Batch* batch)
    {
        for (LightmapJob* job : jobs)
            if (job->batch == batch)
                return job;
        return nullptr;
    }

    LightmapJob* LightmapBaker::findJob(CSGGeometry::SubMesh* subMesh)
    {
        for (LightmapJob* job : jobs)
            if (job->csgSubMesh == subMesh)
                return job;
        return nullptr;
    }

    void LightmapBaker::bakeAll(BakeProgress& progress)
    {
        // 1. The bake's context, cleaned up on every exit.
        BakeShadowBvh shadows;
        // Both structures are declared before the guard, so they are destroyed after it has run,
        // when no context pointer refers to them any more.
        BakeBounceScene bounces;
        currentProgress = &progress;
        currentShadowBvh = &shadows;
        // Needs no captures, since it touches only statics. It is set up before the first throw
        // below, so even an unsaved scene leaves the context null. currentProgress and
        // currentShadowBvh are thread-local: this sets and clears the bake thread's copies only.
        ScopeGuard cleanUp{[] {
            freeAlbedoCache();
            for (LightmapJob* job : jobs)
                delete job;
            jobs.clear();
            currentProgress = nullptr;
            currentShadowBvh = nullptr;
            currentBounceScene = nullptr;
        }};

        // 2-3. The scene and its lightmap folder's staging twin.
        const std::string scenePath = Scene::loadedScene;
        // The lightmap folder's path is derived from the scene's path, so without one there is
        // nowhere to put the results.
        if (scenePath.empty())
            throw std::runtime_error("Save the scene before baking lighting");
        Engine& engine = *Engine::getSingleton();
        const std::string sceneFolder = IO::getFilePath(scenePath) + IO::getFileNameWithoutExtension(scenePath);
        LightmapPublisher publisher = LightmapPublisher::prepare(std::filesystem::path(engine.assetsPath + sceneFolder + "/Lightmaps"));

        // 4.
        progress.writeLine("scene\t" + scenePath + "\nlightmap_default\t" + std::to_string(defaultLightmapSize) +
                           "\ngi_enabled\t" + (giEnabled ? "1" : "0") + "\ngi_bounces\t" + std::to_string(giBounces) +
                           "\ngi_quality\t" + std::to_string(giQuality) + "\ngi_intensity\t" + sixDecimals(giIntensity));
        progress.writeLine("lightmap_storage\tLossless PNG, uncompressed GPU texture, no atlas mipmaps");

        // 5-8. Geometry.
        progress.stage("Preparing geometry", "", 0, "");
        // One snapshot of the object list serves the validation, receiver, shadow and surface
        // passes, which gives them the same objects in the same order.
        const std::vector<GameObject*> objects = engine.getGameObjects();
        for (Light* light : Renderer::lights)
        {
            if (!light)
                continue;
            GameObject* owner = light->getGameObject();
            progress.writeLine("light\t" + (owner ? owner->getName() : std::string()) +
                               "\ttype=" + std::to_string(int(light->getType())) +
                               "\tmode=" + std::to_string(int(light->renderMode)) +
                               "\tshadow_map_size=" + std::to_string(light->shadowMapSize) +
                               "\tshadow_maps=" + std::to_string(light->shadowTextures.size()));
        }
        // Comes before lightmapBatches() is called, so the list taken there describes the rebuilt
        // batches.
        BatchedGeometry::getSingleton().rebuild(true);
        progress.poll(false);
        {
            std::vector<CSGModel*> pending;
            // A copy of the manager's list, so the loop's iterators stay valid if a rebuild
            // changes the original. Only the pointers are copied, not the geometries.
            std::vector<CSGGeometry*> geometries = CSGManager::getSingleton().geometries;
            for (CSGGeometry* geometry : geometries)
            {
                if (geometry && geometry->lightmapUVsPending && geometry->model)
                    CSGManager::getSingleton().rebuild(geometry->model, true);
                progress.poll(false);
            }
        }
        // From here until lighting ends the geometry must not be rebuilt: the surfaces keep raw
        // pointers into the vertex and index arrays of these batches and sub-meshes.
        const std::vector<BatchedGeometry::Batch*> batches = lightmapBatches();
        const std::vector<CSGGeometry::SubMesh*> csg = csgSubMeshes();

        // 9. Lightmap UVs as stored.
        progress.stage("Validating lightmap UVs", "", 0, "");
        // All surfaces are checked before any texel memory or ray structure is made, so bad UVs
        // end the bake before its costly part.
        for (GameObject* object : objects)
            if (MeshRenderer* renderer = bakedRenderer(object))
                for (std::size_t i = 0; i < renderer->getMesh()->subMeshes.size(); ++i)
                {
                    SubMesh* subMesh = renderer->getMesh()->subMeshes[i];
                    validateLightmapUVs(subMesh->vertices, subMesh->indices,
                                        object->getName() + " submesh " + std::to_string(i));
                }
        for (BatchedGeometry::Batch* batch : batches)
            validateLightmapUVs(batch->vertices, batch->indices, "batch " + batch->lightmapName);
        for (CSGGeometry::SubMesh* subMesh : csg)
            validateLightmapUVs(subMesh->vertices, subMesh->indices, "CSG " + subMesh->name);

        // The lightmaps step 11 makes, in its order. Their texels are made on
        // the workers while the structures of step 10 build, every page
        // written once (a page first read, the shared zero page, would be
        // copied on its first write, a flush that interrupts every thread of
        // the bake), and handed to the jobs as step 11 makes them.
        struct Receiver
        {
            MeshRenderer* renderer = nullptr;
            std::int32_t subMeshIndex = 0;
            BatchedGeometry::Batch* batch = nullptr;
            CSGGeometry::SubMesh* csgSubMesh = nullptr;
            int size = 0;
            std::string name;
            LightmapTexels direct, indirect;
        };
        std::vector<Receiver> receivers;
        for (GameObject* object : objects)
            if (MeshRenderer* renderer = bakedRenderer(object))
                for (std::size_t i = 0; i < renderer->getMesh()->subMeshes.size(); ++i)
                {
                    // The reference holds only until the next emplace_back, which may move the
                    // vector's elements.
                    Receiver& r = receivers.emplace_back();
                    r.renderer = renderer;
                    r.subMeshIndex = std::int32_t(i);
                    r.size = lightmapSizeFor(renderer->lightmapSize);
                    r.name = object->getUniqueName();
                }
        for (BatchedGeometry::Batch* batch : batches)
        {
            Receiver& r = receivers.emplace_back();
            r.batch = batch;
            r.size = lightmapSizeFor(batch->lightmapSize);
            r.name = batch->lightmapName;
        }
        for (CSGGeometry::SubMesh* subMesh : csg)
        {
            Receiver& r = receivers.emplace_back();
            r.csgSubMesh = subMesh;
            r.size = defaultLightmapSize;
            r.name = subMesh->name;
        }
        // Makes texel array k (a receiver's direct, then its indirect) and writes its pages, a block at a time.
        auto makeTexels = [&receivers](std::size_t k) {
            // Two arrays per receiver: k = 5 means receiver 5 / 2 = 2, and the odd remainder picks
            // its indirect array.
            Receiver& r = receivers[k / 2];
            LightmapTexels& texels = k % 2 == 0 ? r.direct : r.indirect;
            // With the zeroing allocator this reserves the memory without writing to it; the fill
            // below is what touches the pages.
            texels.resize(std::size_t(r.size) * std::size_t(r.size));
            // One MiB of 16-byte texels is 65536. A 512 map has 262144 texels and so 4 blocks; a
            // 64 map has 4096, which rounds up to 1 block that std::min cuts to 4096 texels.
            // Blocks never overlap, so the workers need no lock.
            constexpr std::size_t block = (std::size_t(1) << 20) / sizeof(glm::vec4);
            LightmapWorkers::forEach((texels.size() + block - 1) / block, [&](std::size_t b) {
                glm::vec4* first = texels.data() + b * block;
                std::fill(first, first + std::min(block, texels.size() - b * block), glm::vec4(0.0f));
            });
        };

        // 10. Shadow casters, and the surfaces bounce rays meet, both
        // structures built side by side on the workers, beside the texels.
        progress.stage("Building shadow acceleration", "", 0, "");
        // Gathering runs here on the bake thread, which owns the progress object; only the
        // building that follows goes to the workers.
        gatherShadowCasters(shadows, &progress, objects);
        if (giEnabled)
            bounces.gather(objects);
        LightmapWorkers::run(
            [&] {
                // The shadow structure, the texels' pages, the bounce structure.
                LightmapWorkers::forEach(giEnabled ? 3 : 2, [&](std::size_t i) {
                    // Index 2 exists only when bounce light is on, as the count is 2 otherwise, so
                    // commit never runs on a scene that was not gathered.
                    if (i == 0)
                        shadows.build({});
                    else if (i == 1)
                        LightmapWorkers::forEach(receivers.size() * 2, makeTexels);
                    else
                        bounces.commit({});
                });
            },
            [&progress] { progress.poll(false); });
        progress.writeLine("shadow_query\tBVH any-hit, two-sided opaque triangles, double surface rays with "
                           "source-triangle exclusion\nshadow_triangles\t" +
                           std::to_string(shadows.triangleCount()));
        // Set only once the structure has been committed. It stays null for a bake without bounce
        // light.
        if (giEnabled)
            currentBounceScene = &bounces;

        // 11. Every lightmap before any lighting.
        progress.stage("Allocating lightmaps", "", 0, "");
        for (Receiver& r : receivers)
        {
            progress.poll(false);
            // Put in the list at once, so the guard frees it if a later step throws. Jobs live on
            // the heap, so pointers to them survive the list's growth.
            auto* job = new LightmapJob();
            jobs.push_back(job);
            job->size = r.size;
            // Swapping hands over the buffer without copying texels and leaves the receiver's
            // array empty.
            job->direct.swap(r.direct);
            job->indirect.swap(r.indirect);
            job->renderer = r.renderer;
            job->subMeshIndex = r.subMeshIndex;
            job->batch = r.batch;
            job->csgSubMesh = r.csgSubMesh;
            job->name = r.name;
            progress.noteAllocation(r.size);
        }

        // Why a bake would make nothing: said before the lighting, shown to the end.
        if (jobs.empty())
            progress.warn("Nothing was baked: no static objects");
        else if (std::none_of(Renderer::lights.begin(), Renderer::lights.end(), [](const Light* light) {
                     // With no lights at all none_of is true as well, so an unlit scene gets the
                     // same warning. It is only a warning: the bake carries on and publishes.
                     return light && light->isActiveLight() && light->renderMode != LightRenderMode::Realtime;
                 }))
            progress.warn("Nothing was baked: no light with a Mixed or Baked render mode");

        // 12-14. The surfaces lit side by side, then each map filtered, encoded
        // and written into the staging folder once its light is complete.
        if (giEnabled)
            for (Material* material : bounces.materials())
                preloadAlbedo(material);
        const int count = int(jobs.size());
        std::vector<LightmapSurface> surfaces;
        auto addSurface = [&](LightmapJob* job, const std::vector<MeshVertex>& source,
                              const std::vector<std::uint32_t>& indices, Material* material, const std::string& what) {
            // Albedo images are decoded on the bake thread, so this has to happen before
            // lightSurfaces starts the workers.
            if (giEnabled)
                preloadAlbedo(material);
            LightmapSurface surface;
            // The task's vertices stay null, which tells lightSurfaces to make the working copy
            // from source on a worker.
            LightmapBakeTask& task = surface.task;
            task.firstIndex = 0;
            task.indexCount = std::int32_t(indices.size());
            task.size = job->size;
            task.direct = job->direct.data();
            task.indirect = job->indirect.data();
            // Points into the caller's vector, as source does below, so pass only vectors that
            // outlive the lighting, never temporaries.
            task.indices = indices.data();
            task.renderer = job->renderer;
            task.batch = job->batch;
            task.csgSubMesh = job->csgSubMesh;
            task.material = material;
            task.lights = &Renderer::lights;
            // Counts from 1 and is taken before the push, so the third surface gets 3. It seeds
            // the map's random numbers, which means that changing the surface order changes the
            // bounce noise.
            task.mapNumber = std::int32_t(surfaces.size()) + 1;
            surface.source = &source;
            surface.label = mapLabel(task.mapNumber, count, what, job->size);
            surfaces.push_back(std::move(surface));
            // Valid only until the next call, whose push_back may move the surfaces; the caller
            // fills in the transform straight away.
            return &surfaces.back();
        };
        for (GameObject* object : objects)
        {
            MeshRenderer* renderer = bakedRenderer(object);
            if (!renderer || renderer->getMesh()->subMeshes.empty())
                continue;
            Transform* transform = object->getTransform();
            const glm::mat4 world = transform->getTransformMatrix();
            const glm::quat rotation = transform->getRotation();
            for (std::size_t i = 0; i < renderer->getMesh()->subMeshes.size(); ++i)
            {
                SubMesh* subMesh = renderer->getMesh()->subMeshes[i];
                // findJob's result is used without a null check. That relies on this loop
                // selecting the same renderers and sub-meshes as the receiver loop did.
                LightmapSurface* surface = addSurface(findJob(renderer, std::int32_t(i)), subMesh->vertices,
                                                      subMesh->indices, renderer->getMaterial(int(i)), object->getName());
                // Set for mesh renderers only. Batches and CSG sub-meshes keep the default false,
                // so their stored positions and normals are used unmoved.
                surface->toWorld = true;
                surface->world = world;
                surface->rotation = rotation;
            }
        }
        for (BatchedGeometry::Batch* batch : batches)
            addSurface(findJob(batch), batch->vertices, batch->indices, batch->material, "static batch");
        for (CSGGeometry::SubMesh* subMesh : csg)
            addSurface(findJob(subMesh), subMesh->vertices, subMesh->indices, subMesh->material, "CSG");
        const std::string staging = publisher.staging.string();
        // Sub-mesh 1 of an object named Crate gives "Crate_1"; batches and CSG use their name
        // alone. Writing, cache removal and reloading all build the file name through this, so
        // they cannot drift apart.
        auto stemOf = [](const LightmapJob* job) {
            return job->renderer ? job->name + "_" + std::to_string(job->subMeshIndex) : job->name;
        };
        std::vector<std::string> stems;
        // Parallel to jobs: stems[i] names the file of jobs[i].
        for (const LightmapJob* job : jobs)
            stems.push_back(stemOf(job));
        // Returns once the maps have been lit, filtered, encoded and written to staging. The
        // published folder is still untouched, so a cancel or error up to here keeps the old
        // lightmaps.
        lightSurfaces(surfaces, true, &staging, &stems);

        // 13.
        freeAlbedoCache();

        // 15-16. From here on nothing cancels the bake.
        progress.poll(true);
        progress.beginPublishing();
        progress.stage("Publishing lightmaps", "", 0, "");
        // Until this point the new files exist only in staging. It has to come before the reload,
        // which reads from the published path.
        publisher.commit();

        // 17. Texture caches of the replaced files.
        for (const LightmapJob* job : jobs)
        {
            const std::string rel = sceneFolder + "/Lightmaps/" + stemOf(job) + ".lightmap.png";
            // The cache name is a hash of the asset's path, not of its content, so a new bake of
            // the same map would meet the old entry. Removing it has to come before the prefetch
            // below, which writes fresh cache files.
            const std::string cache = engine.libraryPath + IO::getFilePath(rel) + Hash::md5(rel) + ".texture";
            if (IO::fileExists(cache))
                IO::deleteFile(cache);
        }

        // 18. The renderers load the new files, decoded side by side ahead of them.
        progress.stage("Reloading lightmaps", "", std::uint64_t(count), "maps");
        // (their cache files written on its workers too, before it goes).
        TexturePrefetch decoded(LightmapWorkers::threadCount(), true);
        // Moves the encoded bytes out of the job, leaving job->file empty. A job without kept
        // bytes is skipped here but still loaded in the next loop.
        for (LightmapJob* job : jobs)
            if (!job->file.empty())
                decoded.add(engine.assetsPath, sceneFolder + "/Lightmaps/" + stemOf(job) + ".lightmap.png",
                            std::move(job->file), true);
        // Runs per job, so a renderer with three sub-meshes calls loadLightmaps three times and
        // the progress still reaches count.
        for (LightmapJob* job : jobs)
        {
            if (job->renderer)
                job->renderer->loadLightmaps();
            else if (job->batch)
                job->batch->loadLightmap();
            else if (job->csgSubMesh)
                job->csgSubMesh->loadLightmap();
            progress.advance();
        }
        // Goes over the manager's full list, so batches that are not lightmap static, and
        // therefore have no job, load as well.
        for (BatchedGeometry::Batch* batch : BatchedGeometry::getSingleton().batches)
            if (batch)
                batch->loadLightmap();
        // Collects the sub-meshes afresh instead of reusing the list taken before lighting.
        for (CSGGeometry::SubMesh* subMesh : csgSubMeshes())
            subMesh->loadLightmap();
        // 19-20: the publisher removes a staging folder left behind; the guard the rest.
    }
}
