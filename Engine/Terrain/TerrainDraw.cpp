/*
 * Issues the draw calls of the terrain and its vegetation and supplies the uniforms, world boxes,
 * placement matrices and brush geometry around them. A batch first asks drawingTerrain whether it
 * should draw for a camera, which goes through getBounds to the cached world box. Drawing itself
 * runs through submitTerrainDraw, which sets the full state for each pass and light before it
 * submits. The world box cache is keyed on the terrain's matrix, with the sentinel matrix standing
 * for "not computed yet".
 */
#include "Terrain/TerrainDraw.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>

#include <glm/gtc/matrix_transform.hpp>

#include "Assets/Material.h"
#include "Assets/Texture.h"
#include "Components/Transform.h"
#include "Renderer/Camera.h"
#include "Renderer/DrawSubmission.h"
#include "Renderer/ForwardPasses.h"
#include "Renderer/Light.h"
#include "Renderer/Renderer.h"
#include "Terrain/Terrain.h"

namespace GX
{
    glm::mat4 terrainSentinelMatrix()
    {
        glm::mat4 m(0.0f);
        const float big = std::numeric_limits<float>::max();
        m[0][0] = m[1][1] = m[2][2] = m[3][3] = big;
        return m;
    }

    TerrainUniforms& TerrainUniforms::get()
    {
        static TerrainUniforms uniforms;
        // A restarted renderer layer forgets every uniform: make them again.
        if (gfx::isValid(uniforms.textureCount))
        {
            // The name stored under the old handle shows whether it still belongs to this shader.
            // One handle is tested on behalf of the whole set, so the uniforms must be made and
            // dropped together.
            gfx::UniformInfo info;
            gfx::getUniformInfo(uniforms.textureCount, info);
            if (std::string_view(info.name) != "u_textureCount")
                uniforms = TerrainUniforms();
        }
        auto make = [](gfx::UniformHandle& handle, const std::string& name, gfx::UniformType::Enum type,
                       std::uint16_t count) {
            // A handle that is already valid is kept, so after the first call get() only runs
            // through these checks.
            if (!gfx::isValid(handle))
                handle = gfx::createUniform(name.c_str(), type, count);
        };
        for (int i = 0; i < 5; ++i)
        {
            make(uniforms.textures[i], "u_texture" + std::to_string(i), gfx::UniformType::Sampler, 1);
            make(uniforms.normals[i], "u_texture" + std::to_string(i) + "Normal", gfx::UniformType::Sampler, 1);
        }
        for (int j = 0; j < 2; ++j)
            make(uniforms.splats[j], "u_texture" + std::to_string(j) + "Splat", gfx::UniformType::Sampler, 1);
        make(uniforms.textureCount, "u_textureCount", gfx::UniformType::Vec4, 1);
        // The array length matches the five texture slots filled by the loop above.
        make(uniforms.textureSizes, "u_textureSizes", gfx::UniformType::Vec4, 5);
        make(uniforms.albedoMap, "u_albedoMap", gfx::UniformType::Sampler, 1);
        return uniforms;
    }

    void setRendererVec4(const char* name, const glm::vec4& value)
    {
        const gfx::UniformHandle handle = Renderer::getUniform(name);
        if (gfx::isValid(handle))
            gfx::setUniform(handle, &value[0]);
    }

    void submitTerrainDraw(const TerrainDrawCall& call, Material* material, const glm::mat4& model,
                           const glm::mat3& normalMatrix,
                           const std::function<void(Shader::PassProgram* variant)>& bind)
    {
        const bool overriding = call.overriding();
        // With an override program the material may be null or not loaded: shader is then null and
        // the check below does not apply. Without one, passing that check proves that material is
        // not null, which the pass callback relies on.
        Shader* shader = material && material->loaded ? material->getShader() : nullptr;
        if (!overriding && (!shader || !shader->isLoaded() || shader->renderMode != call.renderPath))
            return;
        const std::string defines = material ? material->definesString : std::string();
        const std::vector<Shader::PassProgram*> variants = DrawSubmission::passVariants(shader, defines, overriding);

        DrawSubmission::forEachPassDraw(
            variants, overriding, false,
            [] {
                if (!Renderer::lights.empty())
                    if (Light* mainLight = ForwardPasses::getMainLight())
                        mainLight->setUniforms();
            },
            [&](Shader::PassProgram* variant) {
                // A null variant has no pass of its own, so the caller's state is used unchanged.
                const std::uint64_t drawState = variant ? Shader::Pass::getRenderState(variant, call.state) : call.state;
                gfx::setTransform(&model[0][0]);
                gfx::setState(drawState);
                if (call.callback && *call.callback)
                    (*call.callback)();
                if (!overriding && variant)
                    material->submitUniforms(variant, call.camera);
                else if (overriding)
                    DrawSubmission::bindOverrideAlbedo(material, variant);
                if (bind)
                    bind(variant);
                // Set after bind, so these values win over anything that bind wrote to the same
                // uniforms.
                const gfx::UniformHandle normal = Renderer::getUniform("u_normalMatrix");
                if (gfx::isValid(normal))
                    gfx::setUniform(normal, &normalMatrix[0][0]);
                setRendererVec4("u_skinned", glm::vec4(0.0f));
                setRendererVec4("u_hasLightMap", glm::vec4(0.0f));
                // Copied because call is const and each pass puts its own program here; the
                // override program goes through untouched.
                gfx::ProgramHandle program = call.program;
                if (!overriding)
                    program.idx = variant ? variant->program : gfx::kInvalidHandle;
                // The flag drops the state and bindings with the submit, which is why every
                // iteration sets all of them again.
                gfx::submit(gfx::ViewId(call.view), program, 0, GFX_DISCARD_ALL);
            });
    }

