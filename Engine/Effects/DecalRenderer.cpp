/*
 * Draws decals as full-screen passes in the deferred path and retires temporary ones by age and by
 * number. The transform drives both sides of a decal: projector turns it into the matrices the
 * shader gets, and getBounds into the box used for visibility. updateTemporaryDecals walks the
 * renderer's list, ages the temporary decals, marks objects to remove and, when all marking is
 * done, passes them to the caller's queue. It destroys nothing itself, so the renderer's list is
 * not changed by it during the walk.
 */
#include "Effects/DecalRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_set>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "Assets/Material.h"
#include "Assets/Shader.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Renderer/Camera.h"
#include "Renderer/DrawSubmission.h"
#include "Renderer/PassUniforms.h"
#include "Renderer/Primitives.h"
#include "Renderer/Renderer.h"

namespace GX
{
    namespace
    {
        // A matrix no real world matrix equals.
        glm::mat4 sentinelMatrix()
        {
            return glm::mat4(std::numeric_limits<float>::max());
        }

        bool hasNaN(const glm::quat& q)
        {
            return std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z) || std::isnan(q.w);
        }

        bool objectActive(GameObject* object)
        {
            return object && object->getEnabled() && object->getActive();
        }

        bool drawable(Material* material)
        {
            // Guards every use of the material and its shader in skipsCameraRender and onRender,
            // so a decal without a loaded material is passed over.
            return material && material->loaded && material->getShader() && material->getShader()->isLoaded();
        }

