/*
 * Draws a procedural cloud layer in the forward path and hands the same settings to the cloud
 * shadows. Attaching lists the component with the renderer and, while it holds no material, builds
 * one from the built-in shader; drawing and shadows both do nothing until that material is loaded.
 * onRender and getCloudShadowUniforms clamp coverage and density alike and share layerUniform, so
 * the clouds and their shadows stay in step. The public fields are read again on each call, so a
 * changed value needs no notification.
 */
#include "Effects/CloudSystem.h"

#include <algorithm>

#include "Assets/Material.h"
#include "Assets/Shader.h"
#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/Hash.h"
#include "Core/Time.h"
#include "Renderer/Camera.h"
#include "Renderer/DrawSubmission.h"
#include "Renderer/Light.h"
#include "Renderer/Primitives.h"
#include "Renderer/Renderer.h"

namespace GX
{
    namespace
    {
        bool objectActive(GameObject* object)
        {
            return object && object->getEnabled() && object->getActive();
        }
    }

    CloudSystem::CloudSystem()
    {
        castShadows = false;
        renderQueue = RenderQueue::Ordinary;
        layerHandle = gfx::createUniform("u_cloudLayer", gfx::UniformType::Vec4);
        ForwardPasses::addCloudShadowSource(this);
    }

    CloudSystem::~CloudSystem()
    {
        ForwardPasses::removeCloudShadowSource(this);
        // material is a plain alias of what materialOwner holds, so the two are cleared together
        // and no stale pointer remains.
        materialOwner.reset(nullptr);
        material = nullptr;
        if (gfx::isValid(layerHandle))
            gfx::destroy(layerHandle);
        Renderer::removeRenderable(this);
    }

    void CloudSystem::onAttach()
    {
        Component::onAttach();
        Renderer::addRenderable(this);
        ForwardPasses::addCloudShadowSource(this);
        // A clone or a re-attached component arrives with its material and keeps it. After a
        // failed shader load the pointer is still null, so the next attach tries again.
        if (material)
            return;
        const std::string builtin = Engine::getSingleton()->builtinResourcesPath;
        Shader* shader = builtin.empty() ? nullptr : Shader::load(builtin, shaderName);
        if (!shader || !shader->isLoaded())
        {
            Debug::log("CloudSystem: could not load StandardClouds.shader", Debug::Info, true);
            return;
        }
        material = Material::create(builtin, generateUUID());
        material->setShader(shader);
        material->load();
        ownsMaterial = true;
        materialOwner.reset(material);
    }

    void CloudSystem::onDetach()
    {
        Renderer::removeRenderable(this);
        ForwardPasses::removeCloudShadowSource(this);
        Component::onDetach();
    }

    Component* CloudSystem::onClone()
    {
        auto* copy = new CloudSystem();
        copy->coverage = coverage;
        copy->density = density;
        copy->wind = wind;
        copy->layerHeight = layerHeight;
        copy->layerThickness = layerThickness;
        copy->spatialScale = spatialScale;
        copy->animationSpeed = animationSpeed;
        copy->setEnabled(getEnabled());
        // The copy gets a material of its own, as onRender writes the component's settings into it
        // and two layers sharing one would overwrite each other. Without a material here, the copy
        // builds one when it is attached.
        if (material)
        {
            copy->material = material->clone(generateUUID());
            copy->ownsMaterial = true;
            copy->materialOwner.reset(copy->material);
        }
        return copy;
    }

    bool CloudSystem::skipsCameraRender()
    {
        return !(isAttached() && getEnabled() && objectActive(gameObject));
    }

    bool CloudSystem::checkLayerMask(const std::bitset<32>& mask)
    {
        // The visibility test comes first because it also establishes that gameObject is not null
        // before layerInMask receives it.
        return !skipsCameraRender() && layerInMask(gameObject, mask);
    }

