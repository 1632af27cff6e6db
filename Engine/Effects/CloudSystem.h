#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <string>

#include <glm/glm.hpp>
#include <gfx/gfx.h>

#include "Components/Component.h"
#include "Effects/OwnedMaterial.h"
#include "Math/AxisAlignedBox.h"
#include "Renderer/ForwardPasses.h"
#include "Renderer/Renderable.h"

namespace GX
{
    class Material;

    // A procedural cloud layer drawn as one full-screen forward pass blended
    // over the scene; the first visible one also gives the cloud shadows.
    class CloudSystem : public Renderable, public Component, public CloudShadowSource
    {
    public:
        static constexpr const char* shaderName = "Shaders/StandardClouds.shader";

        CloudSystem();
        ~CloudSystem() override;

        // ---- Component
        std::string getComponentType() const override { return "CloudSystem"; }
        // Lists the renderable; makes the material from the cloud shader on the first attach.
        void onAttach() override;
        // Takes the renderable off the renderer's list; the material stays.
        void onDetach() override;
        // A copy with the parameters, the enabled flag and a clone of the material.
        Component* onClone() override;
        bool isCompatible(Component*) const override { return true; }

        // ---- Renderable
        // The null box whatever the flag (the clouds are always visible).
        AxisAlignedBox getBounds(bool) override { return bounds; }
        bool isTransparent() override { return false; }
        // One full-screen pass of the first shader pass, forward only, never with an override.
        void onRender(RenderCamera* camera, int view, std::uint64_t state, gfx::ProgramHandle program,
                      RenderPath renderPath, std::function<void()> callback) override;
        bool isAlwaysVisible() override { return true; }
        // False when hidden, else the owner's layer bit in the mask.
        bool checkLayerMask(const std::bitset<32>& mask) override;
        bool getCastShadows() override { return false; }
        // False only when attached, enabled and on an enabled, active object.
        bool skipsCameraRender() override;

        // ---- Cloud shadows
        // Coverage, density, wind and the layer when visible to the camera with a loaded material.
        bool getCloudShadowUniforms(Camera* camera, glm::vec4& params, glm::vec4& wind, glm::vec4& layer) override;

        // The layer vector the shader reads: height, thickness 1..10000,
        // spatial scale 0.00001..1, animation speed 0..1000.
        glm::vec4 layerUniform() const;
        // The negated direction of the first enabled directional light on an
        // enabled, active object, else (0.3, 0.8, 0.2).
        static glm::vec3 sunDirection();

        Material* getMaterial() const { return material; }

        float coverage = 0.5f;
        float density = 1.0f;
        glm::vec3 wind = glm::vec3(1.0f, 0.0f, 0.0f);
        float layerHeight = 600.0f;
        float layerThickness = 350.0f;
        float spatialScale = 0.003f;
        float animationSpeed = 6.0f;

    private:
        AxisAlignedBox bounds;
        Material* material = nullptr;
        bool ownsMaterial = false;
        OwnedMaterial materialOwner;
        gfx::UniformHandle layerHandle;
    };
}
