/*
 * Keeps a light's shadow maps in step with its settings and sends the light's values to the
 * shaders. Attaching puts the light in the renderer's shared list; attaching, state changes and
 * type changes all lead to updateShadowMaps, which keeps, rebuilds or drops the maps. For a
 * deferred draw, renderDeferred culls the light, calls setUniforms and submits a fullscreen quad
 * with the program it is given. The uniforms are shared between lights, so setUniforms remembers
 * which light and pass epoch it last wrote. Detaching leaves the list, frees the maps and drops
 * the transform, after which setUniforms returns false.
 */
#include "Renderer/Light.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "Components/Transform.h"
#include "Core/GameObject.h"
#include "Core/ProjectSettings.h"
#include "Core/Time.h"
#include "Math/Mathf.h"
#include "Renderer/PassUniforms.h"
#include "Renderer/Primitives.h"
#include "Renderer/Renderer.h"

namespace GX
{
    namespace
    {
        ProjectSettings& settings()
        {
            return Renderer::projectSettings ? *Renderer::projectSettings : ProjectSettings::global();
        }

        void setVec4(BuiltinUniform id, const glm::vec4& value)
        {
            const gfx::UniformHandle handle = Renderer::uniform(id);
            if (gfx::isValid(handle))
                gfx::setUniform(handle, &value[0]);
        }