    glm::vec4 CloudSystem::layerUniform() const
    {
        // The height passes unclamped. The defaults give (600, 350, 0.003, 6); a spatialScale of 0
        // is raised to 0.00001.
        return glm::vec4(layerHeight, std::clamp(layerThickness, 1.0f, 10000.0f),
                         std::clamp(spatialScale, 0.00001f, 1.0f), std::clamp(animationSpeed, 0.0f, 1000.0f));
    }

    glm::vec3 CloudSystem::sunDirection()
    {
        for (Light* light : Renderer::lights)
        {
            if (!light || light->getType() != LightType::Directional || !light->getEnabled() ||
                !objectActive(light->getGameObject()) || !light->getTransform())
                continue;
            // The light shines along its local +Z and the result points back towards it: an
            // unrotated light gives (0, 0, -1). The first light in the list that passes the tests
            // decides.
            const glm::vec3 d = light->getTransform()->getRotation() * glm::vec3(0.0f, 0.0f, 1.0f);
            return glm::length(d) > 0.0f ? -glm::normalize(d) : glm::vec3(0.0f);
        }
        // Unlike the normalized result above, this fallback is not of unit length (about 0.88).
        return glm::vec3(0.3f, 0.8f, 0.2f);
    }

    bool CloudSystem::getCloudShadowUniforms(Camera* camera, glm::vec4& params, glm::vec4& windValue,
                                             glm::vec4& layer)
    {
        if (skipsCameraRender() || !material || !material->loaded)
            return false;
        // Without a camera the layer mask is not tested. A false return leaves the three outputs
        // untouched.
        if (camera && !checkLayerMask(camera->cullingMask))
            return false;
        params = glm::vec4(std::clamp(coverage, 0.0f, 1.0f), std::clamp(density, 0.0f, 1.0f), 1.0f,
                           Time::timeSinceLevelStartScaled);
        windValue = glm::vec4(wind, 0.0f);
        layer = layerUniform();
        return true;
    }

    void CloudSystem::onRender(RenderCamera* camera, int view, std::uint64_t, gfx::ProgramHandle program,
                               RenderPath renderPath, std::function<void()> callback)
    {
        if (gfx::isValid(program) || skipsCameraRender() || !camera || !material || !material->loaded ||
            renderPath != RenderPath::Forward)
            return;
        Shader* shader = material->getShader();
        if (!shader || !shader->isLoaded() || shader->passes.empty())
            return;
        Shader::PassProgram* variant = DrawSubmission::findVariant(shader->passes.front(), material->definesString);
        if (!variant || variant->program == 0xFFFF)
            return;

        // The settings must be in the material before submitUniforms, which passes its values on
        // for the chosen variant.
        material->setUniformFloat("cloudCoverage", std::clamp(coverage, 0.0f, 1.0f));
        material->setUniformFloat("cloudDensity", std::clamp(density, 0.0f, 1.0f));
        material->setUniformVec3("cloudWind", wind);
        material->setUniformVec3("cloudSunDirection", sunDirection());
        material->submitUniforms(variant, camera);
        if (callback)
            callback();
        const glm::vec4 layer = layerUniform();
        if (gfx::isValid(layerHandle))
            gfx::setUniform(layerHandle, &layer[0]);

        static const glm::mat4 identity(1.0f);
        gfx::setTransform(&identity[0][0]);
        // Depth is tested but not written: nearer geometry hides the clouds, and the scene's depth
        // stays as it was.
        gfx::setState(GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A | GFX_STATE_DEPTH_TEST_LEQUAL |
                      GFX_STATE_BLEND_ALPHA);
        if (!Primitives::setFullscreenQuad())
        {
            // Drops the transform and state set above, so they do not carry over into the next
            // draw.
            gfx::discard();
            return;
        }
        gfx::submit(gfx::ViewId(view), gfx::ProgramHandle{variant->program}, 0, GFX_DISCARD_ALL);
    }
}
