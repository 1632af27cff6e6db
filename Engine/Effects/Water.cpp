/*
 * Draws water as a flat grid with its own material and, when reflections are on, first renders the
 * mirrored scene into an off-screen target that the surface shader samples. onRender is the entry
 * point: it decides whether this water may reflect, runs renderReflection, then drawSurface.
 * renderReflection stores the mirrored matrices and eye in members, which setReflectionUniforms
 * reads during the nested draws and drawSurface reads afterwards, so that order matters. The grid
 * is rebuilt when the size changes; the target is made on attach and remade on a change of screen
 * size or quality. A non-null reflectionTransform marks that a target exists.
 */
#include "Effects/Water.h"

#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "Assets/Material.h"
#include "Assets/Shader.h"
#include "Assets/Texture.h"
#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/Hash.h"
#include "Renderer/Camera.h"
#include "Renderer/DrawSubmission.h"
#include "Renderer/Environment.h"
#include "Renderer/ForwardPasses.h"
#include "Renderer/Light.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/PassUniforms.h"
#include "Renderer/Primitives.h"
#include "Renderer/RenderTexture.h"
#include "Renderer/Renderer.h"

namespace GX
{
    // Each row gives a sampler name, a file under the built-in resources folder and a texture
    // stage. The constructor binds them, and scene loading walks the same table to put back
    // textures that a record left empty.
    const std::array<Water::BuiltinTexture, 5> Water::builtinTextures = {{
        {"_NormalTexture", "Water/water_normal.png", 1},
        {"_HeightTexture", "Water/water_height.png", 2},
        {"_FoamTexture", "Water/foam.png", 3},
        {"_ShoreTexture", "Water/foam_shore.png", 4},
        {"_CausticsTex", "Water/caustics.png", 5},
    }};

    namespace
    {
        // The value goes on the diagonal and zero elsewhere. An ordinary world matrix has 1 in its
        // last corner, so it differs from this one and the next getBounds has to compute the world
        // box.
        glm::mat4 sentinelMatrix()
        {
            return glm::mat4(std::numeric_limits<float>::max());
        }

        bool objectActive(GameObject* object)
        {
            return object && object->getEnabled() && object->getActive();
        }

        // True when clip-space depth runs from -1 to 1, false when it runs from 0 to 1. Absent
        // caps count as the latter.
        bool homogeneousDepth()
        {
            const gfx::Caps* caps = gfx::getCaps();
            return caps && caps->homogeneousDepth;
        }

        // Zero gives 0, not a side. A clip plane with no x or y tilt then picks the middle of the
        // far plane's extent on that axis in obliqueProjection.
        float signOf(float v)
        {
            return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
        }

        template <typename Handle>
        void destroyHandle(Handle& handle)
        {
            if (gfx::isValid(handle))
                gfx::destroy(handle);
            handle = Handle{};
        }

        // The reflection's geometry and forward passes: depth written and
        // tested, the mirrored winding culled and taken as the front (so
        // two-sided shading keeps the normals of the faces seen).
        constexpr std::uint64_t reflectionState = GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A | GFX_STATE_WRITE_Z |
                                                  GFX_STATE_DEPTH_TEST_LEQUAL | GFX_STATE_CULL_CCW |
                                                  GFX_STATE_FRONT_CCW;
        // Point sampling makes the light and combine passes read exact texels; a depth blended
        // from two surfaces would belong to neither.
        constexpr std::uint64_t targetFlags = GFX_TEXTURE_RT | GFX_SAMPLER_U_CLAMP | GFX_SAMPLER_V_CLAMP |
                                              GFX_SAMPLER_MIN_POINT | GFX_SAMPLER_MAG_POINT | GFX_SAMPLER_MIP_POINT;
    }

