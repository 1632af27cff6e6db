// Particle drawing: one quad per particle in dynamic buffers, one draw per pass.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Assets/Material.h"
#include "Assets/Shader.h"
#include "Components/Transform.h"
#include "Core/GameObject.h"
#include "Math/Mathf.h"
#include "Particles/ParticleSystem.h"
#include "Renderer/Camera.h"
#include "Renderer/DrawSubmission.h"
#include "Renderer/ForwardPasses.h"
#include "Renderer/Light.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/Renderer.h"

namespace GX
{
    namespace
    {
        // value × 255 (in float) truncated to 32 bits: saturating beyond the range, NaN as 0.
        std::int32_t channelBits(float value)
        {
            const float scaled = value * 255.0f;
            if (std::isnan(scaled))
                return 0;
            // Converting an out-of-range float to an integer is undefined in C++, hence the tests
            // before the cast. 2^31 is already one past the maximum, so it's included here, while
            // -2^31 still fits and is excluded below.
            if (scaled >= 2147483648.0f)
                return std::numeric_limits<std::int32_t>::max();
            if (scaled < -2147483648.0f)
                return std::numeric_limits<std::int32_t>::min();
            return std::int32_t(scaled);
        }

        bool hasNaN(const glm::vec3& v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }

        void setVec4(const char* name, const glm::vec4& value)
        {
            // A uniform without a valid handle is skipped silently.
            const gfx::UniformHandle handle = Renderer::getUniform(name);
            if (gfx::isValid(handle))
                gfx::setUniform(handle, &value[0]);
        }
    }

    // Red goes in the lowest byte and alpha in the highest, with fractions cut off. (1, 0.5, 0, 1)
    // gives the bytes 255, 127, 0, 255, which is 0xFF007FFF.
    std::uint32_t ParticleEmitter::packColor(const glm::vec4& color)
    {
        // The usual case: every channel in 0..1, one byte each.
        if (color.r >= 0.0f && color.r <= 1.0f && color.g >= 0.0f && color.g <= 1.0f && color.b >= 0.0f &&
            color.b <= 1.0f && color.a >= 0.0f && color.a <= 1.0f)
            return std::uint32_t(color.r * 255.0f) | std::uint32_t(color.g * 255.0f) << 8 |
                   std::uint32_t(color.b * 255.0f) << 16 | std::uint32_t(color.a * 255.0f) << 24;
        // Reached when a channel is outside 0..1 or NaN. Nothing is clamped to a byte, so high
        // bits run into the next channels: red 2 becomes 510, or 0x1FE, leaving 0xFE in red's byte
        // and setting the lowest bit of green's. The unsigned type keeps the shifts of negative
        // values well defined.
        const std::uint32_t r = std::uint32_t(channelBits(color.r));
        const std::uint32_t g = std::uint32_t(channelBits(color.g));
        const std::uint32_t b = std::uint32_t(channelBits(color.b));
        const std::uint32_t a = std::uint32_t(channelBits(color.a));
        return ((((a << 8) | b) << 8 | g) << 8) | r;
    }

    // Both grid sizes must be above zero, as they are divisors; buildQuads checks this before
    // calling. The four results follow the corner order used there.
    void ParticleEmitter::sheetCoordinates(float frame, const glm::vec2& gridSize, glm::vec2 (&uv)[4])
    {
        const float gx = gridSize.x;
        const float gy = gridSize.y;
        // The ceiling picks the band; the sheet is sampled with repeat addressing.
        const int row = int(std::ceil(frame / gx));
        // Can be negative, which repeat addressing absorbs. Frame 5 on a 4 by 4 sheet gives row 2
        // and column 6 - 8 = -2, so u runs from -0.75 to -0.5, sampled as 0.25 to 0.5, and v from
        // 0.5 to 0.75.
        const int col = int(float(int(frame + 1.0f)) - gx * float(row));
        const float uRight = float(col) / gx;
        const float uLeft = uRight - 1.0f / gx;
        const float vA = 1.0f - float(row) / gy;
        const float vB = vA + 1.0f / gy;
        uv[0] = glm::vec2(uRight, vA);
        uv[1] = glm::vec2(uRight, vB);
        uv[2] = glm::vec2(uLeft, vB);
        uv[3] = glm::vec2(uLeft, vA);
    }

    bool ParticleEmitter::isTransparent() { return MeshRenderer::isMaterialTransparent(material); }

    // Can be called repeatedly: the handles are reset after destruction, so a second call finds
    // nothing to destroy.
    void ParticleEmitter::destroyBuffers()
    {
        if (gfx::isValid(vertexBuffer))
            gfx::destroy(vertexBuffer);
        if (gfx::isValid(indexBuffer))
            gfx::destroy(indexBuffer);
        vertexBuffer = gfx::DynamicVertexBufferHandle();
        indexBuffer = gfx::DynamicIndexBufferHandle();
        // Swapping with an empty vector gives the memory back, which clear() would not.
        std::vector<ParticleVertex>().swap(vertices);
        std::vector<std::uint32_t>().swap(indices);
        vertexCount = 0;
        indexCount = 0;
    }