    AxisAlignedBox terrainWorldBounds(const Terrain* terrain, const AxisAlignedBox& local, AxisAlignedBox& world,
                                      glm::mat4& cached)
    {
        const glm::mat4 matrix = terrain ? terrain->getWorldMatrix() : glm::mat4(1.0f);
        // Only the matrix is compared. Whoever changes the local box must also reset cached to the
        // sentinel, or the old world box is returned.
        if (matrix != cached)
        {
            world = local;
            if (world.isFinite())
                world.transform(matrix);
            cached = matrix;
        }
        return world;
    }

    glm::mat4 terrainPlacement(const glm::vec3& position, float rotationDegrees, float scale)
    {
        // A point is scaled first, then turned, then moved. With position (10, 0, 0), 90 degrees
        // and scale 2, the point (1, 0, 0) becomes (2, 0, 0), then (0, 0, -2), then (10, 0, -2).
        glm::mat4 m = glm::translate(glm::mat4(1.0f), position);
        m = glm::rotate(m, glm::radians(rotationDegrees), glm::vec3(0.0f, 1.0f, 0.0f));
        return glm::scale(m, glm::vec3(scale));
    }

    bool terrainCameraPosition(RenderCamera* renderCamera, glm::vec3& position, Transform** transform)
    {
        auto* camera = renderCamera ? renderCamera->asCamera() : nullptr;
        // On failure neither output is written, so the caller's initial values stay.
        if (!camera || !camera->getTransform())
            return false;
        position = camera->getTransform()->getPosition();
        if (transform)
            *transform = camera->getTransform();
        return true;
    }

    // ---- Vegetation batches

    TerrainBatch::TerrainBatch() : cachedWorldMatrix(terrainSentinelMatrix()) {}

    AxisAlignedBox TerrainBatch::getBounds(bool world)
    {
        if (!world)
            return localBounds;
        return terrainWorldBounds(owner(), localBounds, worldBounds, cachedWorldMatrix);
    }

    bool TerrainBatch::checkLayerMask(const std::bitset<32>& mask)
    {
        Terrain* terrain = owner();
        return terrain && terrain->checkLayerMask(mask);
    }

    // The member pointers let each kind of vegetation pass its own switch and distance. Null means
    // that nothing is to be drawn.
    Terrain* TerrainBatch::drawingTerrain(RenderCamera* camera, bool Terrain::*drawFlag, float Terrain::*drawDistance)
    {
        Terrain* terrain = owner();
        if (!terrain || !(terrain->*drawFlag) || !terrain->isVisible())
            return nullptr;
        glm::vec3 eye(0.0f);
        // Without a camera position no distance can be measured, so the batch is drawn.
        if (!terrainCameraPosition(camera, eye))
            return terrain;
        const AxisAlignedBox box = getBounds(true);
        if (box.isNull())
            return nullptr;
        // An infinite box has no usable distance and counts as in range.
        if (box.isInfinite() || box.intersectsSphere(eye, terrain->*drawDistance))
            return terrain;
        return nullptr;
    }

    glm::vec2 brushToLocal(const Terrain& terrain, const glm::vec2& point)
    {
        // For size 512, half is 256: the brush point (256, 256) is the local origin and (0, 0)
        // becomes (256, -256), since x runs against u.
        const float half = float(terrain.getSize()) / 2.0f;
        return glm::vec2(half - point.x, point.y - half);
    }

    bool insidePlacementBounds(const Terrain& terrain, float x, float z)
    {
        const float w = float(terrain.getWorldSize());
        const float cell = w / float(std::max(terrain.getSize(), 1));
        // For a world size of 100 and a size of 50, cell is 2 and margin is 48, so x may run from
        // -48 to 50 and z from -50 to 48. The max above keeps a size of zero from dividing by
        // zero.
        const float margin = (w - cell - 2.0f) / 2.0f;
        return x >= -margin && x <= w / 2.0f && z >= -w / 2.0f && z <= margin;
    }

    float strokeTolerance(const std::vector<glm::vec2>& points, float radius)
    {
        float minU = std::numeric_limits<float>::max(), minV = minU;
        float maxU = std::numeric_limits<float>::lowest(), maxV = maxU;
        for (const glm::vec2& p : points)
        {
            minU = std::min(minU, p.x);
            minV = std::min(minV, p.y);
            maxU = std::max(maxU, p.x);
            maxV = std::max(maxV, p.y);
        }
        // The points (10, 20) and (30, 24) give 24 - 10 = 14, so a radius of 5 stays 5 and a
        // radius of 20 becomes 14.
        const float span = std::min(maxU, maxV) - std::min(minU, minV);
        // A single point has span 0 and an empty stroke a negative one; both yield 0. The negated
        // test also catches NaN, and it keeps the upper limit of the clamp below from falling
        // under the lower one.
        if (!(span > 0.0f))
            return 0.0f;
        return std::clamp(radius, 0.0f, span);
    }
}
