#pragma once

#include <cstdint>

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "Components/Component.h"
#include "Physics/PhysicsManager.h"

class btRaycastVehicle;
class btRigidBody;

namespace GX
{
    class Transform;

    // Turns the rigid body of its object (the chassis) into a Bullet raycast
    // vehicle with wheels ("Vehicle"); each wheel may be shown by another
    // object, whose Transform follows the simulated wheel every frame. Built
    // only while the game runs.
    class Vehicle : public Component, public PhysicsVehicle, public PhysicsBodyUser
    {
    public:
        // The tuning passed when wheels are added; only the suspension travel
        // stays, the rest is overwritten per wheel.
        struct Tuning
        {
            float suspensionStiffness = 5.88f;
            float suspensionCompression = 0.83f;
            float suspensionDamping = 0.88f;
            float maxSuspensionTravelCm = 500.0f;
            float frictionSlip = 10.5f;
            float maxSuspensionForce = 6000.0f;
        };

        struct WheelInfo
        {
            std::string connectedObjectName = "[None]";
            float radius = 0.5f;
            float width = 0.4f;
            float suspensionStiffness = 20.0f;
            float suspensionDamping = 2.3f;
            float suspensionCompression = 4.4f;
            float suspensionRestLength = 0.6f;
            float friction = 1000.0f;
            float rollInfluence = 0.1f;
            glm::vec3 direction = glm::vec3(0.0f, -1.0f, 0.0f);
            glm::vec3 axle = glm::vec3(-1.0f, 0.0f, 0.0f);
            glm::vec3 connectionPoint = glm::vec3(0.0f);
            bool isFrontWheel = false;
            // Bound when the vehicle is built.
            Transform* connectedTransform = nullptr;
        };

        Vehicle();
        ~Vehicle() override;

        std::string getComponentType() const override { return "Vehicle"; }
        void onAttach() override;
        void onDetach() override;
        void onSceneLoaded() override;
        void onStateChanged() override;
        Component* onClone() override;
        void onRemapReference(std::string oldUniqueName, std::string newUniqueName) override;
        // Disables and enables again, which rebuilds (and enables a disabled vehicle).
        void onRefresh() override;

        // Moves the wheel objects to the simulated wheels.
        void update() override;
        const btRigidBody* getChassisBody() const override;
        // Sets the wheel's connection point to its object's position in this
        // object's local space; nothing for a bad index or a missing object.
        void autoConfigureWheel(int index);

        // Axis indices (0 X, 1 Y, 2 Z), truncated when the vehicle is built.
        float getRightAxis() const { return rightAxis; }
        float getUpAxis() const { return upAxis; }
        float getForwardAxis() const { return forwardAxis; }
        // Stored only; values outside 0..2 (or non-finite) keep the axis.
        void setRightAxis(float value);
        void setUpAxis(float value);
        void setForwardAxis(float value);
        bool getInvertForward() const { return invertForward; }
        void setInvertForward(bool value) { invertForward = value; }

        // Stored only; a rebuild (onRefresh) applies them.
        std::vector<WheelInfo>& getWheels() { return wheels; }
        const std::vector<WheelInfo>& getWheels() const { return wheels; }
        const Tuning& getTuning() const { return tuning; }
        // The raycast vehicle in the world, or null.
        btRaycastVehicle* getVehicle() const { return vehicle; }

        bool usesBody(const btRigidBody* body) const override;
        void releaseBody() override;
        void rebuildOnBody() override;

    private:
        bool isActiveHere() const;
        bool isListed() const;
        void unlist();

        Tuning tuning;
        btRaycastVehicle* vehicle = nullptr;
        float rightAxis = 0.0f;
        float upAxis = 1.0f;
        float forwardAxis = 2.0f;
        bool invertForward = false;
        std::vector<WheelInfo> wheels;
        // The engine's hierarchy version the wheel objects were last bound at.
        std::uint64_t wheelBindingVersion = ~std::uint64_t(0);
    };
}