    Water::Water() : cachedMatrix(sentinelMatrix())
    {
        castShadows = false;
        renderQueue = RenderQueue::Water;
        Engine* engine = Engine::getSingleton();
        // With no built-in folder the material is still created, but without shader or textures,
        // and onRender then draws nothing unless it is given a program.
        const std::string builtin = engine->builtinResourcesPath;
        Shader* shader = builtin.empty() ? nullptr : Shader::load(builtin, shaderName);
        material = Material::create(engine->assetsPath, generateUUID());
        // The owner deletes the material; the plain pointer beside it is for use and must be
        // changed together with it, as setMaterial does.
        materialOwner.reset(material);
        if (shader)
            material->setShader(shader);
        for (const BuiltinTexture& t : builtinTextures)
        {
            Texture* texture = builtin.empty() ? nullptr : Texture::load(builtin, t.file);
            material->setUniformSampler2D(t.sampler, {t.stage, texture});
        }
        // The shader samples the reflection only with the define on; reflections start on.
        material->setUniformBool("USE_REFLECTIONS", reflections, true);
        material->load();
        reflectionSampler = gfx::createUniform("u_reflectionTexture", gfx::UniformType::Sampler);
        reflectionVPUniform = gfx::createUniform("u_waterReflectionVP", gfx::UniformType::Mat4);
        reflectionInfoUniform = gfx::createUniform("u_waterReflectionInfo", gfx::UniformType::Vec4);
        // drawSurface binds the reflection by hand at this stage, so the number has to be read
        // again whenever the material changes.
        reflectionSamplerStage = material->getUniformSampler2D("u_reflectionTexture").stage;
        createMesh();
    }

    Water::~Water()
    {
        destroyReflectionTarget();
        destroyMesh();
        destroyHandle(reflectionSampler);
        destroyHandle(reflectionVPUniform);
        destroyHandle(reflectionInfoUniform);
        materialOwner.reset(nullptr);
        material = nullptr;
        // Covers a water destroyed while still attached, which would otherwise leave a dangling
        // pointer in the renderer's list.
        Renderer::removeRenderable(this);
    }

    void Water::onAttach()
    {
        Component::onAttach();
        transform = gameObject ? gameObject->getTransform() : nullptr;
        Renderer::addRenderable(this);
        // Reflections start on, yet the constructor allocates no target, so the first one is
        // usually made here. If setReflections already made one, the call does nothing.
        if (reflections)
            createReflectionTarget();
    }

    void Water::onDetach()
    {
        Component::onDetach();
        Renderer::removeRenderable(this);
        if (reflections)
            destroyReflectionTarget();
    }

    Component* Water::onClone()
    {
        auto* copy = new Water();
        // The fields are assigned directly because setReflections and setReflectionsQuality could
        // allocate a target for a copy that is not attached yet; onAttach makes it later.
        copy->setEnabled(getEnabled());
        copy->reflectSkybox = reflectSkybox;
        copy->reflectObjects = reflectObjects;
        copy->reflectionsDistance = reflectionsDistance;
        copy->reflectionsQuality = reflectionsQuality;
        copy->reflections = reflections;
        // The constructor has already built a grid of the default size, so it is rebuilt only for
        // a different one. The size needs no range check, as it comes from an existing water.
        if (copy->size != size)
        {
            copy->size = size;
            copy->destroyMesh();
            copy->createMesh();
        }
        // The clone gets its own identifier and so its own cache key. setMaterial also releases
        // the material that the copy's constructor made.
        if (material)
            copy->setMaterial(material->clone(generateUUID()));
        return copy;
    }

    void Water::setMaterial(Material* value)
    {
        if (value == material)
            return;
        // Takes ownership of the new material and deletes the old one if the asset cache still
        // holds it, so a material shared with another owner must not be passed in. Null is
        // accepted and stops the drawing.
        materialOwner.reset(value);
        material = value;
        if (material)
            reflectionSamplerStage = material->getUniformSampler2D("u_reflectionTexture").stage;
    }

    void Water::onScreenResized(int, int)
    {
        // The new size is taken from Renderer::width and height, not from the arguments, so those
        // must be up to date before this call. A water without a target has nothing to resize.
        if (!reflectionTransform)
            return;
        destroyReflectionTarget();
        createReflectionTarget();
    }

    void Water::setSize(int value)
    {
        // Values out of range are ignored, not clamped. An accepted value rebuilds the grid even
        // when it equals the current size.
        if (value < minimumSize || value > maximumSize)
            return;
        size = value;
        destroyMesh();
        createMesh();
    }

    void Water::setReflections(bool value)
    {
        reflections = value;
        // The define and the target change together: the define selects the shader variant that
        // samples the reflection, the target supplies the picture.
        if (material)
            material->setUniformBool("USE_REFLECTIONS", value, true);
        if (value)
            createReflectionTarget();
        else
            destroyReflectionTarget();
    }

