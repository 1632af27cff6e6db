#include "Lightmapping/LightmapBaker.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "Assets/Material.h"
#include "Assets/Mesh.h"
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
#include "Math/Mathf.h"
#include "Renderer/Light.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/Renderer.h"
#include "Serialization/Scene.h"

namespace GX
{
    bool LightmapBaker::giEnabled = true;
    std::int32_t LightmapBaker::giBounces = 1;
    std::int32_t LightmapBaker::giQuality = 1;
    float LightmapBaker::giIntensity = 0.8f;
    std::int32_t LightmapBaker::defaultLightmapSize = 256;
    std::uint32_t LightmapBaker::bakeSeed = 1;
    int LightmapBaker::workerThreads = 0;
    std::vector<LightmapJob*> LightmapBaker::jobs;
    BakeBounceScene* LightmapBaker::currentBounceScene = nullptr;

    namespace
    {
        // Runs `clean` when the scope ends, however it ends.
        template <typename F>
        struct ScopeGuard
        {
            F clean;
            ~ScopeGuard() { clean(); }
        };
        template <typename F>
        ScopeGuard(F) -> ScopeGuard<F>;

        // The working copy: lightmap UVs turned a quarter about (0.5, 0.5),
        // v flipped; with a matrix, positions and normals moved to world space.
        std::vector<MeshVertex> workingCopy(const std::vector<MeshVertex>& source, const glm::mat4* world,
                                            const glm::quat& rotation)
        {
            const float pi = 4.0f * std::atan(1.0f);
            std::vector<MeshVertex> copy = source;
            for (MeshVertex& v : copy)
            {
                if (world)
                {
                    v.position = glm::vec3(*world * glm::vec4(v.position, 1.0f));
                    v.normal = glm::normalize(rotation * v.normal);
                }
                v.texcoord1 = rotateUV(v.texcoord1, 90.0f * (pi / 180.0f));
                v.texcoord1.y = 1.0f - v.texcoord1.y;
            }
            return copy;
        }

        std::string mapLabel(int k, int n, const std::string& what, int size)
        {
            return "Map " + std::to_string(k) + "/" + std::to_string(n) + ": " + what + " [" + std::to_string(size) + "]";
        }

        MeshRenderer* bakedRenderer(GameObject* object)
        {
            if (!LightmapBaker::isBakedObject(object))
                return nullptr;
            auto* renderer = dynamic_cast<MeshRenderer*>(object->getComponent("MeshRenderer"));
            return renderer && renderer->getMesh() ? renderer : nullptr;
        }

        std::vector<BatchedGeometry::Batch*> lightmapBatches()
        {
            std::vector<BatchedGeometry::Batch*> list;
            for (BatchedGeometry::Batch* batch : BatchedGeometry::getSingleton().batches)
                if (batch && batch->lightmapStatic)
                    list.push_back(batch);
            return list;
        }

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

        std::string sixDecimals(double value) { return std::to_string(value); }
    }