        // Cone angles are full angles in degrees. Stopping at 179 keeps the half angle in
        // setUniforms below 90, so its cosine stays positive; NaN becomes 0 because std::clamp
        // would let it through.
        float clampAngle(float value)
        {
            return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 179.0f);
        }
    }

    Light::Light()
    {
        cascadeMatrices.fill(glm::mat4(1.0f));
        initManagedObject("Light");
    }

    Light::~Light()
    {
        // The qualified call avoids virtual dispatch during destruction. It takes this light out
        // of Renderer::lights, which would otherwise keep a dangling pointer.
        if (attached)
            Light::onDetach();
        destroyShadowMaps();
    }

    // The setting is held to 1..maxCascades, so a setting of 0 still gives one cascade and the
    // count never exceeds the matrix array.
    int Light::cascadeCount()
    {
        return std::clamp(settings().shadowsCascadesCount, 1, maxCascades);
    }

    bool Light::isActiveLight() const
    {
        return enabled && gameObject && gameObject->getActive();
    }

    glm::vec3 Light::getWorldPosition() const
    {
        return transform ? transform->getPosition() : glm::vec3(0.0f);
    }

    glm::vec3 Light::getWorldDirection() const
    {
        if (!transform)
            return glm::vec3(0.0f, 0.0f, 1.0f);
        // The light shines along its local +Z axis. A zero or NaN length fails the test below and
        // falls back to world +Z, so shaders get no NaN direction.
        const glm::vec3 d = glm::normalize(transform->getRotation()) * glm::vec3(0.0f, 0.0f, 1.0f);
        const float length = glm::length(d);
        return length > 0.0f ? d / length : glm::vec3(0.0f, 0.0f, 1.0f);
    }

    void Light::onAttach()
    {
        attached = true;
        transform = gameObject ? gameObject->getTransform() : nullptr;
        // The search keeps a second attach from listing the light twice.
        if (std::find(Renderer::lights.begin(), Renderer::lights.end(), this) == Renderer::lights.end())
            Renderer::lights.push_back(this);
        updateShadowMaps();
    }

    void Light::onDetach()
    {
        attached = false;
        Renderer::lights.erase(std::remove(Renderer::lights.begin(), Renderer::lights.end(), this),
                               Renderer::lights.end());
        destroyShadowMaps();
        transform = nullptr;
    }

    void Light::onStateChanged()
    {
        updateShadowMaps();
    }

    Component* Light::onClone()
    {
        // Fields are written directly, not through the setters, so the copy keeps a custom bias
        // that setType would reset. The copy starts with no transform or shadow maps of its own;
        // it gets them in onAttach.
        auto* copy = new Light();
        copy->enabled = enabled;
        copy->type = type;
        copy->renderMode = renderMode;
        copy->color = color;
        copy->intensity = intensity;
        copy->lightStyle = lightStyle;
        copy->lightStyleSpeed = lightStyleSpeed;
        copy->radius = radius;
        copy->innerRadius = innerRadius;
        copy->outerRadius = outerRadius;
        copy->bias = bias;
        copy->castShadows = castShadows;
        return copy;
    }

    // Changing the type also overwrites bias with that type's default, so a custom bias has to be
    // set after the type.
    void Light::setType(LightType value)
    {
        type = value;
        updateShadowMaps();
        if (type == LightType::Directional)
        {
            bias = 0.00001f;
            updateShadowMaps();
        }
        else
            bias = 0.002f;
    }

    // Keeps innerRadius <= outerRadius by moving the other angle: with inner 30 and outer 45,
    // setting inner to 60 makes both 60. setOuterRadius does the same in the other direction.
    void Light::setInnerRadius(float value)
    {
        innerRadius = clampAngle(value);
        if (outerRadius < innerRadius)
            outerRadius = innerRadius;
    }

    void Light::setOuterRadius(float value)
    {
        outerRadius = clampAngle(value);
        if (innerRadius > outerRadius)
            innerRadius = outerRadius;
    }

    // Keeps ASCII letters only, in lower case: "A1b-C" becomes "abc". getStyleFactor relies on
    // this, as it computes brightness from the distance to 'a' and 'm'. Skipped characters do not
    // count towards the length limit.
    void Light::setLightStyle(const std::string& value)
    {
        lightStyle.clear();
        for (char c : value)
        {
            if (lightStyle.size() >= maxLightStyleLength)
                break;
            // std::isalpha is undefined for negative values, which a plain char can hold.
            const auto u = static_cast<unsigned char>(c);
            if (u < 128 && std::isalpha(u))
                lightStyle.push_back(char(std::tolower(u)));
        }
    }

    void Light::setLightStyleSpeed(float value)
    {
        // Infinity counts as not finite, so it gives 10 rather than the upper limit of 120.
        lightStyleSpeed = std::isfinite(value) ? std::clamp(value, 0.0f, 120.0f) : 10.0f;
    }

    // Steps through the letters at lightStyleSpeed per second and wraps at the end. 'a' gives 0,
    // 'm' gives 1 and 'z' gives 2. With "amz" at speed 10 and time 0.35, the step is floor(3.5) =
    // 3, 3 mod 3 = 0, so the letter is 'a' and the light is dark.
    float Light::getStyleFactor(float time) const
    {
        if (lightStyle.empty() || renderMode == LightRenderMode::Baked || !std::isfinite(time))
            return 1.0f;
        const double steps = std::floor(double(lightStyleSpeed) * std::max(double(time), 0.0));
        const auto index = std::size_t(std::fmod(steps, double(lightStyle.size())));
        const char letter = lightStyle[std::min(index, lightStyle.size() - 1)];
        if (letter <= 'm')
            return float(letter - 'a') / 12.0f;
        return 1.0f + float(letter - 'm') / 13.0f;
    }

    void Light::destroyShadowMaps()
    {
        for (gfx::FrameBufferHandle& frameBuffer : shadowFrameBuffers)
            if (gfx::isValid(frameBuffer))
                gfx::destroy(frameBuffer);  // owns its texture
        // Starts past the frame buffers, because textures before that index went with theirs and
        // must not be destroyed twice.
        for (std::size_t i = shadowFrameBuffers.size(); i < shadowTextures.size(); ++i)
            if (gfx::isValid(shadowTextures[i]))
                gfx::destroy(shadowTextures[i]);
        shadowFrameBuffers.clear();
        shadowTextures.clear();
        cascadeMatrices.fill(glm::mat4(1.0f));
    }

    void Light::updateShadowMaps()
    {
        // A light that cannot cast now holds no maps; null caps also end here, before they are
        // read below.
        if (!castShadows || renderMode == LightRenderMode::Baked || !isActiveLight() || !gfx::getCaps())
        {
            destroyShadowMaps();
            return;
        }
        const ProjectSettings& s = settings();
        int count = 1;
        int size = 0;
        gfx::TextureFormat::Enum format = gfx::TextureFormat::D16;
        if (type == LightType::Directional)
        {
            size = s.directionalShadowsQuality;
            count = cascadeCount();
            format = gfx::TextureFormat::D24S8;
        }
        else
            size = type == LightType::Spot ? s.spotShadowsQuality : s.pointShadowsQuality;
        const gfx::Caps* caps = gfx::getCaps();
        const int maxSize = caps->limits.maxTextureSize ? int(caps->limits.maxTextureSize) : 16384;
        // The upper limit is the device's maximum or 16384, whichever is smaller, which also makes
        // the casts to uint16_t below lossless.
        size = std::clamp(size, 16, std::min(maxSize, 16384));
        // Complete maps of the same size, count and format are kept: every
        // frame clears and redraws them. (A scene load sets a light's fields
        // one by one, each asking for the maps again.)
        if (size == shadowMapSize && format == shadowMapFormat && shadowTextures.size() == std::size_t(count) &&
            shadowFrameBuffers.size() == std::size_t(count))
        {
            // destroyShadowMaps resets the matrices too, so kept and rebuilt maps start from the
            // same identity matrices.
            cascadeMatrices.fill(glm::mat4(1.0f));
            return;
        }
        destroyShadowMaps();
        shadowMapSize = size;
        shadowMapFormat = format;
        for (int i = 0; i < count; ++i)
        {
            gfx::TextureHandle texture =
                gfx::createTexture2D(std::uint16_t(shadowMapSize), std::uint16_t(shadowMapSize), false, 1, format,
                                     GFX_TEXTURE_RT | GFX_SAMPLER_UVW_CLAMP);
            gfx::FrameBufferHandle frameBuffer = createFrameBuffer({texture});
            if (!gfx::isValid(frameBuffer))
            {
                if (gfx::isValid(texture))
                    gfx::destroy(texture);
                // A failed map is left out, so the lists end up shorter than count, the keep test
                // above fails and the next call tries again. Pushing both handles together keeps
                // the two lists aligned by index.
                continue;
            }
            shadowFrameBuffers.push_back(frameBuffer);
            shadowTextures.push_back(texture);
        }
    }

    bool Light::setUniforms()
    {
        if (!isActiveLight() || !transform)
            return false;
        using U = BuiltinUniform;
        // The values stay set for the rest of the epoch; the shadow maps are bound per draw.
        static const Light* lastLight = nullptr;
        static std::uint64_t lastEpoch = 0;
        // A repeat call for the same light in the same epoch skips the upload, so a field changed
        // in between is not sent until the epoch moves on or another light has been set.
        if (lastLight != this || lastEpoch != PassUniforms::passEpoch())
        {
            setVec4(U::LightPosition, glm::vec4(getWorldPosition(), 0.0f));
            setVec4(U::LightDirection, glm::vec4(getWorldDirection(), 0.0f));
            setVec4(U::LightType, glm::vec4(float(toInt(type)), 0.0f, 0.0f, 0.0f));
            setVec4(U::LightRenderMode, glm::vec4(float(toInt(renderMode)), 0.0f, 0.0f, 0.0f));
            const float inner = glm::radians(clampAngle(innerRadius)) * 0.5f;
            const float outer = glm::radians(clampAngle(outerRadius)) * 0.5f;
            setVec4(U::LightRadius, glm::vec4(std::max(radius, 0.0f), std::cos(inner), std::cos(outer), 0.0f));
            setVec4(U::LightColor, gammaToLinear(color));
            const float style = getStyleFactor(Time::timeSinceLevelStartScaled);
            setVec4(U::LightIntensity, glm::vec4(style * intensity * 1.53f, 0.0f, 0.0f, 0.0f));

            const ProjectSettings& s = settings();
            // The bias factors grow as the map shrinks: at 2048, q is 0.5 and the default factors
            // are 0.525, 0.6 and 2.2; at 512 they are four times that.
            const float q = 1024.0f / float(std::max(1, shadowMapSize));
            glm::vec3 k(1.05f * q, 1.2f * q, 4.4f * q);
            if (s.shadowsCascadesCount == 3)
                k = glm::vec3(1.2f * q, 4.4f * q, 4.4f * q);
            else if (s.shadowsCascadesCount == 2)
                k = glm::vec3(4.4f * q, 1.2f * q, 4.4f * q);
            setVec4(U::LightShadowBias, glm::vec4(bias, bias * k.x, bias * k.y, bias * k.z));
            setVec4(U::LightCastShadows, glm::vec4(shadowsDrawn() ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f));
            setVec4(U::ShadowMapTexelSize, glm::vec4(1.0f / float(std::max(1, shadowMapSize)), 0.0f, 0.0f, 0.0f));
            // Spot and point lights send 0 cascades, whatever the project setting is.
            const float cascades = type == LightType::Directional ? float(cascadeCount()) : 0.0f;
            setVec4(U::ShadowSamplingParams, glm::vec4(float(s.shadowsSofteness), cascades, 1.0f, 1.0f));
            setVec4(U::ShadowCascadeSplits,
                    glm::vec4(cascadeSplits[0], cascadeSplits[1], cascadeSplits[2], cascadeSplits[3]));
            const gfx::UniformHandle matrices = Renderer::uniform(U::ShadowMatrix);
            if (gfx::isValid(matrices))
                gfx::setUniform(matrices, &cascadeMatrices[0][0][0], maxCascades);
            lastLight = this;
            lastEpoch = PassUniforms::passEpoch();
        }

        if (!shadowTextures.empty())
        {
            static const U samplers[4] = {U::ShadowMap0, U::ShadowMap1, U::ShadowMap2, U::ShadowMap3};
            for (std::size_t j = 0; j < 4; ++j)
            {
                const gfx::UniformHandle sampler = Renderer::uniform(samplers[j]);
                // Samplers without a map of their own get the first one, so a spot light's single
                // map is bound to all four units, 12 to 15.
                const gfx::TextureHandle texture = j < shadowTextures.size() ? shadowTextures[j] : shadowTextures[0];
                if (gfx::isValid(sampler))
                    gfx::setTexture(std::uint8_t(12 + j), sampler, texture);
            }
        }
        return true;
    }

    bool Light::shadowsDrawn() const
    {
        return castShadows && settings().shadowsEnabled && Renderer::shadows.enabled;
    }

    // Point lights always report 0 here, so deferredProgram picks the same variant for them as for
    // a light without shadows.
    int Light::deferredShadowMaps() const
    {
        if (type == LightType::Point || !shadowsDrawn())
            return 0;
        return type == LightType::Spot ? 1 : cascadeCount();
    }

    gfx::ProgramHandle Light::deferredProgram() const
    {
        return Renderer::deferredLightProgram(deferredShadowMaps());
    }

    void Light::renderDeferred(Camera* camera, int view, std::uint64_t state, gfx::ProgramHandle program,
                               const std::function<void()>& callback)
    {
        if (!isActiveLight())
            return;
        // Directional lights have no bounds to cull, and a null camera skips the test.
        if (type != LightType::Directional && camera)
        {
            const glm::vec3 p = getWorldPosition();
            for (const glm::vec4& plane : camera->getFrustumPlanes())
                if (glm::dot(glm::vec3(plane), p) + plane.w <= -radius)
                    return;
        }
        if (!setUniforms())
            return;
        if (callback)
            callback();
        gfx::setState(state);
        if (!Primitives::setFullscreenQuad())
        {
            // Without a quad nothing is submitted, so the state set for this draw is dropped
            // rather than left for the next one.
            gfx::discard();
            return;
        }
        gfx::submit(gfx::ViewId(view), program);
    }
}