    void ParticleEmitter::createBuffers()
    {
        // The old buffers go first, since the handles are about to be overwritten.
        destroyBuffers();
        const std::size_t n = particles.size();
        vertexCount = std::uint32_t(4 * n);
        indexCount = std::uint32_t(6 * n);
        vertices.assign(vertexCount, ParticleVertex());
        indices.resize(indexCount);
        // The index pattern depends only on the count.
        for (std::uint32_t k = 0; k < n; ++k)
        {
            // Two triangles share the diagonal from corner 0 to corner 2. The third particle has
            // base 8 and gets 8, 9, 10 and 8, 10, 11.
            std::uint32_t* quad = &indices[6 * std::size_t(k)];
            const std::uint32_t base = 4 * k;
            quad[0] = base;
            quad[1] = base + 1;
            quad[2] = base + 2;
            quad[3] = base;
            quad[4] = base + 2;
            quad[5] = base + 3;
        }
        // The vertex data is uploaded as raw ParticleVertex structs, so the layout's stride must
        // match their size. Otherwise the handles stay invalid and onRender stops before drawing.
        // The counts are already set, so buildQuads tries again only when the particle count
        // changes.
        if (vertexCount == 0 || Renderer::layouts.particle.getStride() != sizeof(ParticleVertex))
            return;
        vertexBuffer = gfx::createDynamicVertexBuffer(vertexCount, Renderer::layouts.particle, GFX_BUFFER_NONE);
        indexBuffer = gfx::createDynamicIndexBuffer(indexCount, GFX_BUFFER_INDEX32);
    }

    // Turns the particles into quads for one camera and recomputes the bounds from their corners.
    // The vertices are in the emitter's simulation space; onRender supplies the matching model
    // matrix.
    void ParticleEmitter::buildQuads(RenderCamera* renderCamera)
    {
        glm::quat q0(1.0f, 0.0f, 0.0f, 0.0f);
        auto* camera = renderCamera ? renderCamera->asCamera() : nullptr;
        if (camera && camera->getTransform() && renderType == ParticleRenderType::Billboard)
        {
            const glm::quat& view = camera->getTransform()->getRotation();
            const glm::vec3 up = glm::normalize(rotateVector(view, glm::vec3(0.0f, 1.0f, 0.0f)));
            const glm::vec3 forward = glm::normalize(rotateVector(view, glm::vec3(0.0f, 0.0f, 1.0f)));
            // The right-handed look-at turns local -Z to the given direction, so passing -forward
            // lays the quad's X and Y axes in the camera's image plane.
            q0 = glm::quatLookAtRH(-forward, up);
            Transform* owner = system && system->getGameObject() ? system->getGameObject()->getTransform() : nullptr;
            // The model matrix will apply the owner's rotation to local-space vertices.
            // Multiplying by its inverse here cancels that, so the quad still faces the camera.
            if (simulationSpace == ParticleSimulationSpace::Local && owner)
                q0 = inverseQuaternion(owner->getRotation()) * q0;
        }

        // Indices depend on the count alone, so buffers are kept while it is unchanged; the
        // vertices are rewritten below on every call.
        if (std::size_t(vertexCount) != 4 * particles.size())
            createBuffers();
        bounds.setNull();

        // A grid size of zero would make sheetCoordinates divide by zero; such an emitter shows
        // the whole texture instead.
        const bool sheet = animated && animationGridSize.x > 0.0f && animationGridSize.y > 0.0f;
        const bool bottom = origin == ParticleOrigin::Bottom;
        glm::vec2 uv[4] = {glm::vec2(0, 0), glm::vec2(0, 1), glm::vec2(1, 1), glm::vec2(1, 0)};
        const glm::quat identity(1.0f, 0.0f, 0.0f, 0.0f);
        // Shared by all unrotated particles, which saves a conversion for each of them.
        const glm::mat3 baseAxes = glm::mat3_cast(q0);
        const float inf = std::numeric_limits<float>::infinity();
        // Starts inside out, so the first valid corner replaces both limits.
        glm::vec3 lo(inf), hi(-inf);
        bool any = false;

        for (std::size_t i = 0; i < particles.size(); ++i)
        {
            const Particle& p = particles[i];
            // Half the size, so size 2 puts the corners 1 away from the centre along each axis. A
            // negative or NaN size gives 0, and the quad collapses to a point.
            const float h = std::max(0.0f, p.size) * 0.5f;
            // q applied to (±h, ±h, 0) is ±h along its first two axes.
            const glm::mat3 axes = p.rotation == identity ? baseAxes : glm::mat3_cast(q0 * p.rotation);
            const glm::vec3 ax = axes[0] * h;
            const glm::vec3 ay = axes[1] * h;
            glm::vec3 centre = p.position;
            if (bottom)
            {
                // Moves the centre half a size along the direction, so that the particle's
                // position marks the quad's base: size 2 with direction (0, 3, 0) shifts it up by
                // 1. A zero direction divides to NaN and is treated as no shift.
                glm::vec3 d = p.direction / std::sqrt(glm::dot(p.direction, p.direction));
                for (int c = 0; c < 3; ++c)
                    if (std::isnan(d[c]))
                        d[c] = 0.0f;
                centre += d * h;
            }
            // Goes round the quad in the order that the index pattern and the uv array rely on.
            const glm::vec3 corners[4] = {centre - ax - ay, centre - ax + ay, centre + ax + ay, centre + ax - ay};
            if (sheet)
                sheetCoordinates(p.animationFrame, animationGridSize, uv);
            const std::uint32_t color = packColor(p.color);
            ParticleVertex* out = &vertices[4 * i];
            for (int j = 0; j < 4; ++j)
            {
                const glm::vec3& c = corners[j];
                out[j].x = c.x;
                out[j].y = c.y;
                out[j].z = c.z;
                out[j].u = uv[j].x;
                out[j].v = uv[j].y;
                out[j].color = color;
                // A NaN corner is still written to the buffer but kept out of the bounds, which it
                // could otherwise corrupt.
                if (!hasNaN(c))
                {
                    lo = glm::min(lo, c);
                    hi = glm::max(hi, c);
                    any = true;
                }
            }
        }
        // With no usable corner the limits are still infinite, so the bounds stay null.
        if (any)
            bounds.setExtents(lo, hi);
    }

