#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <string>

#include <glm/glm.hpp>
#include <gfx/gfx.h>

#include "Components/Component.h"
#include "Math/AxisAlignedBox.h"
#include "Renderer/Renderable.h"

namespace GX
{
    class GameObject;
    class Material;
    class Transform;

    // Projects its material onto the scene inside the owner's oriented box
    // (the local cube -1..1), drawn full screen in the renderer's decal
    // layers. Copies made while the game runs are temporary: the once-a-frame
    // step ages them and removes those past their material's lifetime or count.
    class DecalRenderer : public Component, public Renderable
    {
    public:
        // Material values read by the temporary-decal step.
        static constexpr const char* temporaryDefine = "TEMPORARY_DECAL";
        static constexpr const char* lifetimeUniform = "decalLifetime";
        static constexpr const char* maxCountUniform = "decalMaxCount";
        static constexpr float defaultLifetime = 60.0f;
        static constexpr int maxCountLimit = 200;

        DecalRenderer();
        ~DecalRenderer() override;

        // ---- Component
        std::string getComponentType() const override { return "DecalRenderer"; }
        // Stores the owner's transform and lists the renderable.
        void onAttach() override;
        // Takes the renderable off the renderer's list.
        void onDetach() override;
        // A copy sharing the material; temporary when made while the game runs.
        Component* onClone() override;

        // ---- Renderable
        // Local: the box of the world scale. World: the unit cube through the
        // world matrix (a NaN rotation becomes identity, a NaN translation zero).
        AxisAlignedBox getBounds(bool world) override;
        bool isTransparent() override { return false; }
        // Every pass of the material's shader full screen, deferred path only, never with an override.
        void onRender(RenderCamera* camera, int view, std::uint64_t state, gfx::ProgramHandle program,
                      RenderPath renderPath, std::function<void()> callback) override;
        bool getCastShadows() override { return false; }
        bool isDecal() override { return true; }
        // True while it cannot draw (no loaded material and shader): such a
        // decal must not open a layer it would leave unwritten.
        bool skipsCameraRender() override;

        // The projector's view-projection: looking along the box's -Z from its
        // centre, over -s.x..s.x, -s.y..s.y and depths 0.1..s.z (s the world scale).
        glm::mat4 projector() const;

        // Ages every temporary decal by dt (only finite, positive values) and
        // hands `queue` each object to remove, once, without a marked ancestor.
        // Does nothing outside runtime mode.
        static void updateTemporaryDecals(float dt, const std::function<void(GameObject*)>& queue);

        Material* material = nullptr;
        bool temporary = false;
        double age = 0.0;

    private:
        AxisAlignedBox worldBounds;
        glm::mat4 cachedMatrix;
        Transform* transform = nullptr;
    };
}