    void Water::setReflectionsQuality(int value)
    {
        // Kept even while reflections are off, so that the next target is made with it.
        reflectionsQuality = value;
        if (!reflections)
            return;
        destroyReflectionTarget();
        createReflectionTarget();
    }

    bool Water::checkLayerMask(const std::bitset<32>& mask)
    {
        return layerInMask(gameObject, mask);
    }

    bool Water::isTransparent()
    {
        return MeshRenderer::isMaterialTransparent(material);
    }

    AxisAlignedBox Water::getBounds(bool world)
    {
        if (!world)
            return localBounds;
        // Before onAttach the cached transform is null, so the owner is asked; with no owner the
        // local box is returned.
        Transform* t = transform ? transform : (gameObject ? gameObject->getTransform() : nullptr);
        if (!t)
            return localBounds;
        const glm::mat4 matrix = t->getTransformMatrix();
        if (matrix != cachedMatrix)
        {
            // Starts again from the local box on each change. Transforming the previous world box
            // would make it grow with every rotation.
            worldBounds = localBounds;
            worldBounds.transform(matrix);
            cachedMatrix = matrix;
        }
        return worldBounds;
    }

    // ---- Grid

    void Water::createMesh()
    {
        // Expects no live mesh, because the buffer handles are overwritten at the end; callers run
        // destroyMesh first. With n = 10 there are 100 vertices and room for 600 indices, of which
        // the 9 by 9 cells use 486.
        const int n = size;
        const std::size_t count = std::size_t(n) * std::size_t(n);
        vertices.assign(count, WaterVertex());
        indices.assign(6 * count, 0u);
        // The local box is about to change, so the world box cached for the old grid must not be
        // reused even if the transform stays the same.
        cachedMatrix = sentinelMatrix();
        // Starting from half a unit each way gives the box height, although every grid point lies
        // at y = 0.
        localBounds = AxisAlignedBox(glm::vec3(-0.5f), glm::vec3(0.5f));

        // The grid is centred on vertex n / 2. With n = 10, x runs from 5d down to -4d and z from
        // -5d to 4d, which is nine steps across.
        const float d = gridExtent / float(n);
        const int half = n / 2;
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k)
            {
                WaterVertex& v = vertices[std::size_t(j) * std::size_t(n) + std::size_t(k)];
                // The point (x, 0, z) turned half a turn about Z.
                v.position = glm::vec3(-float(k - half) * d, 0.0f, float(j - half) * d);
                // Coordinates sit at cell centres: with n = 10 they go from 0.05 to 0.95 and never
                // touch the texture's border.
                v.texCoord = glm::vec2((float(k) + 0.5f) / float(n), (float(j) + 0.5f) / float(n));
                localBounds.mergePoint(v.position);
            }
        localBounds.mergePoint(glm::vec3(0.0f, 0.1f, 0.0f));

        std::size_t used = 0;
        for (int j = 0; j + 1 < n; ++j)
            for (int k = 0; k + 1 < n; ++k)
            {
                const std::uint32_t e = std::uint32_t(n * j + k);
                const std::uint32_t un = std::uint32_t(n);
                // Both triangles wind so that their cross product points to +Y, despite the
                // negated x. With n = 10 the first cell gives 1, 10, 0 and 11, 10, 1.
                const std::uint32_t tri[6] = {e + 1, e + un, e, e + un + 1, e + un, e + 1};
                for (std::uint32_t index : tri)
                    indices[used++] = index;
            }
        vertexCount = std::uint32_t(count);
        indexCount = std::uint32_t(used);

        // Nothing is averaged: a vertex keeps what the last triangle touching it wrote. As the
        // grid is flat, each triangle yields the same normal, +Y.
        for (std::size_t i = 0; i + 2 < used; i += 3)
        {
            WaterVertex& v0 = vertices[indices[i]];
            WaterVertex& v1 = vertices[indices[i + 1]];
            WaterVertex& v2 = vertices[indices[i + 2]];
            const glm::vec3 normal = glm::normalize(glm::cross(v1.position - v0.position, v2.position - v0.position));
            glm::vec3 t = v1.position != v0.position ? v1.position - v0.position : v2.position - v0.position;
            const float du = v1.texCoord.x - v0.texCoord.x;
            // Dividing by the change in u turns the edge towards growing u. For an edge (d, 0, 0)
            // with u falling by 1/n the tangent becomes -X, since x decreases as k rises.
            if (du != 0.0f)
                t /= du;
            // Removes the part along the normal so that the tangent lies in the surface before it
            // is normalized.
            t = glm::normalize(t - normal * glm::dot(normal, t));
            const glm::vec3 bitangent = glm::normalize(glm::cross(t, normal));
            for (WaterVertex* v : {&v0, &v1, &v2})
            {
                v->normal = normal;
                v->tangent = t;
                v->bitangent = bitangent;
            }
        }