    // Rebuilds and uploads the quads on each call, since billboards depend on the camera, then
    // draws them once per pass. A valid program means an override draw, which goes ahead without a
    // loaded material or a matching render path.
    void ParticleEmitter::onRender(RenderCamera* camera, int view, std::uint64_t state, gfx::ProgramHandle program,
                                   RenderPath renderPath, std::function<void()> callback)
    {
        GameObject* object = system ? system->getGameObject() : nullptr;
        if (!playing || !object || !object->getActive() || !system->getEnabled() || particles.empty())
            return;

        Transform* owner = object->getTransform();
        // World-space particles already have world positions, so they get the identity.
        const glm::mat4 model = simulationSpace == ParticleSimulationSpace::Local && owner
                                    ? owner->getTransformMatrix()
                                    : glm::mat4(1.0f);
        const bool overriding = gfx::isValid(program);
        const glm::mat3 normalMatrix = overriding ? glm::mat3(1.0f) : glm::mat3(model);

        // Runs before the shader checks, so the bounds are refreshed even when nothing is drawn
        // afterwards.
        buildQuads(camera);

        if (vertexCount > 0 && gfx::isValid(vertexBuffer) && gfx::isValid(indexBuffer))
        {
            gfx::update(vertexBuffer, 0,
                        gfx::copy(vertices.data(), std::uint32_t(vertices.size() * sizeof(ParticleVertex))));
            gfx::update(indexBuffer, 0,
                        gfx::copy(indices.data(), std::uint32_t(indices.size() * sizeof(std::uint32_t))));
        }
        // Covers buffers that createBuffers declined to make.
        if (!gfx::isValid(vertexBuffer) || !gfx::isValid(indexBuffer))
            return;

        Shader* shader = material && material->loaded ? material->getShader() : nullptr;
        // An emitter is drawn only in the call for its shader's own path, so calls for other paths
        // leave here.
        if (!overriding && (!shader || !shader->isLoaded() || shader->renderMode != renderPath))
            return;
        const std::string defines = material ? material->definesString : std::string();
        const std::vector<Shader::PassProgram*> variants = DrawSubmission::passVariants(shader, defines, overriding);

        DrawSubmission::forEachPassDraw(
            variants, overriding, false,
            [overriding] {
                // Override draws skip the main light's uniforms, and so does a scene without a
                // main light.
                if (!overriding)
                    if (Light* mainLight = ForwardPasses::getMainLight())
                        mainLight->setUniforms();
            },
            [&](Shader::PassProgram* variant) {
                // Without a variant, as an override draw may have, the caller's state is used
                // unchanged.
                const std::uint64_t drawState = variant ? Shader::Pass::getRenderState(variant, state) : state;
                gfx::setTransform(&model[0][0]);
                gfx::setVertexBuffer(0, vertexBuffer);
                gfx::setIndexBuffer(indexBuffer);
                gfx::setState(drawState);
                // The material can't be null in this branch: a draw without override got past the
                // shader check, and the shader came from the material. In the override branch it
                // may be null.
                if (!overriding && variant)
                    material->submitUniforms(variant, camera);
                else if (overriding)
                    DrawSubmission::bindOverrideAlbedo(material, variant);
                const gfx::UniformHandle normalUniform = Renderer::getUniform("u_normalMatrix");
                if (gfx::isValid(normalUniform))
                    gfx::setUniform(normalUniform, &normalMatrix[0][0]);
                setVec4("u_skinned", glm::vec4(0.0f));
                DrawSubmission::submit(view, gfx::TextureHandle{}, callback, overriding, program, variant);
            });
    }
}