    std::int32_t LightmapBaker::lightmapSizeFor(std::uint8_t code)
    {
        switch (code)
        {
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
        if (indices.empty() || indices.size() % 3 != 0)
            throw std::runtime_error("Invalid triangle indices for lightmap: " + name);
        std::uint64_t usable = 0, collapsed = 0;
        for (std::size_t i = 0; i < indices.size(); i += 3)
        {
            if (indices[i] >= vertices.size() || indices[i + 1] >= vertices.size() || indices[i + 2] >= vertices.size())
                throw std::runtime_error("Lightmap vertex index out of bounds: " + name);
            const glm::vec2 uv[3] = {vertices[indices[i]].texcoord1, vertices[indices[i + 1]].texcoord1,
                                     vertices[indices[i + 2]].texcoord1};
            for (const glm::vec2& t : uv)
                for (int k = 0; k < 2; ++k)
                    if (!std::isfinite(t[k]) || double(t[k]) < -0.000001 || double(t[k]) > 1.000001)
                        throw std::runtime_error("Lightmap UVs must be finite and within 0..1: " + name);
            const double area = (double(uv[2].y) - uv[0].y) * (double(uv[1].x) - uv[0].x) -
                                (double(uv[1].y) - uv[0].y) * (double(uv[2].x) - uv[0].x);
            if (area == 0.0)
                ++collapsed;
            else
                ++usable;
            if (currentProgress && i % 3072 == 0)
                currentProgress->poll(false);
        }
        if (currentProgress)
            currentProgress->writeLine("uv_check\t" + name + "\tusable=" + std::to_string(usable) +
                                       "\tcollapsed=" + std::to_string(collapsed));
        if (usable == 0)
            throw std::runtime_error("No usable lightmap UVs: " + name +
                                     ". Enable Generate lightmap UVs in model import settings and reimport.");
    }

    LightmapJob* LightmapBaker::findJob(MeshRenderer* renderer, std::int32_t subMeshIndex)
    {
        for (LightmapJob* job : jobs)
            if (job->renderer == renderer && job->subMeshIndex == subMeshIndex)
                return job;
        return nullptr;
    }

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
        BakeBounceScene bounces;
        currentProgress = &progress;
        currentShadowBvh = &shadows;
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
        BatchedGeometry::getSingleton().rebuild(true);
        progress.poll(false);
        {
            std::vector<CSGModel*> pending;
            std::vector<CSGGeometry*> geometries = CSGManager::getSingleton().geometries;
            for (CSGGeometry* geometry : geometries)
            {
                if (geometry && geometry->lightmapUVsPending && geometry->model)
                    CSGManager::getSingleton().rebuild(geometry->model, true);
                progress.poll(false);
            }
        }
        const std::vector<BatchedGeometry::Batch*> batches = lightmapBatches();
        const std::vector<CSGGeometry::SubMesh*> csg = csgSubMeshes();

        // 9. Lightmap UVs as stored.
        progress.stage("Validating lightmap UVs", "", 0, "");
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

        // 10. Shadow casters, and the surfaces bounce rays meet.
        progress.stage("Building shadow acceleration", "", 0, "");
        gatherShadowCasters(shadows, &progress, objects);
        progress.writeLine("shadow_query\tBVH any-hit, two-sided opaque triangles, double surface rays with "
                           "source-triangle exclusion\nshadow_triangles\t" +
                           std::to_string(shadows.triangleCount()));
        if (giEnabled)
        {
            bounces.build(objects, [&progress] { progress.poll(false); });
            currentBounceScene = &bounces;
        }

        // 11. Every lightmap before any lighting.
        progress.stage("Allocating lightmaps", "", 0, "");
        auto allocate = [&progress](int size) {
            auto* job = new LightmapJob();
            jobs.push_back(job);
            job->size = size;
            job->direct.assign(std::size_t(size) * std::size_t(size), glm::vec4(0.0f));
            job->indirect.assign(std::size_t(size) * std::size_t(size), glm::vec4(0.0f));
            progress.noteAllocation(size);
            return job;
        };
        for (GameObject* object : objects)
            if (MeshRenderer* renderer = bakedRenderer(object))
            {
                const int size = lightmapSizeFor(renderer->lightmapSize);
                for (std::size_t i = 0; i < renderer->getMesh()->subMeshes.size(); ++i)
                {
                    progress.poll(false);
                    LightmapJob* job = allocate(size);
                    job->renderer = renderer;
                    job->subMeshIndex = std::int32_t(i);
                    job->name = object->getUniqueName();
                }
            }
        for (BatchedGeometry::Batch* batch : batches)
        {
            progress.poll(false);
            LightmapJob* job = allocate(lightmapSizeFor(batch->lightmapSize));
            job->batch = batch;
            job->name = batch->lightmapName;
        }
        for (CSGGeometry::SubMesh* subMesh : csg)
        {
            progress.poll(false);
            LightmapJob* job = allocate(defaultLightmapSize);
            job->csgSubMesh = subMesh;
            job->name = subMesh->name;
        }

        // 12. Lighting, one surface after the other.
        if (giEnabled)
            for (Material* material : bounces.materials())
                preloadAlbedo(material);
        const int count = int(jobs.size());
        int k = 1;
        auto light = [&](LightmapJob* job, const std::vector<MeshVertex>& copy, const std::vector<std::uint32_t>& indices,
                         Material* material, const std::string& what) {
            if (giEnabled)
                preloadAlbedo(material);
            LightmapBakeTask task;
            task.firstIndex = 0;
            task.indexCount = std::int32_t(indices.size());
            task.size = job->size;
            task.direct = job->direct.data();
            task.indirect = job->indirect.data();
            task.indices = indices.data();
            task.vertices = copy.data();
            task.vertexCount = copy.size();
            task.renderer = job->renderer;
            task.batch = job->batch;
            task.csgSubMesh = job->csgSubMesh;
            task.material = material;
            task.lights = &Renderer::lights;
            task.mapNumber = k;
            progress.stage("Lighting", mapLabel(k, count, what, job->size), indices.size() / 3, "triangles");
            bakeMap(task);
            ++k;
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
                const std::vector<MeshVertex> copy = workingCopy(subMesh->vertices, &world, rotation);
                LightmapJob* job = findJob(renderer, std::int32_t(i));
                light(job, copy, subMesh->indices, renderer->getMaterial(int(i)), object->getName());
            }
        }
        for (BatchedGeometry::Batch* batch : batches)
            light(findJob(batch), workingCopy(batch->vertices, nullptr, glm::quat()), batch->indices, batch->material,
                  "static batch");
        for (CSGGeometry::SubMesh* subMesh : csg)
            light(findJob(subMesh), workingCopy(subMesh->vertices, nullptr, glm::quat()), subMesh->indices,
                  subMesh->material, "CSG");

        // 13.
        freeAlbedoCache();

        // 14. Filtering, encoding and writing into the staging folder.
        const std::string staging = publisher.staging.string();
        auto stemOf = [](const LightmapJob* job) {
            return job->renderer ? job->name + "_" + std::to_string(job->subMeshIndex) : job->name;
        };
        for (int j = 0; j < count; ++j)
            writeLightmap(*jobs[std::size_t(j)], staging, stemOf(jobs[std::size_t(j)]), j + 1, count);

        // 15-16. From here on nothing cancels the bake.
        progress.poll(true);
        progress.beginPublishing();
        progress.stage("Publishing lightmaps", "", 0, "");
        publisher.commit();

        // 17. Texture caches of the replaced files.
        for (const LightmapJob* job : jobs)
        {
            const std::string rel = sceneFolder + "/Lightmaps/" + stemOf(job) + ".lightmap.png";
            const std::string cache = engine.libraryPath + IO::getFilePath(rel) + Hash::md5(rel) + ".texture";
            if (IO::fileExists(cache))
                IO::deleteFile(cache);
        }

        // 18. The renderers load the new files.
        progress.stage("Reloading lightmaps", "", std::uint64_t(count), "maps");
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
        for (BatchedGeometry::Batch* batch : BatchedGeometry::getSingleton().batches)
            if (batch)
                batch->loadLightmap();
        for (CSGGeometry::SubMesh* subMesh : csgSubMeshes())
            subMesh->loadLightmap();
        // 19-20: the publisher removes a staging folder left behind; the guard the rest.
    }
}
