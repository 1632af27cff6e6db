#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "CSG/CSGGeometry.h"
#include "Renderer/StaticBatching.h"

namespace GX
{
    class GameObject;
    class Material;
    class MeshRenderer;
    class RayScene;

    // The surfaces a bounce ray can meet, as the scene raycast sees them with
    // the bake's options (active, "Lighting static" and not "Batching static"
    // objects' shadow-casting mesh renderers, else terrains, on every layer;
    // shadow-casting lightmap batches and CSG sub-meshes), in world space,
    // built once: the nearest hit of many rays from many threads.
    class BakeBounceScene
    {
    public:
        struct Hit
        {
            MeshRenderer* meshRenderer = nullptr;
            BatchedGeometry::Batch* batch = nullptr;
            CSGGeometry::SubMesh* csgSubMesh = nullptr;
            bool terrain = false;
            int subMeshIndex = 0;
            glm::vec3 point{0.0f};
            // (P1 - P0) x (P2 - P0), not normalised.
            glm::vec3 normal{0.0f};
            std::array<glm::vec3, 3> vertices{};
            std::array<glm::vec2, 3> uv0{};
            std::array<glm::vec2, 3> uv1{};
            Material* material = nullptr;
            float distance = 0.0f;
            // The surface's number in the scene (hierarchy order, then batches and CSG).
            std::uint32_t surface = 0;
        };

        BakeBounceScene();
        ~BakeBounceScene();
        BakeBounceScene(const BakeBounceScene&) = delete;
        BakeBounceScene& operator=(const BakeBounceScene&) = delete;

        // Takes the surfaces of `objects` (hierarchy order), the batches and
        // the CSG sub-meshes; `wait` runs on this thread while the build works.
        void build(const std::vector<GameObject*>& objects, const std::function<void()>& wait);
        // The two halves of build: the surfaces taken (on the thread that owns
        // the objects), then the structure built over them (without `wait`, on
        // the calling thread: any thread).
        void gather(const std::vector<GameObject*>& objects);
        void commit(const std::function<void()>& wait);

        // The nearest hit: mesh renderers and batches from their front side,
        // CSG sub-meshes from both; equal distances go to the earlier surface
        // and triangle. Safe from many threads.
        bool cast(const glm::vec3& origin, const glm::vec3& direction, Hit& hit) const;

        // Every material a hit can report (the bake decodes their albedo first).
        std::vector<Material*> materials() const;

        std::size_t surfaceCount() const;
        // What a hit on that surface reports of it: its receiver, material and number.
        Hit receiver(std::size_t surface) const;

        struct Surface;

    private:
        std::vector<Surface> surfaces;
        std::unique_ptr<RayScene> scene;
    };
}