        // The game cameras that decide whether an expired decal is still seen.
        std::vector<Camera*> countingCameras()
        {
            std::vector<Camera*> cameras;
            for (RenderCamera* renderCamera : Renderer::cameras)
            {
                auto* camera = renderCamera ? renderCamera->asCamera() : nullptr;
                // Editor cameras, cameras that do not render by themselves and inactive ones are
                // left out, so none of them can keep an expired decal alive.
                if (camera && !camera->isEditorCamera() && camera->isAutoRender() && camera->getEnabled() &&
                    objectActive(camera->getGameObject()))
                    cameras.push_back(camera);
            }
            return cameras;
        }
    }

    DecalRenderer::DecalRenderer() : cachedMatrix(sentinelMatrix())
    {
        castShadows = false;
        renderQueue = RenderQueue::Ordinary;
    }

    DecalRenderer::~DecalRenderer()
    {
        Renderer::removeRenderable(this);
    }

    void DecalRenderer::onAttach()
    {
        Component::onAttach();
        transform = gameObject ? gameObject->getTransform() : nullptr;
        Renderer::addRenderable(this);
    }

    void DecalRenderer::onDetach()
    {
        Component::onDetach();
        Renderer::removeRenderable(this);
    }

    Component* DecalRenderer::onClone()
    {
        auto* copy = new DecalRenderer();
        copy->setEnabled(getEnabled());
        // The material is shared with the source, not cloned, so copies fall into one list in
        // updateTemporaryDecals and count against the same cap. The age is not copied.
        copy->material = material;
        // Copies made while the game runs become temporary; those made in the editor do not, and
        // so are skipped by the ageing below.
        copy->temporary = Engine::getSingleton()->isRuntime;
        return copy;
    }

    AxisAlignedBox DecalRenderer::getBounds(bool world)
    {
        Transform* t = transform ? transform : (gameObject ? gameObject->getTransform() : nullptr);
        if (!world)
        {
            // The local box takes its half extents from the scale: a scale of (2, 1, 3) gives (-2,
            // -1, -3) to (2, 1, 3).
            const glm::vec3 s = t ? t->getScale() : glm::vec3(1.0f);
            return AxisAlignedBox(-s, s);
        }
        if (!t)
            return worldBounds;
        // A broken rotation is repaired in the transform itself, whereas a NaN position below is
        // merely replaced by the origin for this matrix and stays as it is in the transform.
        if (hasNaN(t->getRotation()))
            t->setRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        const glm::vec3& position = t->getPosition();
        const glm::mat4 matrix = std::isnan(position.x) || std::isnan(position.y) || std::isnan(position.z)
                                     ? Transform::makeTransformMatrix(glm::vec3(0.0f), t->getRotation(), t->getScale())
                                     : t->getTransformMatrix();
        // The box is rebuilt when the matrix differs from the one it was made from. The sentinel
        // from the constructor makes the first call build it.
        if (matrix != cachedMatrix)
        {
            worldBounds = AxisAlignedBox(glm::vec3(-1.0f), glm::vec3(1.0f));
            worldBounds.transform(matrix);
            cachedMatrix = matrix;
        }
        return worldBounds;
    }

    bool DecalRenderer::skipsCameraRender()
    {
        return !drawable(material);
    }

    glm::mat4 DecalRenderer::projector() const
    {
        if (!transform)
            return glm::mat4(1.0f);
        const glm::quat& q = transform->getRotation();
        const glm::vec3 f = glm::normalize(q * glm::vec3(0.0f, 0.0f, 1.0f));
        const glm::vec3 r = glm::normalize(q * glm::vec3(1.0f, 0.0f, 0.0f));
        const glm::vec3 up = glm::cross(r, f);
        const glm::vec3 p = transform->getPosition();
        const glm::vec3 s = transform->getScale();
        // The view starts at the object and looks along its local -Z. With no rotation, f is (0,
        // 0, 1), r is (1, 0, 0) and up comes out as (0, -1, 0).
        const glm::mat4 view = glm::lookAtRH(p, p - f, up);
        // Scale x and y are half widths, while z is the far distance: a scale of (2, 1, 5) covers
        // 4 by 2 units, from 0.1 to 5 in front of the object. Depth maps to 0..1.
        const glm::mat4 projection = glm::orthoRH_ZO(-s.x, s.x, -s.y, s.y, 0.1f, s.z);
        return projection * view;
    }

    void DecalRenderer::onRender(RenderCamera* camera, int view, std::uint64_t, gfx::ProgramHandle program,
                                 RenderPath renderPath, std::function<void()> callback)
    {
        if (!objectActive(gameObject) || !getEnabled() || !transform || !drawable(material) ||
            gfx::isValid(program) || renderPath != RenderPath::Deferred)
            return;
        const glm::mat4 decalVP = projector();
        const glm::mat4 inverse = glm::inverse(decalVP);
        for (Shader::Pass* pass : material->getShader()->passes)
        {
            Shader::PassProgram* variant = DrawSubmission::findVariant(pass, material->definesString);
            // State and quad are set again for each pass because the submit below discards them
            // all. A pass that cannot be drawn is dropped and the next one still gets its turn.
            if (!variant || !Primitives::setFullscreenQuad())
            {
                gfx::discard();
                continue;
            }
            gfx::setState(GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A);
            material->submitUniforms(variant, camera);
            PassUniforms::setMat4("u_VP", decalVP);
            PassUniforms::setMat4("u_invVP", inverse);
            if (callback)
                callback();
            gfx::submit(gfx::ViewId(view), gfx::ProgramHandle{variant->program}, 0, GFX_DISCARD_ALL);
        }
    }

    void DecalRenderer::updateTemporaryDecals(float dt, const std::function<void(GameObject*)>& queue)
    {
        if (!Engine::getSingleton()->isRuntime)
            return;
        // A NaN, infinite or negative step counts as zero, so an age can neither shrink nor become
        // unusable.
        const double step = std::isfinite(dt) && dt > 0.0f ? double(dt) : 0.0;
        std::vector<Camera*> cameras;
        bool camerasFound = false;
        std::unordered_set<GameObject*> marked;
        std::vector<GameObject*> markedInOrder;
        const auto mark = [&](GameObject* object) {
            // Returns true just for the first marking of an object, which the cap loop relies on
            // for its count. The vector keeps the order, which the unordered set does not.
            if (!marked.insert(object).second)
                return false;
            markedInOrder.push_back(object);
            return true;
        };
        // One list per material, materials in order of first appearance.
        std::vector<std::pair<Material*, std::vector<DecalRenderer*>>> lists;
        std::map<Material*, std::size_t> listOf;

        for (Renderable* renderable : Renderer::renderables)
        {
            if (!renderable->isDecal())
                continue;
            auto* decal = dynamic_cast<DecalRenderer*>(renderable);
            if (!decal || !decal->temporary || !decal->gameObject)
                continue;
            // Age grows before the material is checked, so time spent with an unloaded material or
            // with the define switched off counts too.
            decal->age += step;
            Material* m = decal->material;
            if (!m || !m->loaded || !m->hasUniform(temporaryDefine) || !m->getUniformBool(temporaryDefine))
                continue;
            float lifetime = m->getUniformFloat(lifetimeUniform);
            if (!std::isfinite(lifetime))
                lifetime = defaultLifetime;
            // A negative lifetime acts as 0, which makes the decal expire at once.
            lifetime = std::max(lifetime, 0.0f);
            if (decal->age >= double(lifetime))
            {
                // The cameras are gathered when the first expired decal turns up, then reused for
                // the rest of this call.
                if (!camerasFound)
                {
                    cameras = countingCameras();
                    camerasFound = true;
                }
                bool seen = false;
                for (Camera* camera : cameras)
                    if (decal->checkLayerMask(camera->cullingMask) &&
                        camera->isInFrustum(decal->getBounds(true), 1.5f))
                    {
                        seen = true;
                        break;
                    }
                // Expiry alone removes nothing: a decal goes once no counting camera sees it.
                // Without any such camera, expired decals stay until the cap takes them.
                if (!cameras.empty() && !seen)
                    mark(decal->gameObject);
            }
            auto found = listOf.find(m);
            if (found == listOf.end())
            {
                // The map holds an index into lists, not a pointer, as emplace_back may move the
                // elements.
                found = listOf.emplace(m, lists.size()).first;
                lists.emplace_back(m, std::vector<DecalRenderer*>());
            }
            lists[found->second].second.push_back(decal);
        }

        for (auto& [m, decals] : lists)
        {
            // A missing or non-positive count becomes 1, so the cap never clears a material's
            // decals entirely.
            const int cap = std::clamp(m->hasUniform(maxCountUniform) ? m->getUniformInt(maxCountUniform) : 0, 1,
                                       maxCountLimit);
            std::size_t alive = 0;
            for (DecalRenderer* decal : decals)
                if (!marked.count(decal->gameObject))
                    ++alive;
            // Takes decals from the front of the renderer's order, seen or not, and passes over
            // those already marked. With a cap of 3 and five decals on separate objects, one of
            // them marked, alive starts at 4 and one more is marked.
            for (std::size_t i = 0; i < decals.size() && alive > std::size_t(cap); ++i)
                if (mark(decals[i]->gameObject))
                    --alive;
        }

        if (!queue)
            return;
        for (GameObject* object : markedInOrder)
        {
            // An object below a marked one is covered by that ancestor, so the queue receives just
            // the topmost marked object of each branch.
            bool ancestorMarked = false;
            Transform* t = object->getTransform();
            for (Transform* parent = t ? t->getParent() : nullptr; parent; parent = parent->getParent())
                if (marked.count(parent->getGameObject()))
                {
                    ancestorMarked = true;
                    break;
                }
            if (!ancestorMarked)
                queue(object);
        }
    }
}
