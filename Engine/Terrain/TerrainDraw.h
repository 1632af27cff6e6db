#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <glm/glm.hpp>
#include <gfx/gfx.h>

#include "Assets/RenderPath.h"
#include "Assets/Shader.h"
#include "Math/AxisAlignedBox.h"

namespace GX
{
    class Material;
    class RenderCamera;
    class Terrain;
    class Transform;

    // The 64-byte vertex of the terrain, its grass and its baked detail meshes
    // (the renderer's terrain layout).
    struct TerrainVertex
    {
        glm::vec3 position = glm::vec3(0.0f);
        glm::vec3 normal = glm::vec3(0.0f);
        glm::vec3 tangent = glm::vec3(0.0f);
        glm::vec3 bitangent = glm::vec3(0.0f);
        glm::vec2 texcoord0 = glm::vec2(0.0f);
        glm::vec2 texcoord1 = glm::vec2(0.0f);
    };
    static_assert(sizeof(TerrainVertex) == 64, "TerrainVertex is the 64-byte terrain layout");

    // The matrix no real transform produces: bounds computed for it are stale.
    glm::mat4 terrainSentinelMatrix();

    // The process-wide uniforms of the terrain shader, created on first use.
    struct TerrainUniforms
    {
        gfx::UniformHandle textures[5];
        gfx::UniformHandle normals[5];
        gfx::UniformHandle splats[2];
        gfx::UniformHandle textureCount;
        gfx::UniformHandle textureSizes;
        gfx::UniformHandle albedoMap;

        // Creates the uniforms that are still missing, or all of them again
        // after the renderer layer restarted (creation returns the existing
        // handle for a name).
        static TerrainUniforms& get();
    };

    // One call of a renderable's onRender, as the terrain's renderables share it.
    struct TerrainDrawCall
    {
        RenderCamera* camera = nullptr;
        int view = 0;
        std::uint64_t state = 0;
        gfx::ProgramHandle program;
        RenderPath renderPath = RenderPath::Forward;
        const std::function<void()>* callback = nullptr;

        bool overriding() const { return gfx::isValid(program); }

        static TerrainDrawCall of(RenderCamera* camera, int view, std::uint64_t state, gfx::ProgramHandle program,
                                  RenderPath renderPath, const std::function<void()>& callback)
        {
            return {camera, view, state, program, renderPath, &callback};
        }
    };

    // The world box of terrain-space geometry: recomputed from `local` only
    // when the terrain's world matrix differs from `cached` (null and infinite
    // boxes keep their kind).
    AxisAlignedBox terrainWorldBounds(const Terrain* terrain, const AxisAlignedBox& local, AxisAlignedBox& world,
                                      glm::mat4& cached);

    // The draw protocol of the terrain and its vegetation for one material and
    // one piece of geometry: the material's passes (or the override program
    // once), per-light iterations, the pass render state, the material
    // uniforms or the override albedo, then `bind` (geometry and the
    // object's own bindings), the normal matrix, zero skinning and lightmap
    // flags, the callback and the submit. Nothing is drawn when the material
    // or its shader is not loaded or its render path differs.
    void submitTerrainDraw(const TerrainDrawCall& call, Material* material, const glm::mat4& model,
                           const glm::mat3& normalMatrix,
                           const std::function<void(Shader::PassProgram* variant)>& bind);

    // translation(position) x rotation about +y by `rotationDegrees` x uniform scale.
    glm::mat4 terrainPlacement(const glm::vec3& position, float rotationDegrees, float scale);

    // The world position of the camera component behind a render camera (and
    // its transform when asked); false for no camera or another kind.
    bool terrainCameraPosition(RenderCamera* camera, glm::vec3& position, Transform** transform = nullptr);

    // Sets a built-in vec4 uniform of the renderer by name (nothing when absent).
    void setRendererVec4(const char* name, const glm::vec4& value);

    // Brush space (u = size / 2 - x, v = z + size / 2) to terrain-local x, z.
    glm::vec2 brushToLocal(const Terrain& terrain, const glm::vec2& point);
    // Whether a local point lies where vegetation may be placed.
    bool insidePlacementBounds(const Terrain& terrain, float x, float z);
    // The removal tolerance of a stroke: its brush-space span clamped by radius.
    float strokeTolerance(const std::vector<glm::vec2>& points, float radius);
}
