#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gfx/gfx.h>

#include "Components/Component.h"
#include "Effects/OwnedMaterial.h"
#include "Math/AxisAlignedBox.h"
#include "Renderer/Renderable.h"

namespace GX
{
    class Camera;
    class Material;
    class RenderTexture;
    class Transform;

    // One grid point: the renderer's 56-byte mesh layout.
    struct WaterVertex
    {
        glm::vec3 position{0.0f};
        glm::vec3 normal{0.0f};
        glm::vec3 tangent{0.0f};
        glm::vec3 bitangent{0.0f};
        glm::vec2 texCoord{0.0f};
    };
    static_assert(sizeof(WaterVertex) == 56, "water vertex layout");

    // A flat water surface: a grid of 25 x 25 world units shaded by the water
    // shader and, for the first waters of the renderer's list, a planar
    // reflection drawn into its own small deferred pipeline (five views
    // below the camera's water view).
    class Water : public Renderable, public Component
    {
    public:
        static constexpr const char* shaderName = "Shaders/StandardWater.shader";
        static constexpr float gridExtent = 25.0f;
        static constexpr int minimumSize = 10;
        static constexpr int maximumSize = 500;
        static constexpr int reflectingWaters = 8;
        static constexpr int minimumTargetSize = 8;
        // The water's five built-in textures: sampler, file and stage.
        struct BuiltinTexture
        {
            const char* sampler;
            const char* file;
            int stage;
        };
        static const std::array<BuiltinTexture, 5> builtinTextures;

        Water();
        ~Water() override;

        // ---- Component
        std::string getComponentType() const override { return "Water"; }
        // Stores the transform, lists the renderable and, with reflections, makes the target.
        void onAttach() override;
        // Takes the renderable off the list and, with reflections, frees the target.
        void onDetach() override;
        // A new water with the settings and a clone of the material.
        Component* onClone() override;
        bool isCompatible(Component*) const override { return true; }
        // Rebuilds an existing reflection target at the new screen size.
        void onScreenResized(int width, int height) override;

        // ---- Renderable
        // Local: the grid's box. World: the local box through the world matrix (cached per matrix).
        AxisAlignedBox getBounds(bool world) override;
        bool isTransparent() override;
        // The reflection (when active) and the surface, once per shader pass.
        void onRender(RenderCamera* camera, int view, std::uint64_t state, gfx::ProgramHandle program,
                      RenderPath renderPath, std::function<void()> callback) override;
        // The owner's layer bit; false without an owner.
        bool checkLayerMask(const std::bitset<32>& mask) override;
        bool getCastShadows() override { return false; }

        // ---- Settings
        int getSize() const { return size; }
        // Ignored outside 10..500; otherwise rebuilds the grid.
        void setSize(int value);
        bool getReflections() const { return reflections; }
        // Sets the material's USE_REFLECTIONS define and makes or frees the target.
        void setReflections(bool value);
        int getReflectionsQuality() const { return reflectionsQuality; }
        // 0 quarter, 1 half, other values full resolution; rebuilds an active target.
        void setReflectionsQuality(int value);
        Material* getMaterial() const { return material; }
        // Takes (and from then on owns) a material in place of its own, which is deleted.
        void setMaterial(Material* value);

        bool reflectSkybox = true;
        bool reflectObjects = true;
        float reflectionsDistance = 100.0f;

        // ---- Grid and target (public for the inspector, gizmos and tests)
        const std::vector<WaterVertex>& getVertices() const { return vertices; }
        const std::vector<std::uint32_t>& getIndices() const { return indices; }
        std::uint32_t getVertexCount() const { return vertexCount; }
        std::uint32_t getIndexCount() const { return indexCount; }
        RenderTexture* getReflectionTexture() const { return reflectionTexture; }
        bool hasReflectionTarget() const { return reflectionTransform != nullptr; }
        // The reflection target's size for a screen at this quality (at least 8 x 8).
        static glm::ivec2 reflectionTargetSize(int screenWidth, int screenHeight, int quality);

        // The reflection about the plane through `point` with unit normal `normal`.
        static glm::mat4 mirrorMatrix(const glm::vec3& normal, const glm::vec3& point);
        // `projection` with its near plane moved onto the view-space plane `clip`
        // (a, b, c, d); unchanged when the plane cannot be used.
        static glm::mat4 obliqueProjection(const glm::mat4& projection, const glm::vec4& clip, bool homogeneousDepth);

    private:
        void createMesh();
        void destroyMesh();
        void createReflectionTarget();
        void destroyReflectionTarget();
        // Camera uniforms of the real camera, then the view of the reflection.
        void setReflectionUniforms();
        // Whether the reflection target is complete.
        bool reflectionTargetValid() const;
        // Draws the reflection of the scene for the i-th water into views view - 40 + 5i ...
        void renderReflection(Camera* camera, int view, int index);
        void drawSurface(RenderCamera* camera, int view, std::uint64_t state, gfx::ProgramHandle program,
                         const std::function<void()>& callback, bool reflecting);

        Transform* transform = nullptr;
        AxisAlignedBox localBounds;
        AxisAlignedBox worldBounds;
        glm::mat4 cachedMatrix;
        gfx::VertexBufferHandle vertexBuffer;
        gfx::IndexBufferHandle indexBuffer;

        int size = 120;
        bool reflections = true;
        int reflectionsQuality = 1;

        std::vector<WaterVertex> vertices;
        std::vector<std::uint32_t> indices;
        std::uint32_t vertexCount = 0;
        std::uint32_t indexCount = 0;

        Material* material = nullptr;
        OwnedMaterial materialOwner;

        Transform* reflectionTransform = nullptr;
        RenderTexture* reflectionTexture = nullptr;
        gfx::FrameBufferHandle gBufferFrameBuffer;
        gfx::FrameBufferHandle lightFrameBuffer;
        std::array<gfx::TextureHandle, 5> gBufferTextures{};
        gfx::TextureHandle lightTexture;

        gfx::UniformHandle reflectionSampler;
        gfx::UniformHandle reflectionVPUniform;
        gfx::UniformHandle reflectionInfoUniform;
        int reflectionSamplerStage = 0;

        // The reflection of the current draw.
        Camera* reflectionCamera = nullptr;
        glm::mat4 reflectionView{1.0f};
        glm::mat4 reflectionProjection{1.0f};
        glm::mat4 reflectionViewProjection{1.0f};
        glm::vec3 reflectedPosition{0.0f};
        // The pass epoch in which the reflection's view uniforms were last set.
        std::uint64_t reflectionEpoch = 0;
    };
}
