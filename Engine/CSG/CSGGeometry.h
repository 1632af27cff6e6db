#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gfx/gfx.h>

#include "Assets/Mesh.h"
#include "Math/AxisAlignedBox.h"
#include "Physics/PhysicsManager.h"
#include "Renderer/Raycast.h"
#include "Renderer/Renderable.h"

class btTriangleMesh;
class btBvhTriangleMeshShape;
class btDefaultMotionState;

namespace GX
{
    class CSGManager;
    class CSGModel;
    class Material;
    class Texture;

    // The built result of one CSG model: world-space sub-meshes by material,
    // layer and shadow casting, and while the game runs one static
    // triangle-mesh body in the physics world.
    class CSGGeometry : public PhysicsBodyUser
    {
    public:
        // Triangles of one material, layer and shadow setting, drawn with the
        // identity transform; always lightmap static.
        class SubMesh : public Renderable, public RaycastCsgSubMesh
        {
        public:
            static constexpr int maxTriangles = 512;

            // Empty, shadows on, layer 0; registered with the renderer.
            SubMesh();
            // Buffers destroyed, lightmap unloaded, taken off the renderer's list.
            ~SubMesh() override;

            // ---- Renderable
            AxisAlignedBox getBounds(bool world) override { return bounds; }
            // The deciding variant of the material blends with alpha.
            bool isTransparent() override;
            void onRender(RenderCamera* camera, int view, std::uint64_t state, gfx::ProgramHandle program,
                          RenderPath renderPath, std::function<void()> callback) override;
            bool checkLayerMask(const std::bitset<32>& mask) override;
            bool getCastShadows() override { return castShadows; }
            bool isLightmapStatic() override { return true; }

            // ---- Scene raycast
            std::int32_t getLayer() override { return std::int32_t(layer); }
            AxisAlignedBox getBounds() override { return bounds; }
            Material* getMaterial() override { return material; }
            const std::vector<MeshVertex>& getVertices() override { return vertices; }
            const std::vector<std::uint32_t>& getIndices() override { return indices; }
            bool getOwnerId(std::uint32_t vertex, std::int64_t& id) override;

            // Static buffers from copies of the lists, each once and only when
            // not empty; registers with the renderer again.
            void createBuffers();
            // Drops the current lightmap, then loads "<scene folder><scene
            // name>/Lightmaps/<name>" from the assets folder when it exists.
            void loadLightmap();

            CSGGeometry* geometry = nullptr;
            Material* material = nullptr;
            AxisAlignedBox bounds;
            std::string name;
            std::vector<MeshVertex> vertices;
            std::vector<std::uint32_t> indices;
            std::vector<std::uint64_t> brushHashes;
            gfx::VertexBufferHandle vertexBuffer;
            gfx::IndexBufferHandle indexBuffer;
            Texture* lightmap = nullptr;
            std::int64_t layer = 0;
            std::int32_t triangleCount = 0;

        private:
            void unloadLightmap();
        };

        CSGGeometry() = default;
        ~CSGGeometry() override;
        CSGGeometry(const CSGGeometry&) = delete;
        CSGGeometry& operator=(const CSGGeometry&) = delete;

        // Deletes the sub-meshes, releases the collision, ends a renderer frame.
        void clear();
        // The static body over every sub-mesh triangle, only in runtime mode
        // (the previous one is released first).
        void createCollision();
        // Takes the body out of the physics world and deletes the Bullet objects.
        void destroyCollision();
        // Deletes the sub-meshes only.
        void deleteSubMeshes();

        // ---- PhysicsBodyUser: the world's shutdown releases the body first.
        bool usesBody(const btRigidBody* body) const override { return false; }
        void releaseBody() override { destroyCollision(); }
        void rebuildOnBody() override {}

        CSGModel* model = nullptr;
        CSGManager* manager = nullptr;
        // The unique-name hash of the model's object when the geometry was
        // made: the orphan pass compares it without touching the model.
        std::uint64_t modelObjectHash = 0;
        std::vector<SubMesh*> subMeshes;
        btTriangleMesh* collisionMesh = nullptr;
        btBvhTriangleMeshShape* collisionShape = nullptr;
        btRigidBody* collisionBody = nullptr;
        btDefaultMotionState* motionState = nullptr;
        bool lightmapUVsPending = false;
    };
}
