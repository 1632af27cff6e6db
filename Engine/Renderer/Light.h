#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gfx/gfx.h>

#include "Components/Component.h"
#include "Renderer/Camera.h"

namespace GX
{
    class Transform;

    // A point, spot or directional light with an animated brightness pattern
    // and its shadow maps. Attached lights are listed in Renderer::lights.
    class Light : public Component
    {
    public:
        static constexpr int maxCascades = 4;
        static constexpr std::size_t maxLightStyleLength = 256;

        Light();
        ~Light() override;

        std::string getComponentType() const override { return "Light"; }
        void onAttach() override;
        void onDetach() override;
        void onStateChanged() override;
        Component* onClone() override;

        LightType getType() const { return type; }
        // Re-creates the shadow maps and resets the bias to the type's default.
        void setType(LightType value);
        // The stored int of a file or script; unknown values give a point light.
        void setType(int value) { setType(lightTypeFromInt(value)); }
        float getInnerRadius() const { return innerRadius; }
        float getOuterRadius() const { return outerRadius; }
        void setInnerRadius(float value);
        void setOuterRadius(float value);
        const std::string& getLightStyle() const { return lightStyle; }
        void setLightStyle(const std::string& value);
        float getLightStyleSpeed() const { return lightStyleSpeed; }
        void setLightStyleSpeed(float value);
        // The brightness factor of the style at that scaled time (1 without one).
        float getStyleFactor(float time) const;

        void updateShadowMaps();
        void destroyShadowMaps();
        // Uploads the light's uniforms and binds its shadow maps; false (nothing
        // uploaded) when the light or its object is off or it has no transform.
        bool setUniforms();
        void renderDeferred(Camera* camera, int view, std::uint64_t state, gfx::ProgramHandle program,
                            const std::function<void()>& callback);
        // Whether the light's shadows are drawn: its own switch, the project's and the scene's.
        bool shadowsDrawn() const;
        // The shadow maps the deferred light reads for this light: 0 for a point
        // light or one without shadows, 1 for a spot light, the cascades for a directional one.
        int deferredShadowMaps() const;
        // The deferred light program of this light's variant (the general one where it is missing).
        gfx::ProgramHandle deferredProgram() const;

        // Enabled, on an enabled and active object.
        bool isActiveLight() const;
        Transform* getTransform() const { return transform; }
        glm::vec3 getWorldPosition() const;
        glm::vec3 getWorldDirection() const;
        // The project's cascade count limited to 1..4.
        static int cascadeCount();

        LightType type = LightType::Point;
        LightRenderMode renderMode = LightRenderMode::Realtime;
        glm::vec4 color = glm::vec4(1.0f);  // gamma space
        float intensity = 1.0f;
        float radius = 10.0f;
        float bias = 0.005f;
        bool castShadows = true;
        std::vector<gfx::FrameBufferHandle> shadowFrameBuffers;
        std::vector<gfx::TextureHandle> shadowTextures;
        std::int32_t shadowMapSize = 1024;
        // The format of the maps in shadowTextures.
        gfx::TextureFormat::Enum shadowMapFormat = gfx::TextureFormat::Unknown;
        std::array<glm::mat4, maxCascades> cascadeMatrices;
        std::array<float, maxCascades> cascadeSplits{};
        std::array<FrustumPlanes, maxCascades> cascadeFrustumPlanes{};

    private:
        std::string lightStyle;
        float lightStyleSpeed = 10.0f;
        float innerRadius = 35.0f;
        float outerRadius = 45.0f;
        Transform* transform = nullptr;
    };
}