        // The vertex layout must match the struct byte for byte. Otherwise no buffers are made and
        // drawSurface returns early on the invalid handles.
        if (Renderer::layouts.water.getStride() != sizeof(WaterVertex) || vertexCount == 0 || indexCount == 0)
            return;
        vertexBuffer = gfx::createVertexBuffer(
            gfx::copy(vertices.data(), std::uint32_t(vertexCount * sizeof(WaterVertex))), Renderer::layouts.water);
        // Indices are 32-bit because a grid of 257 points a side already has 66049 vertices, more
        // than 16 bits can address.
        indexBuffer = gfx::createIndexBuffer(
            gfx::copy(indices.data(), std::uint32_t(indexCount * sizeof(std::uint32_t))), GFX_BUFFER_INDEX32);
    }

    void Water::destroyMesh()
    {
        destroyHandle(vertexBuffer);
        destroyHandle(indexBuffer);
        // Swapping with an empty vector frees the memory, which clear would keep reserved.
        std::vector<WaterVertex>().swap(vertices);
        std::vector<std::uint32_t>().swap(indices);
        vertexCount = 0;
        indexCount = 0;
    }

    // ---- Reflection target

    glm::ivec2 Water::reflectionTargetSize(int screenWidth, int screenHeight, int quality)
    {
        // Quality 0 is a quarter, 1 a half and any other value the full size: 1920 by 1080 becomes
        // 480 by 270 at quality 0. Fractions are cut off, and the lower limit keeps a minimized
        // window from asking for an empty texture.
        const float scale = quality == 0 ? 0.25f : (quality == 1 ? 0.5f : 1.0f);
        const int w = int(float(screenWidth) * scale);
        const int h = int(float(screenHeight) * scale);
        return glm::ivec2(std::max(w, minimumTargetSize), std::max(h, minimumTargetSize));
    }

    void Water::createReflectionTarget()
    {
        // An existing target is left alone whatever its size, so a change of size or quality has
        // to destroy it first.
        if (reflectionTransform)
            return;
        const glm::ivec2 extent = reflectionTargetSize(Renderer::width, Renderer::height, reflectionsQuality);
        // Without support nothing is allocated, reflectionTargetValid stays false and the water is
        // drawn without a reflection.
        if (!Camera::isHdrTargetSupported(extent.x, extent.y))
            return;
        reflectionTransform = new Transform();
        reflectionTexture = new RenderTexture(extent.x, extent.y, false, gfx::TextureFormat::RGBA16F);
        const auto w = std::uint16_t(extent.x), h = std::uint16_t(extent.y);
        // The order is a contract with the passes in renderReflection: albedo, normal, mra, light
        // map, then depth with stencil.
        const gfx::TextureFormat::Enum formats[5] = {gfx::TextureFormat::RGBA16F, gfx::TextureFormat::BGRA8,
                                                     gfx::TextureFormat::BGRA8, gfx::TextureFormat::BGRA8,
                                                     gfx::TextureFormat::D24S8};
        for (int i = 0; i < 5; ++i)
            gBufferTextures[std::size_t(i)] = gfx::createTexture2D(w, h, false, 1, formats[i], targetFlags);
        // The last argument hands the textures to the frame buffer, which destroys them with
        // itself; destroyReflectionTarget depends on this.
        gBufferFrameBuffer = gfx::createFrameBuffer(5, gBufferTextures.data(), true);
        lightTexture = gfx::createTexture2D(w, h, false, 1, gfx::TextureFormat::RGBA16F, targetFlags);
        lightFrameBuffer = gfx::createFrameBuffer(1, &lightTexture, true);
        // A partial failure is undone as a whole, so no half-built target remains and the null
        // reflectionTransform lets a later call try again.
        if (!gfx::isValid(gBufferFrameBuffer) || !gfx::isValid(lightFrameBuffer) || !reflectionTexture->isValid())
        {
            Debug::log("Water HDR reflection target allocation failed", Debug::Error, true);
            destroyReflectionTarget();
        }
    }

    void Water::destroyReflectionTarget()
    {
        delete reflectionTransform;
        reflectionTransform = nullptr;
        delete reflectionTexture;
        reflectionTexture = nullptr;
        // A valid frame buffer owns its textures, so destroying them here as well would release
        // them twice. They are destroyed one by one only when the frame buffer could not be made.
        if (gfx::isValid(gBufferFrameBuffer))
            gfx::destroy(gBufferFrameBuffer);
        else
            for (gfx::TextureHandle& texture : gBufferTextures)
                destroyHandle(texture);
        gBufferFrameBuffer = {};
        gBufferTextures.fill(gfx::TextureHandle{});
        if (gfx::isValid(lightFrameBuffer))
            gfx::destroy(lightFrameBuffer);
        else
            destroyHandle(lightTexture);
        lightFrameBuffer = {};
        lightTexture = {};
    }

    bool Water::reflectionTargetValid() const
    {
        return reflectionTransform && reflectionTexture && reflectionTexture->isValid() &&
               gfx::isValid(gBufferFrameBuffer) && gfx::isValid(lightFrameBuffer);
    }

    // ---- Matrices

    glm::mat4 Water::mirrorMatrix(const glm::vec3& n, const glm::vec3& p)
    {
        // Reflection in the plane through p with normal n, which must have unit length. For n =
        // (0, 1, 0) and p.y = 3 it maps y to 6 - y, so a point at 5 lands at 1. It also flips the
        // winding, which is why reflectionState culls the opposite side.
        glm::mat4 r(1.0f);
        for (int c = 0; c < 3; ++c)
            for (int row = 0; row < 3; ++row)
                r[c][row] = (c == row ? 1.0f : 0.0f) - 2.0f * n[row] * n[c];
        const glm::vec3 t = 2.0f * glm::dot(n, p) * n;
        r[3] = glm::vec4(t, 1.0f);
        return r;
    }

    glm::mat4 Water::obliqueProjection(const glm::mat4& projection, const glm::vec4& clip, bool homogeneous)
    {
        // q is the view-space corner of the far plane that lies furthest to the positive side of
        // the clip plane. It projects to depth 1 with w = 1.
        const glm::vec4 q = glm::inverse(projection) * glm::vec4(signOf(clip.x), signOf(clip.y), 1.0f, 1.0f);
        const float dot = glm::dot(clip, q);
        // Written as a negated comparison so that NaN is caught too; a plane that does not face
        // the far corner leaves the projection unchanged.
        if (!(dot > 0.0001f))
            return projection;
        const float z = homogeneous ? -1.0f : 0.0f;
        glm::mat4 p = projection;
        // Replaces just the depth row. A point on the clip plane gets z times its w, which is the
        // near limit, and q gets z + (1 - z) = 1, the far limit. Whatever lies behind the clip
        // plane is thus cut by the near plane.
        for (int c = 0; c < 4; ++c)
            p[c][2] = z * p[c][3] + clip[c] * (1.0f - z) / dot;
        return p;
    }

    void Water::setReflectionUniforms()
    {
        // Uniforms keep their values between draws: while no other values
        // began a new pass epoch, the reflection's are still set.
        if (reflectionEpoch == PassUniforms::passEpoch())
            return;
        ForwardPasses::setCameraUniforms(reflectionCamera);
        const int w = reflectionTexture ? reflectionTexture->width : minimumTargetSize;
        const int h = reflectionTexture ? reflectionTexture->height : minimumTargetSize;
        ForwardPasses::setViewUniforms(reflectionView, reflectionProjection, reflectedPosition, w, h);
        // Read after the setters, since they may begin a new epoch themselves; an earlier reading
        // would then never match and every draw would set the values again.
        reflectionEpoch = PassUniforms::passEpoch();
    }

    // ---- Drawing

    void Water::onRender(RenderCamera* renderCamera, int view, std::uint64_t state, gfx::ProgramHandle program,
                         RenderPath renderPath, std::function<void()> callback)
    {
        if (!objectActive(gameObject) || !getEnabled() || !material)
            return;
        // A valid program replaces the material's shader. The shader and render path checks are
        // skipped then, and no reflection is rendered.
        const bool overriding = gfx::isValid(program);
        Shader* shader = material->getShader();
        if (!overriding && (!shader || !shader->isLoaded() || shader->renderMode != renderPath))
            return;

        auto* camera = renderCamera ? renderCamera->asCamera() : nullptr;
        bool reflecting = reflections && (reflectSkybox || reflectObjects) && !overriding && camera &&
                          reflectionTargetValid();
        if (reflecting)
        {
            // Counts the waters listed before this one, including disabled ones, to give each its
            // own block of five views. Two waters sharing a block would reset each other's views.
            int index = 0;
            for (Renderable* other : Renderer::renderables)
            {
                if (other == this)
                    break;
                if (other->getRenderQueue() == RenderQueue::Water && dynamic_cast<Water*>(other))
                    ++index;
            }
            // Its five views lie below the water view, inside the camera's block.
            reflecting = index < reflectingWaters && view + 5 * index - 40 >= 0;
            if (reflecting)
                renderReflection(camera, view, index);
        }
        drawSurface(renderCamera, view, state, program, callback, reflecting);
    }

    void Water::renderReflection(Camera* camera, int view, int index)
    {
        // Views run in ascending order, so these come before the water's own view. With view 60,
        // index 0 takes 20 to 24 and index 1 takes 25 to 29.
        const gfx::ViewId v0 = gfx::ViewId(view + 5 * index - 40);
        const gfx::ViewId v[5] = {v0, gfx::ViewId(v0 + 1), gfx::ViewId(v0 + 2), gfx::ViewId(v0 + 3),
                                  gfx::ViewId(v0 + 4)};
        for (gfx::ViewId id : v)
            gfx::resetView(id);

        Transform* own = transform ? transform : gameObject->getTransform();
        // The surface normal is the water's local up axis in world space, with +Y as the fallback
        // for a degenerate rotation.
        glm::vec3 n = own->getRotation() * glm::vec3(0.0f, 1.0f, 0.0f);
        n = glm::length(n) > 0.0f ? glm::normalize(n) : glm::vec3(0.0f, 1.0f, 0.0f);
        const glm::vec3 p = own->getPosition();
        const glm::mat4 mirror = mirrorMatrix(n, p);
        const glm::vec3 eye = camera->getTransform() ? camera->getTransform()->getPosition() : glm::vec3(0.0f);
        reflectedPosition = glm::vec3(mirror * glm::vec4(eye, 1.0f));
        // Points are mirrored first and then seen by the real camera, which equals looking from
        // the mirrored eye.
        reflectionView = camera->getViewMatrix() * mirror;
        reflectionCamera = camera;
        // Drops any match with an earlier camera or frame, so that the first nested draw sets the
        // new values.
        reflectionEpoch = 0;
        reflectionTransform->setPosition(reflectedPosition);

        const glm::mat4 p0 = camera->useFixedProjectionMatrix ? camera->fixedProjectionMatrix
                                                              : camera->getProjectionMatrix(camera->projectionType);
        const glm::vec3 nv = glm::normalize(glm::mat3(reflectionView) * n);
        // The clip plane sits 0.02 units above the surface, measured along the normal, so geometry
        // at or below that height is cut from the reflection.
        const glm::vec4 lifted = reflectionView * glm::vec4(p + 0.02f * n, 1.0f);
        const glm::vec3 sv = glm::vec3(lifted) / lifted.w;
        // Positive for points above the lifted plane and negative for the mirrored eye, the
        // orientation obliqueProjection needs.
        const glm::vec4 clip(nv, -glm::dot(nv, sv));
        reflectionProjection = obliqueProjection(p0, clip, homogeneousDepth());
        reflectionViewProjection = reflectionProjection * reflectionView;
        // Must invert the oblique matrix, because the depth that the light and combine passes read
        // was written with it.
        const glm::mat4 inverseVP = glm::inverse(reflectionViewProjection);
        const glm::mat4 fullscreen = orthographicMatrix(0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 100.0f);
        static const glm::mat4 identity(1.0f);

        const auto w = std::uint16_t(reflectionTexture->width), h = std::uint16_t(reflectionTexture->height);
        const std::uint16_t all = GFX_CLEAR_COLOR | GFX_CLEAR_DEPTH | GFX_CLEAR_STENCIL;
        // Views in drawing order: sky, geometry buffer, lights, combine, forward. The sky uses the
        // plain projection. Combine clears depth and stencil but not colour, which keeps the sky
        // already in that target, and forward clears nothing so that it adds to the combined
        // picture.
        const struct
        {
            std::uint16_t clear;
            const glm::mat4* viewMatrix;
            const glm::mat4* projection;
            gfx::FrameBufferHandle target;
        } setup[5] = {
            {all, &reflectionView, &p0, reflectionTexture->frameBuffer},
            {all, &reflectionView, &reflectionProjection, gBufferFrameBuffer},
            {all, &identity, &fullscreen, lightFrameBuffer},
            {std::uint16_t(GFX_CLEAR_DEPTH | GFX_CLEAR_STENCIL), &identity, &fullscreen, reflectionTexture->frameBuffer},
            {GFX_CLEAR_NONE, &reflectionView, &reflectionProjection, reflectionTexture->frameBuffer},
        };
        for (int i = 0; i < 5; ++i)
        {
            gfx::setViewClear(v[i], setup[i].clear, 0, 1.0f, 0);
            gfx::setViewRect(v[i], 0, 0, w, h);
            gfx::setViewTransform(v[i], &(*setup[i].viewMatrix)[0][0], &(*setup[i].projection)[0][0]);
            gfx::setViewFrameBuffer(v[i], setup[i].target);
            // Makes the view run even if nothing is submitted to it, so that its clear still
            // happens.
            gfx::touch(v[i]);
        }

        if (reflectSkybox)
        {
            const float scale = camera->farClipDistance * 0.5f;
            const glm::mat4 sky = glm::scale(glm::translate(glm::mat4(1.0f), reflectedPosition), glm::vec3(scale));
            const glm::mat4 view0 = reflectionView;
            const glm::vec3 position = reflectedPosition;
            // Sets its view values directly instead of through setReflectionUniforms, which would
            // supply the oblique projection.
            ForwardPasses::renderSkybox(v[0], camera, sky, [view0, p0, position, w, h] {
                ForwardPasses::setViewUniforms(view0, p0, position, w, h);
            });
        }
        // With the sky alone the remaining views stay empty, and as none of them clears the
        // colour, the sky remains in the target.
        if (!reflectObjects)
            return;

        // The renderables reflected: not water, not decals, listed for
        // cameras, in the camera's layers and (when both boxes are finite)
        // within the distance of the camera.
        const AxisAlignedBox ownBounds = getBounds(true);
        // Collected once because the same set is drawn twice, first along the deferred path and
        // later along the forward one.
        std::vector<Renderable*> reflected;
        for (Renderable* other : Renderer::renderables)
        {
            if (other == this || other->getRenderQueue() == RenderQueue::Water || other->isDecal() ||
                other->skipsCameraRender())
                continue;
            if (ownBounds.isFinite())
            {
                const AxisAlignedBox bounds = other->getBounds(true);
                if (bounds.isFinite() && !bounds.intersectsSphere(eye, reflectionsDistance))
                    continue;
            }
            if (!other->checkLayerMask(camera->cullingMask))
                continue;
            reflected.push_back(other);
        }
        const auto uniforms = [this] { setReflectionUniforms(); };
        for (Renderable* other : reflected)
            other->onRender(camera, v[1], reflectionState, gfx::ProgramHandle{}, RenderPath::Deferred, uniforms);

        // Lights add up in the light buffer. The callback binds the geometry buffer for each
        // light's draw and restores the mirrored camera's values if another pass replaced them.
        for (Light* light : Renderer::lights)
            light->renderDeferred(camera, v[2], Renderer::stateAdditive, light->deferredProgram(),
                                  [this, inverseVP] {
                                      setReflectionUniforms();
                                      PassUniforms::bindTexture(0, "u_albedoMap", gBufferTextures[0]);
                                      PassUniforms::bindTexture(1, "u_normalMap", gBufferTextures[1]);
                                      PassUniforms::bindTexture(2, "u_mraMap", gBufferTextures[2]);
                                      PassUniforms::bindTexture(3, "u_lightMap", gBufferTextures[3]);
                                      PassUniforms::bindTexture(4, "u_depthMap", gBufferTextures[4]);
                                      PassUniforms::setMat4("u_invVP", inverseVP);
                                  });

        setReflectionUniforms();
        Environment::bindEnvironment(false);
        // The slots differ from those of the light pass: depth is at 1 instead of 4 and normals at
        // 4 instead of 1.
        PassUniforms::bindTexture(0, "u_albedoMap", gBufferTextures[0]);
        PassUniforms::bindTexture(1, "u_depthMap", gBufferTextures[4]);
        PassUniforms::bindTexture(2, "u_lightBuffer", lightTexture);
        PassUniforms::bindTexture(3, "u_lightMap", gBufferTextures[3]);
        PassUniforms::bindTexture(4, "u_normalMap", gBufferTextures[1]);
        PassUniforms::bindTexture(5, "u_mraMap", gBufferTextures[2]);
        PassUniforms::setMat4("u_invVP", inverseVP);
        gfx::setState(Renderer::stateFullscreenDepth);
        gfx::setTransform(&identity[0][0]);
        // Without a quad the state and textures set above are discarded, or they would leak into
        // the next draw.
        if (Primitives::setFullscreenQuad())
            gfx::submit(v[3], Renderer::programs.combine, 0, GFX_DISCARD_ALL);
        else
            gfx::discard();

        for (Renderable* other : reflected)
            other->onRender(camera, v[4], reflectionState, gfx::ProgramHandle{}, RenderPath::Forward, uniforms);
    }

    void Water::drawSurface(RenderCamera* camera, int view, std::uint64_t state, gfx::ProgramHandle program,
                            const std::function<void()>& callback, bool reflecting)
    {
        if (!gfx::isValid(vertexBuffer) || !gfx::isValid(indexBuffer))
            return;
        const bool overriding = gfx::isValid(program);
        Transform* own = transform ? transform : gameObject->getTransform();
        const glm::mat4 model = own->getTransformMatrix();
        const glm::mat4 inverseModel = own->getTransformMatrixInverse();
        // Set on every draw, also without a reflection, because uniforms keep their values and
        // another water's flag and matrix would otherwise carry over.
        const glm::vec4 info(reflecting ? 1.0f : 0.0f, reflectSkybox ? 1.0f : 0.0f, 0.0f, 0.0f);
        const glm::mat4 viewProjection = reflecting ? reflectionViewProjection : glm::mat4(1.0f);
        // Without a reflection the renderer's null texture stands in, so the sampler does not read
        // a leftover binding.
        gfx::TextureHandle reflection;
        if (reflecting)
            reflection = reflectionTexture->colorHandle;
        else if (Renderer::nullTexture)
            reflection = Renderer::nullTexture->handle;

        const std::vector<Shader::PassProgram*> variants =
            DrawSubmission::passVariants(material->getShader(), material->definesString, overriding);
        DrawSubmission::forEachPassDraw(
            variants, overriding, false,
            [overriding] {
                if (overriding)
                    return;
                // Stops at the first directional light whose setUniforms succeeds, so a single one
                // lights the surface. Draws with an override program skip this.
                for (Light* light : Renderer::lights)
                    if (light && light->getType() == LightType::Directional && light->setUniforms())
                        return;
            },
            [&](Shader::PassProgram* variant) {
                gfx::setState(variant ? Shader::Pass::getRenderState(variant, state) : state);
                gfx::setTransform(&model[0][0]);
                gfx::setVertexBuffer(0, vertexBuffer);
                gfx::setIndexBuffer(indexBuffer);
                if (!overriding && variant)
                    material->submitUniforms(variant, camera);
                PassUniforms::setMat4("u_invModel", inverseModel);
                // Follows submitUniforms on purpose: the material may bind a texture of its own at
                // this stage, and the later binding wins.
                if (gfx::isValid(reflectionSampler) && gfx::isValid(reflection))
                    gfx::setTexture(std::uint8_t(reflectionSamplerStage), reflectionSampler, reflection);
                if (callback)
                    callback();
                if (gfx::isValid(reflectionInfoUniform))
                    gfx::setUniform(reflectionInfoUniform, &info[0]);
                if (gfx::isValid(reflectionVPUniform))
                    gfx::setUniform(reflectionVPUniform, &viewProjection[0][0]);
                // 0xFFFF is the invalid handle value, used when there is neither an override
                // program nor a variant.
                const gfx::ProgramHandle handle =
                    overriding ? program : gfx::ProgramHandle{variant ? variant->program : std::uint16_t(0xFFFF)};
                // Discards all bindings after the draw, which is why buffers, transform and
                // textures are set again for each pass.
                gfx::submit(gfx::ViewId(view), handle, 0, GFX_DISCARD_ALL);
            });
    }
}
